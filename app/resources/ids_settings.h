// ids_settings.h: string ids of the settings store, message lists, profiles,
// and the titles every message box of the program uses.
#pragma once

// Message box titles.
#define IDS_TITLE_ERROR 10200
#define IDS_TITLE_PIGEONWATCH 10201
#define IDS_TITLE_CONFIRMATION 10207
