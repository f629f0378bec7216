// connection_page.cpp: the Settings dialog's Connection page: dial-up (none,
// check only while connected, or dial an entry and hang up afterwards) and
// the SOCKS proxy. Nothing is stored before the dialog is left with "&OK".
#include "app/engine/dialup.h"
#include "app/resources/resource_ids.h"
#include "app/settings/account_rules.h"
#include "app/settings/dialup_settings.h"
#include "app/settings/global_settings.h"
#include "app/ui/dialog_helpers.h"
#include "app/ui/server_dialogs.h"
#include "app/ui/settings_pages.h"
#include "common/fixed_text.h"
#include "common/message_box.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// Upper limit handed to GetInt for the proxy port, so a typed 70000 is stored as 65535.
constexpr uint32_t kLargestPort = 65535;
// ProxySocksParam keeps the port in its low 24 bits and the SOCKS version in its top byte; SOCKS5
// on port 1080 is (5 << 24) | 1080 = 0x05000438.
constexpr uint32_t kPortBits = 0x00FFFFFF;

// The dial-up modes by their radio buttons (UseAutoDial 0, 2, 1).
const struct {
    // Control id of the mode's radio button.
    int id;
    // Value stored in UseAutoDial: 1 dials an entry (the mode that needs dial-up to be available),
    // 2 only checks while connected, 0 does neither.
    uint8_t mode;
} kModes[] = {
    {IDC_CONN_NO_DIALUP, 0},
    {IDC_CONN_ONLY_CONNECTED, 2},
    {IDC_CONN_AUTO_DIAL, 1},
};

// Only BST_CHECKED counts, so an indeterminate button reads as unchecked.
bool Checked(HWND page, int id)
{
    return IsDlgButtonChecked(page, id) == BST_CHECKED;
}

void Enable(HWND page, int id, bool enabled)
{
    EnableWindow(GetDlgItem(page, id), enabled);
}

// The entry list holds the system's phone-book entries, the stored one
// selected when it is among them.
void FillEntries(HWND page)
{
    // The combo's current text is read first, so a refill on each "Auto dial" click keeps what the
    // user chose; the stored entry is used only when the box is still empty.
    HWND list = GetDlgItem(page, IDC_CONN_ENTRY);
    char chosen[300] = "";
    GetWindowTextA(list, chosen, sizeof chosen);
    if (chosen[0] == '\0') {
        const DialupSettingsRecord* settings = DialupSettings();
        CopyText(chosen, sizeof chosen, settings->DialUpEntry);
    }
    // Emptied before adding, because FillEntries runs again on every click of "Auto dial" and
    // would otherwise list each entry twice.
    SendMessageA(list, CB_RESETCONTENT, 0, 0);
    std::vector<std::string> names;
    const uint32_t error = DialUpEntries(&names);
    // A failure is reported, but any names already returned are still listed.
    if (error != 0)
        DialUpShowError(page, error);
    // In the library's order; the stored entry compares exactly.
    for (size_t i = 0; i < names.size(); ++i) {
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(names[i].c_str()));
        if (names[i] == chosen)
            SendMessageA(list, CB_SETCURSEL, i, 0);
    }
}

void EnableDialControls(HWND page)
{
    // The hang-up box, the entry label and the entry list are enabled only in "Auto dial" mode;
    // "keep if new" also needs hang-up to be checked.
    const bool autoDial = Checked(page, IDC_CONN_AUTO_DIAL);
    for (int id : {IDC_CONN_HANG_UP, IDC_CONN_ENTRY_LABEL, IDC_CONN_ENTRY})
        Enable(page, id, autoDial);
    Enable(page, IDC_CONN_KEEP_IF_NEW, autoDial && Checked(page, IDC_CONN_HANG_UP));
}

void InitPage(HWND page)
{
    const DialupSettingsRecord* dialup = DialupSettings();
    const bool available = DialUpAvailable();
    uint8_t mode = dialup->UseAutoDial;
    // A stored auto-dial mode is shown as "No dial-up" when dial-up is not available; it is
    // written back only if the dialog is left with OK.
    if (mode == 1 && !available)
        mode = 0;
    int radio = IDC_CONN_NO_DIALUP;
    // A stored value that matches none of the modes leaves "No dial-up" checked.
    for (const auto& m : kModes) {
        if (m.mode == mode)
            radio = m.id;
    }
    CheckRadioButton(page, IDC_CONN_NO_DIALUP, IDC_CONN_AUTO_DIAL, radio);
    if (!available) {
        Enable(page, IDC_CONN_ONLY_CONNECTED, false);
        Enable(page, IDC_CONN_AUTO_DIAL, false);
    }
    CheckDlgButton(page, IDC_CONN_HANG_UP, dialup->UseAutoHangUp ? BST_CHECKED : BST_UNCHECKED);
    CheckDlgButton(page, IDC_CONN_KEEP_IF_NEW, dialup->DontHangUpIfNew ? BST_CHECKED : BST_UNCHECKED);
    // The entry list is filled here only for auto dial; otherwise the click handler fills it when
    // "Auto dial" is chosen.
    if (mode == 1)
        FillEntries(page);
    EnableDialControls(page);

    const GlobalSettings* settings = GlobalSettingsBlock();
    const uint32_t param = settings->ProxySocksParam;
    // A top byte of 5 selects SOCKS5; any other version value shows SOCKS4.
    CheckRadioButton(page, IDC_CONN_SOCKS4, IDC_CONN_SOCKS5, (param >> 24) == 5 ? IDC_CONN_SOCKS5 : IDC_CONN_SOCKS4);
    SetDlgItemInt(page, IDC_CONN_PROXY_PORT, param & kPortBits, FALSE);
    SetDlgItemTextA(page, IDC_CONN_PROXY, settings->ProxySocksServer != nullptr ? settings->ProxySocksServer : "");
}

INT_PTR CALLBACK ConnectionProc(HWND page, UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_INITDIALOG:
        InitPage(page);
        // FALSE tells the dialog manager not to set the default focus.
        return FALSE;
    case WM_COMMAND:
        // Only button clicks change which controls are enabled; other notifications fall through
        // to FALSE.
        if (HIWORD(wParam) != BN_CLICKED)
            break;
        switch (LOWORD(wParam)) {
        case IDC_CONN_AUTO_DIAL:
            FillEntries(page);
            EnableDialControls(page);
            return TRUE;
        case IDC_CONN_NO_DIALUP:
        case IDC_CONN_ONLY_CONNECTED:
        case IDC_CONN_HANG_UP:
            EnableDialControls(page);
            return TRUE;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

}  // namespace

HWND CreateConnectionPage(HWND frame)
{
    return CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_CONNECTION_PAGE), frame,
                              ConnectionProc, 0);
}

StatusCode LeaveConnectionPage(HWND page, int command)
{
    // Any command other than kLeaveOk leaves the page without storing anything and succeeds.
    if (command != kLeaveOk)
        return ST_OK;
    uint8_t mode = 0;
    // The last checked radio wins; when none is checked the mode is 0.
    for (const auto& m : kModes) {
        if (Checked(page, m.id))
            mode = m.mode;
    }
    char entry[300] = "";
    GetDlgItemTextA(page, IDC_CONN_ENTRY, entry, sizeof entry);
    // Auto dial cannot be stored without an entry; the check comes before anything is written.
    if (mode == 1 && entry[0] == '\0') {
        ShowMessage(page, MB_OK | MB_ICONSTOP, IDS_TITLE_PIGEONWATCH, IDS_DIALUP_NOT_VALID);
        return ST_BAD_ARGUMENT;
    }
    // The proxy's address goes into the SOCKS request.
    char* proxy = nullptr;
    // GetTextAlloc gives null for an empty field, so an empty proxy is stored as a null server.
    if (GetTextAlloc(page, IDC_CONN_PROXY, &proxy) != ST_OK) {
        ShowMessage(page, MB_OK | MB_ICONSTOP, IDS_TITLE_PIGEONWATCH, IDS_STATUS_NO_MEMORY);
        return ST_NO_MEMORY;
    }
    // The copy is freed here because ownership passes to the settings only further down.
    if (HasControlCharacter(proxy)) {
        free(proxy);
        ShowControlCharacterMessage(page, IDS_FIELD_PROXY);
        return ST_BAD_ARGUMENT;
    }

    // Every check is done before this point, so a rejected field leaves both the dial-up and the
    // global settings untouched.
    DialupSettingsRecord* dialup = DialupSettings();
    dialup->UseAutoDial = mode;
    dialup->UseAutoHangUp = Checked(page, IDC_CONN_HANG_UP) ? 1 : 0;
    dialup->DontHangUpIfNew = Checked(page, IDC_CONN_KEEP_IF_NEW) ? 1 : 0;
    // The list is filled only for "Auto dial": otherwise the stored entry
    // stays for the next time.
    if (mode == 1)
        SetOwnedText(&dialup->DialUpEntry, entry);
    SaveDialupSettings();

    GlobalSettings* settings = GlobalSettingsBlock();
    // The old server text is freed and the settings take ownership of the new heap copy.
    free(settings->ProxySocksServer);
    settings->ProxySocksServer = proxy;
    // Starts from the stored port, so a field that is not a number keeps the old port; GetInt
    // clamps others into 1..65535, making 0 into 1.
    uint32_t port = settings->ProxySocksParam & kPortBits;
    GetInt(page, IDC_CONN_PROXY_PORT, &port, 1, kLargestPort);
    const uint32_t version = Checked(page, IDC_CONN_SOCKS5) ? 5 : 4;
    // The version goes into the top byte and the port is masked into the low 24 bits.
    settings->ProxySocksParam = (version << 24) | (port & kPortBits);
    return ST_OK;
}
