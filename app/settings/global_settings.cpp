// global_settings.cpp: the global settings block, the geometry table and the
// get/set-by-number interface over them.
#include "app/settings/global_settings.h"

#include <cstdlib>
#include <cstring>
#include <windows.h>

#include "app/settings/account_list.h"
#include "app/settings/profiles.h"
#include "app/settings/settings_seams.h"
#include "common/fixed_text.h"

namespace {

// Geometry number n uses index n - 26 in both kGeometryNames and g_geometry, which gives 24 slots.
constexpr int kFirstGeometry = 26;
constexpr int kLastGeometry = 49;
// -1 marks a geometry slot as unset. A stored or set value of -1 therefore reads back as unset and
// is not written by CloseGlobalSettings.
constexpr int32_t kNotSet = -1;

// Value names of the geometry numbers 26..49 (47 is not a setting).
const char* const kGeometryNames[kLastGeometry - kFirstGeometry + 1] = {
    "MsgDlgSliderPos", "MsgDlgFromWidth", "MsgDlgToWidth", "MsgDlgSubjWidth",
    "MsgDlgSizeWidth", "MsgDlgDateWidth", "MsgDlg_X",      "MsgDlg_Y",
    "MsgDlg_Width",    "MsgDlg_Height",   "MsgDlgSort",    "Txt_X",
    "Txt_Y",           "Txt_W",           "Txt_H",         "Txt_S",
    "Comp_X",          "Comp_Y",          "Comp_W",        "Comp_H",
    "Comp_S",          nullptr,           "ProgressWndX",  "ProgressWndY",
};

GlobalSettings g_block{};
// These values stay only in memory from LoadGlobalSettings until CloseGlobalSettings writes them.
int32_t g_geometry[kLastGeometry - kFirstGeometry + 1];

// The block's strings are not touched here. LoadGlobalSettings zeroes the block first, so they
// start null. ProxySocksParam 0x05000438 splits by the header's layout into version 5 (high byte)
// and port 1080 (0x438).
void SetDefaults(GlobalSettings* block)
{
    block->CheckOnStart = 0;
    block->ProxySocksParam = 0x05000438;
    block->NewMailVisual = 1;
    block->NotifyOnlyOnce = 0;
    block->SavTxtWndPos = 1;
    block->WholeMsg = 0;
    block->ShowHdr = 0;
    block->AskNLines = 1;
    block->ConfirmMsgDel = 1;
    block->ConfirmReplySave = 0;
    block->NLinesDwnLoad = 10;
    block->RFont[0] = '\0';
    block->StartOnLogon = 0;
    block->ShowProgressWindow = 0;
    block->SndSync = 1;
    block->RemindLater = 0;
}

// A failed initialize leaves a null context. The block and FilterContexts always receive the same
// value, and GetSetting retries creating it when it is null.
void CreateGlobalFilterContext()
{
    void* context = nullptr;
    if (FilterContexts().initialize(kGlobalSettingsKey, &context) != ST_OK)
        context = nullptr;
    g_block.GlobalFilterContext = context;
    FilterContexts().assignGlobal(context);
}

// Number 47 has a null name, so it fails here just as numbers outside 26..49 do.
bool IsGeometry(int number)
{
    return number >= kFirstGeometry && number <= kLastGeometry &&
           kGeometryNames[number - kFirstGeometry] != nullptr;
}

// Only called from the cases for settings 0..2, so number always indexes one of the three names.
const char* StraightName(int number)
{
    static const char* const kNames[3] = {"Enabled", "DefMenu", "SnglClickMenu"};
    return kNames[number];
}

}  // namespace

StatusCode LoadGlobalSettings(StoreHandle store)
{
    if (store == nullptr)
        return ST_BAD_ARGUMENT;
    // A block that is still loaded is closed first. That writes its geometry to its own store and
    // frees its strings before they are overwritten.
    if (g_block.Store != nullptr)
        CloseGlobalSettings();
    GlobalSettings& b = g_block;
    // The block is zeroed before the defaults are set, so the string fields start null. A
    // ReadValue that finds nothing leaves the default in place.
    b = GlobalSettings{};
    b.Store = store;
    SetDefaults(&b);

    ReadValue(store, nullptr, "ProxySocksServer", &b.ProxySocksServer, nullptr, VK_STRING);
    ReadValue(store, nullptr, "ProxySocksParam", &b.ProxySocksParam, nullptr, VK_DWORD);
    ReadValue(store, nullptr, "Check On Start", &b.CheckOnStart, nullptr, VK_FLAG);
    ReadValue(store, nullptr, "NewMailVisual", &b.NewMailVisual, nullptr, VK_DWORD);
    // Values outside 0..4 become 2. The signed cast makes values from 0x80000000 up negative; for
    // example, a stored 7 becomes 2.
    if (static_cast<int32_t>(b.NewMailVisual) < 0 || b.NewMailVisual > 4)
        b.NewMailVisual = 2;
    ReadValue(store, nullptr, "NotifyOnlyOnce", &b.NotifyOnlyOnce, nullptr, VK_FLAG);
    ReadValue(store, nullptr, "NewMailSound", &b.NewMailSound, nullptr, VK_PATH);
    ReadValue(store, nullptr, "MailReader", &b.MailReader, nullptr, VK_PATH);
    ReadValue(store, nullptr, "DwnRtDir", &b.DwnRtDir, nullptr, VK_PATH);
    ReadValue(store, nullptr, "SavTxtWndPos", &b.SavTxtWndPos, nullptr, VK_FLAG);
    ReadValue(store, nullptr, "WholeMsg", &b.WholeMsg, nullptr, VK_FLAG);
    ReadValue(store, nullptr, "ShowHdr", &b.ShowHdr, nullptr, VK_FLAG);
    ReadValue(store, nullptr, "AskNLines", &b.AskNLines, nullptr, VK_FLAG);
    ReadValue(store, nullptr, "ConfirmMsgDel", &b.ConfirmMsgDel, nullptr, VK_FLAG);
    ReadValue(store, nullptr, "ConfirmReplySave", &b.ConfirmReplySave, nullptr, VK_FLAG);
    ReadValue(store, nullptr, "NLinesDwnLoad", &b.NLinesDwnLoad, nullptr, VK_DWORD);
    // RFont is a fixed array, so its capacity (kRFontCapacity) is passed to the read instead of
    // letting it allocate.
    uint32_t fontCapacity = kRFontCapacity;
    ReadValue(store, nullptr, "RFont", b.RFont, &fontCapacity, VK_PATH_BUF);
    ReadValue(store, nullptr, "StartOnLogon", &b.StartOnLogon, nullptr, VK_FLAG);
    ReadValue(store, nullptr, "ShowProgressWindow", &b.ShowProgressWindow, nullptr, VK_FLAG);
    ReadValue(store, nullptr, "SndSync", &b.SndSync, nullptr, VK_FLAG);

    // Every slot, 47 included, is reset to -1 first, so a geometry value that is missing or
    // unreadable stays unset.
    for (int number = kFirstGeometry; number <= kLastGeometry; ++number) {
        int32_t& slot = g_geometry[number - kFirstGeometry];
        slot = kNotSet;
        if (!IsGeometry(number))
            continue;
        // A value of another type reads successfully but leaves value alone:
        // it stays unset too.
        uint32_t value = static_cast<uint32_t>(kNotSet);
        if (ReadValue(store, nullptr, kGeometryNames[number - kFirstGeometry], &value, nullptr,
                      VK_DWORD) == ST_OK)
            slot = static_cast<int32_t>(value);
    }
    // The filter context is created last, once Store is set and every value has been read.
    CreateGlobalFilterContext();
    return ST_OK;
}

StatusCode SaveGlobalSettings()
{
    StoreHandle store = g_block.Store;
    if (store == nullptr)
        return ST_NOT_READY;
    const GlobalSettings& b = g_block;
    WriteValue(store, nullptr, "ProxySocksServer", b.ProxySocksServer, 0, VK_STRING);
    WriteValue(store, nullptr, "ProxySocksParam", &b.ProxySocksParam, 4, VK_DWORD);
    WriteValue(store, nullptr, "Check On Start", &b.CheckOnStart, 1, VK_FLAG);
    WriteValue(store, nullptr, "NewMailVisual", &b.NewMailVisual, 4, VK_DWORD);
    WriteValue(store, nullptr, "NotifyOnlyOnce", &b.NotifyOnlyOnce, 1, VK_FLAG);
    WriteValue(store, nullptr, "NewMailSound", b.NewMailSound, 0, VK_PATH);
    WriteValue(store, nullptr, "MailReader", b.MailReader, 0, VK_PATH);
    WriteValue(store, nullptr, "DwnRtDir", b.DwnRtDir, 0, VK_PATH);
    WriteValue(store, nullptr, "SavTxtWndPos", &b.SavTxtWndPos, 1, VK_FLAG);
    WriteValue(store, nullptr, "WholeMsg", &b.WholeMsg, 1, VK_FLAG);
    WriteValue(store, nullptr, "ShowHdr", &b.ShowHdr, 1, VK_FLAG);
    WriteValue(store, nullptr, "AskNLines", &b.AskNLines, 1, VK_FLAG);
    WriteValue(store, nullptr, "ConfirmMsgDel", &b.ConfirmMsgDel, 1, VK_FLAG);
    WriteValue(store, nullptr, "ConfirmReplySave", &b.ConfirmReplySave, 1, VK_FLAG);
    WriteValue(store, nullptr, "NLinesDwnLoad", &b.NLinesDwnLoad, 4, VK_DWORD);
    WriteValue(store, nullptr, "RFont", b.RFont, 0, VK_PATH);
    WriteValue(store, nullptr, "StartOnLogon", &b.StartOnLogon, 1, VK_FLAG);
    WriteValue(store, nullptr, "ShowProgressWindow", &b.ShowProgressWindow, 1, VK_FLAG);
    WriteValue(store, nullptr, "SndSync", &b.SndSync, 1, VK_FLAG);
    // Runs after the values are written, so the Run entry follows the StartOnLogon just saved. The
    // write results are not checked: this always returns ST_OK.
    UpdateStartOnLogon();
    return ST_OK;
}

void CloseGlobalSettings()
{
    StoreHandle store = g_block.Store;
    if (store == nullptr)
        return;
    // The global context is closed and cleared both in the block and in FilterContexts, so neither
    // keeps a stale pointer.
    if (g_block.GlobalFilterContext != nullptr) {
        FilterContexts().close(&g_block.GlobalFilterContext);
        g_block.GlobalFilterContext = nullptr;
        FilterContexts().assignGlobal(nullptr);
    }
    UpdateStartOnLogon();
    // Geometry is written only here and only for numbers that are set. Every slot is then reset to
    // -1 for the next load.
    for (int number = kFirstGeometry; number <= kLastGeometry; ++number) {
        int32_t value = g_geometry[number - kFirstGeometry];
        if (IsGeometry(number) && value != kNotSet) {
            uint32_t stored = static_cast<uint32_t>(value);
            WriteValue(store, nullptr, kGeometryNames[number - kFirstGeometry], &stored, 4,
                       VK_DWORD);
        }
        g_geometry[number - kFirstGeometry] = kNotSet;
    }
    free(g_block.ProxySocksServer);
    free(g_block.NewMailSound);
    free(g_block.MailReader);
    free(g_block.DwnRtDir);
    // Zeroing the block makes Store null. Later Get/Set/Save calls then return ST_NOT_READY, and a
    // second close does nothing.
    g_block = GlobalSettings{};
}

StatusCode ReloadGlobalSettings()
{
    StoreHandle store = g_block.Store;
    if (store == nullptr)
        return ST_NOT_READY;
    // The handle is kept in a local because CloseGlobalSettings clears g_block.Store before the
    // reload needs it.
    CloseGlobalSettings();
    return LoadGlobalSettings(store);
}

GlobalSettings* GlobalSettingsBlock()
{
    return &g_block;
}

StatusCode GetSetting(int number, intptr_t* value)
{
    if (value == nullptr)
        return ST_BAD_ARGUMENT;
    *value = 0;
    if (g_block.Store == nullptr)
        return ST_NOT_READY;
    const GlobalSettings& b = g_block;
    // Byte settings are sign-extended: a stored 0xFF comes back as -1.
    auto byte = [](uint8_t v) { return static_cast<intptr_t>(static_cast<int8_t>(v)); };
    switch (number) {
    case SETTING_ENABLED:
    case SETTING_DEF_MENU:
    case SETTING_SNGL_CLICK_MENU: {
        // This seeds the default for an absent value: 1 for Enabled, 0 for the two menu settings.
        // A failed read leaves the default in stored.
        uint32_t stored = number == SETTING_ENABLED ? 1 : 0;
        StatusCode result = ReadValue(b.Store, nullptr, StraightName(number), &stored, nullptr,
                                      VK_DWORD);
        *value = static_cast<intptr_t>(static_cast<int32_t>(stored));
        return result;
    }
    case SETTING_PROXY_SOCKS_SERVER: *value = reinterpret_cast<intptr_t>(b.ProxySocksServer); break;
    case SETTING_PROXY_SOCKS_PARAM: *value = static_cast<intptr_t>(b.ProxySocksParam); break;
    case SETTING_CHECK_ON_START: *value = byte(b.CheckOnStart); break;
    case SETTING_NEW_MAIL_VISUAL: *value = static_cast<intptr_t>(b.NewMailVisual); break;
    case SETTING_NOTIFY_ONLY_ONCE: *value = byte(b.NotifyOnlyOnce); break;
    case SETTING_REMIND_LATER: *value = byte(b.RemindLater); break;
    case SETTING_NEW_MAIL_SOUND: *value = reinterpret_cast<intptr_t>(b.NewMailSound); break;
    case SETTING_MAIL_READER: *value = reinterpret_cast<intptr_t>(b.MailReader); break;
    case SETTING_DWN_RT_DIR: *value = reinterpret_cast<intptr_t>(b.DwnRtDir); break;
    case SETTING_SAV_TXT_WND_POS: *value = byte(b.SavTxtWndPos); break;
    case SETTING_WHOLE_MSG: *value = byte(b.WholeMsg); break;
    case SETTING_SHOW_HDR: *value = byte(b.ShowHdr); break;
    case SETTING_ASK_N_LINES: *value = byte(b.AskNLines); break;
    case SETTING_CONFIRM_MSG_DEL: *value = byte(b.ConfirmMsgDel); break;
    case SETTING_CONFIRM_REPLY_SAVE: *value = byte(b.ConfirmReplySave); break;
    case SETTING_N_LINES_DWN_LOAD: *value = static_cast<intptr_t>(b.NLinesDwnLoad); break;
    case SETTING_RFONT: *value = reinterpret_cast<intptr_t>(b.RFont); break;
    case SETTING_START_ON_LOGON: *value = byte(b.StartOnLogon); break;
    case SETTING_SHOW_PROGRESS_WINDOW: *value = byte(b.ShowProgressWindow); break;
    case SETTING_SND_SYNC: *value = byte(b.SndSync); break;
    // Recreated on demand when the load could not create it. A second failure returns a null
    // pointer with ST_OK.
    case SETTING_GLOBAL_FILTER_CONTEXT:
        if (g_block.GlobalFilterContext == nullptr)
            CreateGlobalFilterContext();
        *value = reinterpret_cast<intptr_t>(g_block.GlobalFilterContext);
        break;
    default:
        if (!IsGeometry(number))
            return ST_BAD_ARGUMENT;
        // An unset geometry number gives the same ST_BAD_ARGUMENT as a number that is not a
        // setting.
        if (g_geometry[number - kFirstGeometry] == kNotSet)
            return ST_BAD_ARGUMENT;
        *value = g_geometry[number - kFirstGeometry];
        break;
    }
    return ST_OK;
}

StatusCode SetSetting(int number, intptr_t value)
{
    if (g_block.Store == nullptr)
        return ST_NOT_READY;
    switch (number) {
    case SETTING_ENABLED:
    case SETTING_DEF_MENU:
    case SETTING_SNGL_CLICK_MENU: {
        // Only the low 32 bits of value are stored.
        uint32_t stored = static_cast<uint32_t>(value);
        return WriteValue(g_block.Store, nullptr, StraightName(number), &stored, 4, VK_DWORD);
    }
    case SETTING_PROXY_SOCKS_SERVER:
        // The pointer is taken as is; the block owns that text from now on.
        g_block.ProxySocksServer = reinterpret_cast<char*>(value);
        return ST_OK;
    case SETTING_PROXY_SOCKS_PARAM:
        g_block.ProxySocksParam = static_cast<uint32_t>(value);
        return ST_OK;
    case SETTING_REMIND_LATER:
        g_block.RemindLater = static_cast<uint8_t>(value);
        return ST_OK;
    case SETTING_SHOW_PROGRESS_WINDOW:
        g_block.ShowProgressWindow = static_cast<uint8_t>(value);
        return ST_OK;
    default:
        if (!IsGeometry(number))
            return ST_BAD_ARGUMENT;
        // Kept in memory until CloseGlobalSettings. Setting -1 makes the number unset again, so it
        // is not written.
        g_geometry[number - kFirstGeometry] = static_cast<int32_t>(value);
        return ST_OK;
    }
}

void UpdateStartOnLogon()
{
    // Only the default profile touches the Run entry, so other profiles never change what starts
    // at logon.
    if (!IsDefaultMode())
        return;
    HKEY run = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Run", 0,
                      KEY_ALL_ACCESS, &run) != ERROR_SUCCESS)
        return;
    if (g_block.StartOnLogon == 0) {
        RegDeleteValueA(run, "Pigeonwatch");
    } else {
        char path[MAX_PATH + 1];
        DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
        // GetModuleFileNameA leaves no terminator when it truncates, so one is placed at the
        // returned length, capped at MAX_PATH. A failed call returns 0, which gives an empty path.
        path[length < MAX_PATH ? length : MAX_PATH] = '\0';
        // The size counts the terminating null byte, as REG_SZ data expects.
        RegSetValueExA(run, "Pigeonwatch", 0, REG_SZ, reinterpret_cast<const BYTE*>(path),
                       static_cast<DWORD>(strlen(path) + 1));
    }
    RegCloseKey(run);
}
