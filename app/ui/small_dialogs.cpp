// small_dialogs.cpp: the lines-to-read question, the password prompt and the
// send progress dialog. Each dialog gets its in/out values through its
// creation parameter, so callers on different threads do not share state.
#include "app/ui/small_dialogs.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "app/resources/resource_ids.h"
#include "app/settings/account_list.h"
#include "app/ui/dialog_helpers.h"
#include "common/fixed_text.h"
#include "common/resource_text.h"

namespace {

// The function that names an account in the password prompt. SetAccountNameLookup replaces it, and
// passing null there restores AccountName.
AccountNameLookup g_nameLookup = AccountName;

// Points at the caller's own values. The dialog shows them and writes them back only on OK, so
// Cancel leaves both untouched.
struct LinesRequest {
    uint32_t* lines;
    bool* whole;
};

INT_PTR CALLBACK LinesProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        auto* request = reinterpret_cast<LinesRequest*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        SetDlgItemInt(dialog, IDC_LINES_COUNT, *request->lines, FALSE);
        CheckDlgButton(dialog, IDC_LINES_WHOLE, *request->whole ? BST_CHECKED : BST_UNCHECKED);
        SetForegroundWindow(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            auto* request = reinterpret_cast<LinesRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
            BOOL ok = FALSE;
            // When the field is empty or holds no unsigned number, ok comes back FALSE and the
            // stored count is 0.
            UINT lines = GetDlgItemInt(dialog, IDC_LINES_COUNT, &ok, FALSE);
            *request->lines = ok ? lines : 0;
            *request->whole = IsDlgButtonChecked(dialog, IDC_LINES_WHOLE) == BST_CHECKED;
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// The values AskPassword shows and fills. result starts as ST_CANCELLED and is what AskPassword
// returns after the dialog ends.
struct PasswordRequest {
    const char* accountName;
    const char* login;
    char** password;
    StatusCode result;
};

INT_PTR CALLBACK PasswordProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        auto* request = reinterpret_cast<PasswordRequest*>(lParam);
        SetWindowLongPtrA(dialog, DWLP_USER, lParam);
        SetDlgItemTextA(dialog, IDC_PASSWORD_ACCOUNT, request->accountName != nullptr ? request->accountName : "");
        SetDlgItemTextA(dialog, IDC_PASSWORD_LOGIN, request->login != nullptr ? request->login : "");
        SendDlgItemMessageA(dialog, IDC_PASSWORD_EDIT, EM_LIMITTEXT, kControlTextMax, 0);
        SetForegroundWindow(dialog);
        SetFocus(GetDlgItem(dialog, IDC_PASSWORD_EDIT));
        return FALSE;  // the focus is set
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK) {
            auto* request = reinterpret_cast<PasswordRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
            // One character more than the EM_LIMITTEXT limit, so the terminator still fits.
            char text[kControlTextMax + 1];
            GetDlgItemTextA(dialog, IDC_PASSWORD_EDIT, text, sizeof text);
            // An empty entry closes the dialog with ST_NOT_READY, and *password stays null.
            if (text[0] == '\0') {
                request->result = ST_NOT_READY;
            } else {
                *request->password = DuplicateText(text);
                // DuplicateText makes a heap copy that belongs to the caller. A null copy means
                // memory ran out.
                request->result = *request->password != nullptr ? ST_OK : ST_NO_MEMORY;
            }
            // SecureZeroMemory is not dropped as a dead store, so the typed password does not stay
            // on the stack after the dialog ends.
            SecureZeroMemory(text, sizeof text);
            EndDialog(dialog, 1);
            return TRUE;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            auto* request = reinterpret_cast<PasswordRequest*>(GetWindowLongPtrA(dialog, DWLP_USER));
            request->result = ST_CANCELLED;
            EndDialog(dialog, 0);
            return TRUE;
        }
        break;
    }
    return FALSE;
}

// The send progress dialog's own message: wParam is a SendProgressCall to
// run on the dialog's thread with lParam.
constexpr UINT kRunOnDialog = WM_APP + 1;

// text is the first line (null: the "please wait" resource). opened is called once the dialog
// window exists, with that window and context; returning true ends the dialog at once.
struct SendProgressRequest {
    const char* text;
    SendProgressOpened opened;
    void* context;
};

// Ends with IDOK or IDCANCEL; ShowSendProgress passes that on.
INT_PTR CALLBACK SendProgressProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG: {
        const auto* request = reinterpret_cast<const SendProgressRequest*>(lParam);
        char text[128];
        if (LoadResourceText(IDS_SEND_PROGRESS_TITLE, text, sizeof text) > 0)
            SetWindowTextA(dialog, text);
        const char* first = request->text;
        if (first == nullptr) {
            LoadResourceText(IDS_PLEASE_WAIT, text, sizeof text);
            first = text;
        }
        SetDlgItemTextA(dialog, IDC_PROGRESS_TITLE, first);
        SetDlgItemTextA(dialog, IDC_PROGRESS_STATUS, "");
        EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
        EnableWindow(GetDlgItem(dialog, IDC_PROGRESS_SKIP), FALSE);
        // With "&Hide" disabled, "&Cancel" takes the default.
        SendMessageA(dialog, DM_SETDEFID, IDCANCEL, 0);
        HICON icon = LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDI_TRAY_IDLE));
        if (icon != nullptr) {
            SendMessageA(dialog, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
            SendMessageA(dialog, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
        }
        // A send that has already ended closes nothing any more: the dialog
        // ends before it is shown.
        if (request->opened != nullptr && request->opened(dialog, request->context)) {
            EndDialog(dialog, IDOK);
            return TRUE;
        }
        SetForegroundWindow(dialog);
        return TRUE;
    }
    case WM_COMMAND:
        if (LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == IDOK) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        break;
    // fn runs on the dialog's thread. Its result is put in DWLP_MSGRESULT, which becomes the
    // return value of the SendMessageA in RunOnSendProgressDialog.
    case kRunOnDialog:
        SetWindowLongPtrA(dialog, DWLP_MSGRESULT,
                          reinterpret_cast<SendProgressCall>(wParam)(dialog, reinterpret_cast<void*>(lParam)));
        return TRUE;
    }
    return FALSE;
}

// The progress dialog shown over owner: its last active pop-up, when that is
// another window.
HWND ProgressOver(void* owner)
{
    HWND window = static_cast<HWND>(owner);
    if (window == nullptr || !IsWindow(window))
        return nullptr;
    // GetLastActivePopup returns the owner itself when it has no active pop-up. That case gives
    // null, so the owner is never mistaken for the progress dialog.
    HWND popup = GetLastActivePopup(window);
    return popup != nullptr && popup != window ? popup : nullptr;
}

}  // namespace

int AskLinesToRead(void* owner, uint32_t* lines, bool* whole)
{
    if (lines == nullptr || whole == nullptr)
        return 0;
    LinesRequest request{lines, whole};
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_LINES_TO_READ),
                                     static_cast<HWND>(owner), LinesProc,
                                     reinterpret_cast<LPARAM>(&request));
    // DialogBoxParamA gives 0 on Cancel and -1 when the dialog cannot be created. Both become 0,
    // so 1 means only that OK stored the values.
    return result == 1 ? 1 : 0;
}

StatusCode AskPassword(const char* accountName, const char* login, char** password)
{
    // Without an out pointer there is nowhere to put a password, so no dialog is shown.
    if (password == nullptr)
        return ST_NOT_READY;
    *password = nullptr;
    // Shown without an owner window, so the prompt stands on its own and SetForegroundWindow
    // brings it forward.
    PasswordRequest request{accountName, login, password, ST_CANCELLED};
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PASSWORD), nullptr,
                                     PasswordProc, reinterpret_cast<LPARAM>(&request));
    // -1 is DialogBoxParamA's failure to create the dialog. It is reported as ST_NO_MEMORY rather
    // than as the request's ST_CANCELLED.
    if (result == -1)
        return ST_NO_MEMORY;
    return request.result;
}

void SetAccountNameLookup(AccountNameLookup lookup)
{
    g_nameLookup = lookup != nullptr ? lookup : AccountName;
}

StatusCode AskPasswordForAccount(Account* account, char** password)
{
    // Without an account, the prompt shows an empty name and an empty login.
    if (account == nullptr)
        return AskPassword(nullptr, nullptr, password);
    // A null name from the lookup is shown as an empty field by PasswordProc.
    const char* name = g_nameLookup != nullptr ? g_nameLookup(account) : nullptr;
    return AskPassword(name, account->ChkLogin, password);
}

// Returns IDOK when the dialog was closed by a posted OK or by opened returning true, IDCANCEL
// when the user cancelled, and -1 when the dialog could not be created.
int ShowSendProgress(void* owner, const char* text, SendProgressOpened opened, void* context)
{
    SendProgressRequest request{text, opened, context};
    INT_PTR result = DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PROGRESS),
                                     static_cast<HWND>(owner), SendProgressProc,
                                     reinterpret_cast<LPARAM>(&request));
    return static_cast<int>(result);
}

// The command is posted, not sent, so a caller on another thread returns at once. The dialog ends
// when its own thread handles the command.
void CloseSendProgressDialog(void* dialog)
{
    if (dialog != nullptr)
        PostMessageA(static_cast<HWND>(dialog), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

void SetSendProgressDialogText(void* dialog, const char* text)
{
    if (dialog != nullptr)
        SetDlgItemTextA(static_cast<HWND>(dialog), IDC_PROGRESS_STATUS, text != nullptr ? text : "");
}

// SendMessageA blocks until the dialog's thread has run fn. Null arguments also give 0, which
// cannot be told apart from fn returning 0.
intptr_t RunOnSendProgressDialog(void* dialog, SendProgressCall fn, void* argument)
{
    if (dialog == nullptr || fn == nullptr)
        return 0;
    return SendMessageA(static_cast<HWND>(dialog), kRunOnDialog, reinterpret_cast<WPARAM>(fn),
                        reinterpret_cast<LPARAM>(argument));
}

void CloseSendProgress(void* owner)
{
    // Only the posted command ends the dialog: the dialog belongs to the
    // user-interface thread, and a window can be destroyed only by the thread
    // that owns it.
    HWND popup = ProgressOver(owner);
    if (popup != nullptr)
        PostMessageA(popup, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
}

// ProgressOver finds the dialog as owner's last active pop-up, so this reaches whatever pop-up is
// active over owner. Nothing happens when owner has none.
void SetSendProgressText(const char* text, void* owner)
{
    HWND popup = ProgressOver(owner);
    if (popup != nullptr)
        SetDlgItemTextA(popup, IDC_PROGRESS_STATUS, text != nullptr ? text : "");
}
