// global_settings.h: the program-wide settings, read and written by number.
//
// Every part of the program names a global setting by its number below and
// reads it with GetSetting / changes it with SetSetting. Settings are stored in
// the store key itself under their registry value names:
//   0..2    read and written straight through to the store (not kept in memory);
//   3..22   fields of the global settings block, read when the store is opened
//           and written by SaveGlobalSettings;
//   8, 23   kept in memory only (RemindLater, GlobalFilterContext);
//   26..46, 48, 49  window geometry, -1 when not set, read when the store is
//           opened and written (when not -1) by CloseGlobalSettings.
// Numbers 24, 25, 47 and anything past 49 are not settings (ST_BAD_ARGUMENT).
// All of this lives on the user-interface thread, except that the check thread
// reads settings 0, 7 and 8 and sets 8.
#pragma once
#include "common/settings_store.h"
#include "common/status_code.h"

#include <cstdint>

enum : int {
    SETTING_ENABLED = 0,               // "Enabled": automatic checking; absent reads as 1
    SETTING_DEF_MENU = 1,              // "DefMenu": double-click tray action; absent 0
    SETTING_SNGL_CLICK_MENU = 2,       // "SnglClickMenu": single-click tray action; absent 0
    SETTING_PROXY_SOCKS_SERVER = 3,    // "ProxySocksServer" (text)
    SETTING_PROXY_SOCKS_PARAM = 4,     // "ProxySocksParam": low 24 bits port, high 8 bits version
    SETTING_CHECK_ON_START = 5,        // "Check On Start": 0 no, 1 included accounts, 2 all
    SETTING_NEW_MAIL_VISUAL = 6,       // "NewMailVisual": 0..4
    SETTING_NOTIFY_ONLY_ONCE = 7,      // "NotifyOnlyOnce"
    SETTING_REMIND_LATER = 8,          // in memory only
    SETTING_NEW_MAIL_SOUND = 9,        // "NewMailSound" (text)
    SETTING_MAIL_READER = 10,          // "MailReader" (text)
    SETTING_DWN_RT_DIR = 11,           // "DwnRtDir" (text)
    SETTING_SAV_TXT_WND_POS = 12,      // "SavTxtWndPos"
    SETTING_WHOLE_MSG = 13,            // "WholeMsg"
    SETTING_SHOW_HDR = 14,             // "ShowHdr"
    SETTING_ASK_N_LINES = 15,          // "AskNLines"
    SETTING_CONFIRM_MSG_DEL = 16,      // "ConfirmMsgDel"
    SETTING_CONFIRM_REPLY_SAVE = 17,   // "ConfirmReplySave"
    SETTING_N_LINES_DWN_LOAD = 18,     // "NLinesDwnLoad"
    SETTING_RFONT = 19,                // "RFont": "%d %d %d %d >%s" (text)
    SETTING_START_ON_LOGON = 20,       // "StartOnLogon"
    SETTING_SHOW_PROGRESS_WINDOW = 21, // "ShowProgressWindow"
    SETTING_SND_SYNC = 22,             // "SndSync"
    SETTING_GLOBAL_FILTER_CONTEXT = 23,// in memory only: the plug-in's global context
    SETTING_MSG_DLG_SLIDER_POS = 26,   // result window
    SETTING_MSG_DLG_FROM_WIDTH = 27,
    SETTING_MSG_DLG_TO_WIDTH = 28,
    SETTING_MSG_DLG_SUBJ_WIDTH = 29,
    SETTING_MSG_DLG_SIZE_WIDTH = 30,
    SETTING_MSG_DLG_DATE_WIDTH = 31,
    SETTING_MSG_DLG_X = 32,
    SETTING_MSG_DLG_Y = 33,
    SETTING_MSG_DLG_WIDTH = 34,
    SETTING_MSG_DLG_HEIGHT = 35,
    SETTING_MSG_DLG_SORT = 36,
    SETTING_TXT_X = 37,                // preview window
    SETTING_TXT_Y = 38,
    SETTING_TXT_W = 39,
    SETTING_TXT_H = 40,
    SETTING_TXT_S = 41,
    SETTING_COMP_X = 42,               // compose window
    SETTING_COMP_Y = 43,
    SETTING_COMP_W = 44,
    SETTING_COMP_H = 45,
    SETTING_COMP_S = 46,
    SETTING_PROGRESS_WND_X = 48,       // progress window
    SETTING_PROGRESS_WND_Y = 49,
};

constexpr int kRFontCapacity = 74;

// The block the Settings dialog edits directly (GlobalSettingsBlock). Strings
// are owned by the block (malloc/free); null means empty.
struct GlobalSettings {
    uint8_t CheckOnStart;
    char* ProxySocksServer;
    uint32_t ProxySocksParam;
    uint32_t NewMailVisual;
    uint8_t NotifyOnlyOnce;
    char* NewMailSound;
    char* MailReader;
    char* DwnRtDir;
    uint8_t SavTxtWndPos;
    uint8_t WholeMsg;
    uint8_t ShowHdr;
    uint8_t AskNLines;
    uint8_t ConfirmMsgDel;
    uint8_t ConfirmReplySave;
    uint32_t NLinesDwnLoad;
    char RFont[kRFontCapacity];
    uint8_t StartOnLogon;
    uint8_t ShowProgressWindow;
    uint8_t SndSync;
    void* GlobalFilterContext;
    StoreHandle Store;   // null while the settings are not loaded
    uint8_t RemindLater;
};

// Sets the defaults, reads settings 3..22 and the geometry numbers from the
// store and creates the global filter context. A null store: ST_BAD_ARGUMENT.
StatusCode LoadGlobalSettings(StoreHandle store);
// Writes settings 3..7 and 9..22 from the block, then updates the start-on-logon
// entry. Not loaded: ST_NOT_READY.
StatusCode SaveGlobalSettings();
// Closes the global filter context, updates the start-on-logon entry, writes the
// geometry numbers that are set, releases the block. Not loaded: does nothing.
void CloseGlobalSettings();
// CloseGlobalSettings and LoadGlobalSettings on the same store.
StatusCode ReloadGlobalSettings();
// The block itself (valid while loaded; its Store is null otherwise).
GlobalSettings* GlobalSettingsBlock();

// Reads setting number into *value (first set to 0). Strings come back as
// their pointer (owned by the block, null when unset), bytes sign-extended,
// RFont as a pointer to its text. Null value or an unknown number:
// ST_BAD_ARGUMENT; not loaded: ST_NOT_READY. Settings 0..2 read the store and
// return the read's failure code with the absent default in *value (1 for 0,
// 0 for 1 and 2). A geometry number that is not set: ST_BAD_ARGUMENT.
StatusCode GetSetting(int number, intptr_t* value);
// Changes setting number. 0..2 are written to the store at once; 3 takes the
// new string (a heap text the block now owns; the caller released the old one
// it got from GetSetting); 4 the number; 8 and 21 the byte; the geometry
// numbers are kept for CloseGlobalSettings. Not loaded: ST_NOT_READY; any other
// number: ST_BAD_ARGUMENT (change those through GlobalSettingsBlock).
StatusCode SetSetting(int number, intptr_t value);

// Writes or removes the start-on-logon entry (the program's full path under
// HKCU\Software\Microsoft\Windows\CurrentVersion\Run, value "Pigeonwatch") by
// StartOnLogon; does nothing unless the active profile is the default one.
void UpdateStartOnLogon();
