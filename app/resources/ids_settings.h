// ids_settings.h: string ids of the settings store, message lists, profiles,
// and the titles every message box of the program uses.
#pragma once

// Message box titles.
#define IDS_TITLE_ERROR 10200
#define IDS_TITLE_PIGEONWATCH 10201
#define IDS_TITLE_CONFIRMATION 10207

// Accounts: the password kinds (ChkPswdType, SendPswdType 0 to 2) and the
// name refusals.
#define IDS_PASSWORD_SAVE 1
#define IDS_PASSWORD_ASK_ONCE 2
#define IDS_PASSWORD_ASK_EACH_TIME 3
#define IDS_EMPTY_ACCOUNT_NAME 10310
#define IDS_ACCOUNT_EXISTS 10311
#define IDS_ACCOUNT_SKIPPED 10605

// Profiles.
#define IDS_PROFILE_IS_ACTIVE 11200
#define IDS_REGISTRY_CLEANUP_FAILED 11201
#define IDS_PROFILE_LOAD_FAILED 11202
#define IDS_EXPORT_SETTINGS_TITLE 11203
#define IDS_PROFILE_SAVE_FAILED 11204
#define IDS_PROFILE_SAVED_TO_RECOVERY 11205
#define IDS_PROFILE_NOT_SAVED 11206
