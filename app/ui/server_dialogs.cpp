// server_dialogs.cpp: the incoming ("Incoming mail server") and outgoing
// ("Outgoing mail server") server dialogs of the Accounts page.
//
// Each has a "Security" choice for the server's connection (ChkSecurity,
// SendSecurity): none, TLS started after connecting (STLS, STARTTLS), or TLS
// from the start. Switching it proposes the new choice's usual port while
// the port field still holds the previous choice's.
#include "app/ui/server_dialogs.h"

#include "app/resources/resource_ids.h"
#include "app/settings/account_rules.h"
#include "app/ui/dialog_helpers.h"
#include "common/fixed_text.h"
#include "common/message_box.h"
#include "common/resource_text.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// Ports are 16 bits; a timeout runs in milliseconds, which 65535 seconds
// keep well within 32 bits.
constexpr uint32_t kLargestPort = 65535;
constexpr uint32_t kLongestTimeout = 65535;

struct ServerEdit {
    Account* work;
    const char* serverText;
    bool outgoing;
    // The security choice the dialog shows, whose usual port a new choice
    // may replace (ProposedServerPort).
    uint32_t shownSecurity;
};

// The "Security" choices, in the order of their values (SECURITY_NONE,
// SECURITY_START_TLS, SECURITY_TLS). A value this program does not know
// selects nothing and is kept unless the user picks one.
void FillSecurity(HWND dialog, bool outgoing, uint32_t security)
{
    HWND list = GetDlgItem(dialog, IDC_SERVER_SECURITY);
    const unsigned incoming[] = {IDS_SECURITY_NONE, IDS_SECURITY_STLS, IDS_SECURITY_POP3_TLS};
    const unsigned sending[] = {IDS_SECURITY_NONE, IDS_SECURITY_STARTTLS, IDS_SECURITY_SMTP_TLS};
    for (unsigned id : outgoing ? sending : incoming) {
        char text[64];
        LoadResourceText(id, text, sizeof text);
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendMessageA(list, CB_SETCURSEL, security <= SECURITY_TLS ? WPARAM(security) : WPARAM(-1), 0);
}

// Another security choice: its usual port replaces the previous choice's.
void SecurityChanged(HWND dialog, ServerEdit* edit)
{
    LRESULT chosen = SendDlgItemMessageA(dialog, IDC_SERVER_SECURITY, CB_GETCURSEL, 0, 0);
    if (chosen == CB_ERR)
        return;
    BOOL read = FALSE;
    UINT port = GetDlgItemInt(dialog, IDC_SERVER_PORT, &read, FALSE);
    if (read) {
        UINT proposed = ProposedServerPort(edit->outgoing, edit->shownSecurity, unsigned(chosen), port);
        if (proposed != port)
            SetDlgItemInt(dialog, IDC_SERVER_PORT, proposed, FALSE);
    }
    edit->shownSecurity = uint32_t(chosen);
}

void PlaceholderText(char* text, int capacity)
{
    LoadResourceText(IDS_PASSWORD_NOT_SHOWN, text, capacity);
}

bool Checked(HWND dialog, int id)
{
    return IsDlgButtonChecked(dialog, id) == BST_CHECKED;
}

// The choices follow the check box; the login fields the "Log on using:"
// choice as well.
void EnableLoginControls(HWND dialog)
{
    const bool secured = Checked(dialog, IDC_SERVER_SECURED);
    const bool own = secured && Checked(dialog, IDC_SERVER_OWN_LOGIN);
    for (int id : {IDC_SERVER_SAME_LOGIN, IDC_SERVER_OWN_LOGIN})
        EnableWindow(GetDlgItem(dialog, id), secured);
    for (int id : {IDC_SERVER_LOGIN_LABEL, IDC_SERVER_LOGIN, IDC_SERVER_PASSWORD_LABEL, IDC_SERVER_PASSWORD})
        EnableWindow(GetDlgItem(dialog, id), own);
}

void InitDialog(HWND dialog, const ServerEdit& edit)
{
    const Account& a = *edit.work;
    SetDlgItemTextA(dialog, IDC_SERVER_NAME, edit.serverText != nullptr ? edit.serverText : "");
    FillSecurity(dialog, edit.outgoing, edit.outgoing ? a.SendSecurity : a.ChkSecurity);
    SetDlgItemInt(dialog, IDC_SERVER_PORT, edit.outgoing ? a.SendPort : a.ChkPort, FALSE);
    SetDlgItemInt(dialog, IDC_SERVER_TIMEOUT, edit.outgoing ? a.SendTmout : a.ChkTmout, FALSE);
    const bool secured = edit.outgoing ? a.SendSecured != 0 : a.ChkSecured != 0;
    CheckDlgButton(dialog, IDC_SERVER_SECURED, secured ? BST_CHECKED : BST_UNCHECKED);
    if (!edit.outgoing)
        return;
    const bool own = a.SendSecured == 1;
    CheckRadioButton(dialog, IDC_SERVER_SAME_LOGIN, IDC_SERVER_OWN_LOGIN,
                     own ? IDC_SERVER_OWN_LOGIN : IDC_SERVER_SAME_LOGIN);
    if (own && a.SendLogin != nullptr && a.SendLogin[0] != '\0') {
        char placeholder[64];
        PlaceholderText(placeholder, sizeof placeholder);
        SetDlgItemTextA(dialog, IDC_SERVER_LOGIN, a.SendLogin);
        SetDlgItemTextA(dialog, IDC_SERVER_PASSWORD, placeholder);
    }
    HWND kinds = GetDlgItem(dialog, IDC_SERVER_PASSWORD_TYPE);
    for (unsigned id : {IDS_PASSWORD_SAVE, IDS_PASSWORD_ASK_ONCE, IDS_PASSWORD_ASK_EACH_TIME}) {
        char text[64];
        LoadResourceText(id, text, sizeof text);
        SendMessageA(kinds, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SendMessageA(kinds, CB_SETCURSEL, a.SendPswdType <= 2 ? a.SendPswdType : 0, 0);
    EnableLoginControls(dialog);
}

// The text of an edit as a heap copy (null when empty); false when memory ran out.
bool ReadText(HWND dialog, int id, char** text)
{
    *text = nullptr;
    return GetTextAlloc(dialog, id, text) == ST_OK;
}

// "OK": false when the dialog stays open.
bool Store(HWND dialog, const ServerEdit& edit)
{
    Account& a = *edit.work;
    uint32_t port = edit.outgoing ? a.SendPort : a.ChkPort;
    uint32_t timeout = edit.outgoing ? a.SendTmout : a.ChkTmout;
    GetInt(dialog, IDC_SERVER_PORT, &port, 1, kLargestPort);
    GetInt(dialog, IDC_SERVER_TIMEOUT, &timeout, 1, kLongestTimeout);
    const bool secured = Checked(dialog, IDC_SERVER_SECURED);
    LRESULT security = SendDlgItemMessageA(dialog, IDC_SERVER_SECURITY, CB_GETCURSEL, 0, 0);
    if (!edit.outgoing) {
        if (security != CB_ERR)
            a.ChkSecurity = uint32_t(security);
        a.ChkPort = port;
        a.ChkTmout = timeout;
        a.ChkSecured = secured ? 1 : 0;
        return true;
    }
    char* login = nullptr;
    char* password = nullptr;
    bool typedPassword = false;
    const bool own = secured && Checked(dialog, IDC_SERVER_OWN_LOGIN);
    if (own) {
        char placeholder[64];
        PlaceholderText(placeholder, sizeof placeholder);
        typedPassword = !TextEquals(dialog, IDC_SERVER_PASSWORD, placeholder);
        if (!ReadText(dialog, IDC_SERVER_LOGIN, &login) ||
            (typedPassword && !ReadText(dialog, IDC_SERVER_PASSWORD, &password))) {
            free(login);
            ShowMessage(dialog, MB_OK | MB_ICONSTOP, IDS_TITLE_PIGEONWATCH, IDS_STATUS_NO_MEMORY);
            return false;
        }
        // The login and the password go into the SMTP commands.
        const unsigned refused = HasControlCharacter(login)      ? IDS_FIELD_OUTGOING_LOGIN
                                 : HasControlCharacter(password) ? IDS_FIELD_OUTGOING_PASSWORD
                                                                 : 0;
        if (refused != 0) {
            free(login);
            free(password);
            ShowControlCharacterMessage(dialog, refused);
            return false;
        }
    }
    a.SendPort = port;
    a.SendTmout = timeout;
    if (security != CB_ERR)
        a.SendSecurity = uint32_t(security);
    if (!secured) {
        a.SendSecured = 0;
    } else if (own) {
        a.SendSecured = 1;
        free(a.SendLogin);
        a.SendLogin = login;
        if (typedPassword) {
            free(a.SendPswd);
            a.SendPswd = password;
        }
    } else {
        a.SendSecured = 2;
    }
    return true;
}

INT_PTR CALLBACK ServerProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        InitDialog(dialog, *reinterpret_cast<const ServerEdit*>(lParam));
        return TRUE;
    case WM_COMMAND: {
        ServerEdit* edit = reinterpret_cast<ServerEdit*>(GetWindowLongPtrA(dialog, DWLP_USER));
        switch (LOWORD(wParam)) {
        case IDC_SERVER_SECURITY:
            if (HIWORD(wParam) == CBN_SELCHANGE && edit != nullptr)
                SecurityChanged(dialog, edit);
            return TRUE;
        case IDOK:
            if (edit != nullptr && Store(dialog, *edit))
                EndDialog(dialog, IDOK);
            return TRUE;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        case IDC_SERVER_SECURED:
        case IDC_SERVER_SAME_LOGIN:
        case IDC_SERVER_OWN_LOGIN:
            if (edit != nullptr && edit->outgoing)
                EnableLoginControls(dialog);
            return TRUE;
        default:
            break;
        }
        break;
    }
    default:
        break;
    }
    return FALSE;
}

bool Edit(HWND owner, Account* work, const char* serverText, bool outgoing)
{
    if (work == nullptr)
        return false;
    ServerEdit edit{work, serverText, outgoing, outgoing ? work->SendSecurity : work->ChkSecurity};
    return DialogBoxParamA(GetModuleHandleA(nullptr),
                           MAKEINTRESOURCEA(outgoing ? IDD_OUTGOING_SERVER : IDD_INCOMING_SERVER), owner, ServerProc,
                           reinterpret_cast<LPARAM>(&edit)) == IDOK;
}

}  // namespace

bool EditIncomingServer(HWND owner, Account* work, const char* serverText)
{
    return Edit(owner, work, serverText, false);
}

bool EditOutgoingServer(HWND owner, Account* work, const char* serverText)
{
    return Edit(owner, work, serverText, true);
}

void ShowControlCharacterMessage(HWND owner, unsigned labelId)
{
    char label[128];
    LoadResourceText(labelId, label, sizeof label);
    ShowMessage(owner, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_CONTROL_CHARACTERS, label);
}
