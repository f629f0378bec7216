// accounts_page.cpp: the Settings dialog's Accounts page: the account list
// and the form of the account selected in it.
//
// The form edits a working copy of the account's stored fields; the two
// server dialogs and the schedule editor change that copy directly. Storing
// the form checks it whole first (name, control characters, schedule), then
// adds or renames the account and copies the working copy into it, so that a
// refused form leaves the account list as it was. Additions, renames, saves
// and deletions take effect at once; the dialog's "&Cancel" does not undo them.
#include "app/check/schedule_rules.h"
#include "app/engine/account_fields.h"
#include "app/check/check_engine.h"
#include "app/resources/resource_ids.h"
#include "app/settings/account_list.h"
#include "app/settings/account_rules.h"
#include "app/settings/settings_seams.h"
#include "app/ui/dialog_helpers.h"
#include "app/ui/pickers.h"
#include "app/ui/schedule_editor.h"
#include "app/ui/server_dialogs.h"
#include "app/ui/settings_dialog.h"
#include "app/ui/settings_pages.h"
#include "app/ui/window_seams.h"
#include "common/fixed_text.h"
#include "common/message_box.h"
#include "common/resource_text.h"
#include "common/text_search.h"

#include <commctrl.h>

#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

// The account list changed while the dialog stays open: a result window open
// beside it (from the tray) drops the rows and tree items that pointed at the
// accounts and entries, which may be gone, and builds them again now.
void ListChanged()
{
    if (HWND result = ResultWindow())
        SendMessageA(result, UM_REBUILDTREE, 0, 0);
}

constexpr int kWideColumn = 165;    // pixels, when every row fits
constexpr int kNarrowColumn = 145;  // room for the scroll bar
constexpr DWORD kRefusalMemorySeconds = 2;
constexpr int kNameBuffer = 512;

// The texts of the form: the control, the field of the account, the name a
// message gives the field, and whether a control character is refused in it.
struct TextControl {
    int id;
    char* Account::*field;
    unsigned labelId;
};

const TextControl kTexts[] = {
    {IDC_ACC_FULL_NAME, &Account::FullUserName, IDS_FIELD_FULL_NAME},
    {IDC_ACC_EMAIL, &Account::Email, IDS_FIELD_EMAIL},
    {IDC_ACC_REPLY, &Account::ReplyAdr, IDS_FIELD_REPLY},
    {IDC_ACC_CHK_SERVER, &Account::ChkServer, IDS_FIELD_INCOMING_SERVER},
    {IDC_ACC_CHK_LOGIN, &Account::ChkLogin, IDS_FIELD_INCOMING_LOGIN},
    {IDC_ACC_SEND_SERVER, &Account::SendServer, IDS_FIELD_OUTGOING_SERVER},
    {IDC_ACC_MAIL_CLIENT, &Account::MailClnt, IDS_FIELD_MAIL_CLIENT},
    {IDC_ACC_SOUND, &Account::NewMailSnd, IDS_FIELD_SOUND},
};

// The texts a stored account may not hold control characters in: those that
// go into POP3 and SMTP commands and message headers, and the paths.
const struct {
    char* Account::*field;
    unsigned labelId;
} kCheckedTexts[] = {
    {&Account::FullUserName, IDS_FIELD_FULL_NAME},
    {&Account::Email, IDS_FIELD_EMAIL},
    {&Account::ReplyAdr, IDS_FIELD_REPLY},
    {&Account::ChkServer, IDS_FIELD_INCOMING_SERVER},
    {&Account::ChkLogin, IDS_FIELD_INCOMING_LOGIN},
    {&Account::ChkPswd, IDS_FIELD_INCOMING_PASSWORD},
    {&Account::SendServer, IDS_FIELD_OUTGOING_SERVER},
    {&Account::SendLogin, IDS_FIELD_OUTGOING_LOGIN},
    {&Account::SendPswd, IDS_FIELD_OUTGOING_PASSWORD},
    {&Account::MailClnt, IDS_FIELD_MAIL_CLIENT},
    {&Account::NewMailSnd, IDS_FIELD_SOUND},
};

// Every control but "&New" and "&Global Filters", which stay enabled without
// accounts.
const int kFormControls[] = {
    IDC_ACC_LIST, IDC_ACC_NAME, IDC_ACC_CHECK_IT, IDC_ACC_USE_SCHEDULE, IDC_ACC_SCHEDULE,
    IDC_ACC_CHECK_EVERY_LABEL, IDC_ACC_CHECK_EVERY, IDC_ACC_MINUTES_LABEL, IDC_ACC_FULL_NAME,
    IDC_ACC_EMAIL, IDC_ACC_REPLY, IDC_ACC_CHK_SERVER, IDC_ACC_CHK_ADVANCED, IDC_ACC_CHK_LOGIN,
    IDC_ACC_CHK_PASSWORD, IDC_ACC_PASSWORD_TYPE, IDC_ACC_FILTERS, IDC_ACC_KEEP_REMOVED,
    IDC_ACC_SEND_SERVER, IDC_ACC_SEND_ADVANCED, IDC_ACC_MAIL_CLIENT, IDC_ACC_MAIL_CLIENT_BROWSE,
    IDC_ACC_SOUND, IDC_ACC_SOUND_BROWSE, IDC_ACC_DELETE, IDC_ACC_COPY, IDC_ACC_SAVE,
};

struct PageState {
    HWND page = nullptr;
    Account* current = nullptr;  // the account the list shows selected
    bool newAccount = false;     // "&New" or "Cop&y" is being edited
    Account work{};              // working copy of the stored fields
    int rowsThatFit = 0;
    Account* refused = nullptr;  // whose leaving was refused last, and when
    DWORD refusedAt = 0;
    bool selecting = false;      // the page itself changes the selection
    bool enabled = false;
};
PageState g_state;
bool g_accountsChanged = false;

HWND List()
{
    return GetDlgItem(g_state.page, IDC_ACC_LIST);
}

int RowCount()
{
    return static_cast<int>(SendMessageA(List(), LVM_GETITEMCOUNT, 0, 0));
}

Account* AccountAtRow(int row)
{
    LVITEMA item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    if (row < 0 || !SendMessageA(List(), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)))
        return nullptr;
    return reinterpret_cast<Account*>(item.lParam);
}

int RowOf(const Account* account)
{
    if (account == nullptr)
        return -1;
    LVFINDINFOA find{};
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(account);
    return static_cast<int>(SendMessageA(List(), LVM_FINDITEMA, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find)));
}

int InsertRow(const char* name, Account* account)
{
    LVITEMA item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = RowCount();
    item.pszText = const_cast<char*>(name);
    item.lParam = reinterpret_cast<LPARAM>(account);
    return static_cast<int>(SendMessageA(List(), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

// The column leaves room for the scroll bar once the rows no longer fit.
void FitColumn()
{
    const int width = RowCount() > g_state.rowsThatFit ? kNarrowColumn : kWideColumn;
    SendMessageA(List(), LVM_SETCOLUMNWIDTH, 0, width);
}

// Selects, focuses and shows a row without the page taking it for the user's
// choice.
void SelectRow(int row)
{
    if (row < 0)
        return;
    const bool was = g_state.selecting;
    g_state.selecting = true;
    LVITEMA item{};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(List(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    SendMessageA(List(), LVM_ENSUREVISIBLE, row, FALSE);
    g_state.selecting = was;
}

bool Checked(int id)
{
    return IsDlgButtonChecked(g_state.page, id) == BST_CHECKED;
}

void SetChecked(int id, bool checked)
{
    CheckDlgButton(g_state.page, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

void Placeholder(char* text, int capacity)
{
    LoadResourceText(IDS_PASSWORD_NOT_SHOWN, text, capacity);
}

bool PasswordTyped()
{
    char placeholder[64];
    Placeholder(placeholder, sizeof placeholder);
    return !TextEquals(g_state.page, IDC_ACC_CHK_PASSWORD, placeholder);
}

// "Check every" is for accounts without a schedule.
void EnableIntervalControls()
{
    const bool interval = g_state.enabled && !Checked(IDC_ACC_USE_SCHEDULE);
    for (int id : {IDC_ACC_CHECK_EVERY_LABEL, IDC_ACC_CHECK_EVERY, IDC_ACC_MINUTES_LABEL})
        EnableWindow(GetDlgItem(g_state.page, id), interval);
}

void EnableForm(bool enabled)
{
    g_state.enabled = enabled;
    for (int id : kFormControls)
        EnableWindow(GetDlgItem(g_state.page, id), enabled);
    EnableIntervalControls();
}

// The form shows the account (or a new account's defaults) and the working
// copy becomes a copy of its fields.
void LoadForm(const Account* account)
{
    AccountFieldsRelease(&g_state.work);
    if (account == nullptr || AccountCopyAllFields(&g_state.work, account) != ST_OK)
        AccountDefaults(&g_state.work);
    const Account& w = g_state.work;
    const char* name = account != nullptr ? AccountName(account) : nullptr;
    SetDlgItemTextA(g_state.page, IDC_ACC_NAME, name != nullptr ? name : "");
    SetChecked(IDC_ACC_CHECK_IT, w.CheckIt != 0);
    SetChecked(IDC_ACC_USE_SCHEDULE, w.UseSchedule != 0);
    SetDlgItemInt(g_state.page, IDC_ACC_CHECK_EVERY, w.ChkTime, FALSE);
    for (const TextControl& text : kTexts) {
        const char* value = w.*text.field;
        SetDlgItemTextA(g_state.page, text.id, value != nullptr ? value : "");
    }
    char placeholder[64];
    Placeholder(placeholder, sizeof placeholder);
    SetDlgItemTextA(g_state.page, IDC_ACC_CHK_PASSWORD, placeholder);
    SendDlgItemMessageA(g_state.page, IDC_ACC_PASSWORD_TYPE, CB_SETCURSEL, w.ChkPswdType <= 2 ? w.ChkPswdType : 0, 0);
    SetChecked(IDC_ACC_KEEP_REMOVED, w.DontCleanOldMsgs != 0);
    EnableIntervalControls();
}

// The interval as the form shows it, quietly: 0 (never stored) when it is
// not a number, so that the form counts as changed.
uint32_t IntervalShown()
{
    BOOL number = FALSE;
    const UINT minutes = GetDlgItemInt(g_state.page, IDC_ACC_CHECK_EVERY, &number, FALSE);
    if (!number)
        return 0;
    return minutes < 1 ? 1 : minutes > kLongestCheckInterval ? kLongestCheckInterval : minutes;
}

// The working copy with the form's controls applied into a. With storing,
// the rules of storing apply too ("GetInt" reports an interval that is not a
// number and keeps the old one; "Ask Each Time" drops the password; the SMTP
// login is kept only for "Log on using:"). False when memory ran out.
bool FormAccount(Account* a, bool storing)
{
    if (AccountCopyAllFields(a, &g_state.work) != ST_OK)
        return false;
    HWND page = g_state.page;
    a->CheckIt = Checked(IDC_ACC_CHECK_IT) ? 1 : 0;
    a->UseSchedule = Checked(IDC_ACC_USE_SCHEDULE) ? 1 : 0;
    if (storing)
        GetInt(page, IDC_ACC_CHECK_EVERY, &a->ChkTime, 1, kLongestCheckInterval);
    else
        a->ChkTime = IntervalShown();
    for (const TextControl& text : kTexts) {
        if (GetTextAlloc(page, text.id, &(a->*text.field)) != ST_OK)
            return false;
    }
    if (PasswordTyped() && GetTextAlloc(page, IDC_ACC_CHK_PASSWORD, &a->ChkPswd) != ST_OK)
        return false;
    const LRESULT kind = SendDlgItemMessageA(page, IDC_ACC_PASSWORD_TYPE, CB_GETCURSEL, 0, 0);
    a->ChkPswdType = kind >= 0 && kind <= 2 ? static_cast<uint32_t>(kind) : 0;
    a->DontCleanOldMsgs = Checked(IDC_ACC_KEEP_REMOVED) ? 1 : 0;
    if (storing) {
        if (a->ChkPswdType == 2) {
            free(a->ChkPswd);
            a->ChkPswd = nullptr;
        }
        if (a->SendSecured != 1) {
            free(a->SendLogin);
            a->SendLogin = nullptr;
            free(a->SendPswd);
            a->SendPswd = nullptr;
        }
    }
    return true;
}

// Whether the form shows something other than the current account.
bool FormDiffers()
{
    if (g_state.newAccount)
        return true;
    if (g_state.current == nullptr)
        return false;
    if (!TextEquals(g_state.page, IDC_ACC_NAME, AccountName(g_state.current)))
        return true;
    Account shown{};
    const bool read = FormAccount(&shown, false);
    const bool differs = !read || !AccountFieldsEqual(&shown, g_state.current);
    AccountFieldsRelease(&shown);
    return differs;
}

void ShowError(unsigned textId)
{
    ShowMessage(g_state.page, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, textId);
}

void ShowNoMemory()
{
    ShowMessage(g_state.page, MB_OK | MB_ICONSTOP, IDS_TITLE_PIGEONWATCH, IDS_STATUS_NO_MEMORY);
}

// A new name that cannot be stored: the user is told. False when it can.
bool NameRefused(const char* name)
{
    switch (CheckAccountName(name)) {
    case NAME_OK:
        return false;
    case NAME_EMPTY:
        ShowError(IDS_EMPTY_ACCOUNT_NAME);
        return true;
    case NAME_TOO_LONG:
        ShowMessage(g_state.page, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_ACCOUNT_NAME_TOO_LONG,
                    static_cast<int>(kAccountNameMax));
        return true;
    case NAME_BAD_CHARACTER:
        ShowError(IDS_ACCOUNT_NAME_CHARACTERS);
        return true;
    case NAME_RESERVED:
        ShowMessage(g_state.page, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_ACCOUNT_NAME_RESERVED, name);
        return true;
    }
    return true;
}

// A text of the account that holds a control character: the user is told.
bool ControlCharacterRefused(const Account& a)
{
    for (const auto& text : kCheckedTexts) {
        if (HasControlCharacter(a.*text.field)) {
            ShowControlCharacterMessage(g_state.page, text.labelId);
            return true;
        }
    }
    return false;
}

// The status of a refused addition or rename, after telling the user.
StatusCode ReportNameStatus(StatusCode status)
{
    if (status == ST_EMPTY_NAME)
        ShowError(IDS_EMPTY_ACCOUNT_NAME);
    else if (status == ST_EXISTS)
        ShowError(IDS_ACCOUNT_EXISTS);
    else if (status == ST_NO_MEMORY)
        ShowNoMemory();
    return status;
}

// Stores the form into the current account (or a new one). ST_OK when
// stored; ST_EMPTY_NAME, ST_EXISTS and ST_BAD_ARGUMENT when refused (the user
// has been told); ST_NO_MEMORY and ST_FAILED when it could not be done.
StatusCode StoreForm()
{
    HWND page = g_state.page;
    if (!g_state.newAccount && g_state.current == nullptr)
        return ST_OK;
    char name[kNameBuffer];
    GetDlgItemTextA(page, IDC_ACC_NAME, name, sizeof name);
    TrimBlanks(name);
    const char* oldName = g_state.current != nullptr ? AccountName(g_state.current) : nullptr;
    const bool newName = g_state.newAccount || oldName == nullptr || strcmp(name, oldName) != 0;
    if (name[0] == '\0')
        return ReportNameStatus(ST_EMPTY_NAME);
    if (newName && NameRefused(name))
        return ST_BAD_ARGUMENT;
    // Another account of that name, in any letter case (a rename that changes
    // only the letter case finds the account itself).
    if (newName && FindAccount(name) != nullptr)
        return ReportNameStatus(ST_EXISTS);

    Account stored{};
    if (!FormAccount(&stored, true)) {
        AccountFieldsRelease(&stored);
        return ReportNameStatus(ST_NO_MEMORY);
    }
    if (ControlCharacterRefused(stored)) {
        AccountFieldsRelease(&stored);
        return ST_BAD_ARGUMENT;
    }
    if (stored.CheckIt && stored.UseSchedule && !ScheduleMatches(stored.Schedule, -1, 0)) {
        AccountFieldsRelease(&stored);
        ShowError(IDS_NO_SCHEDULE);
        return ST_BAD_ARGUMENT;
    }

    Account* account = g_state.current;
    StatusCode status = ST_OK;
    if (g_state.newAccount) {
        status = AddAccount(name, &account);
        if (status == ST_OK && InsertRow(name, account) < 0) {
            ShowMessage(page, MB_OK | MB_ICONEXCLAMATION, IDS_TITLE_ERROR, IDS_CANT_ADD_LIST_ITEM,
                        static_cast<int>(GetLastError()));
            // An account without a row could be neither seen nor saved.
            DeleteAccount(account);
            status = ST_FAILED;
        }
    } else if (newName) {
        status = RenameAccount(account, name);
        if (status == ST_OK) {
            // The list keeps its rows sorted only as they are inserted.
            SendMessageA(List(), LVM_DELETEITEM, RowOf(account), 0);
            InsertRow(name, account);
        }
    }
    if (status != ST_OK) {
        AccountFieldsRelease(&stored);
        return status == ST_FAILED ? status : ReportNameStatus(status);
    }
    if (newName) {
        g_accountsChanged = true;
        ListChanged();
    }
    status = AccountCopyAllFields(account, &stored);
    AccountFieldsRelease(&stored);
    if (status != ST_OK)
        return ReportNameStatus(status);
    SaveAccount(account);

    g_state.current = account;
    g_state.newAccount = false;
    LoadForm(account);
    FitColumn();
    SelectRow(RowOf(account));
    EnableWindow(GetDlgItem(page, IDC_ACC_COPY), TRUE);
    return ST_OK;
}

// Drops what the form shows and shows the current account again.
void DropChanges()
{
    g_state.newAccount = false;
    LoadForm(g_state.current);
    if (g_state.current == nullptr)
        EnableForm(false);
}

// Before the form leaves the current account: asks whether to save what it
// shows, when that differs. ST_OK to go on; ST_CANCELLED, or the refusal of
// storing, to stay.
StatusCode OfferToSave()
{
    if (!FormDiffers())
        return ST_OK;
    char name[kNameBuffer];
    if (g_state.newAccount || g_state.current == nullptr)
        GetDlgItemTextA(g_state.page, IDC_ACC_NAME, name, sizeof name);
    else
        CopyText(name, sizeof name, AccountName(g_state.current));
    switch (ShowMessage(g_state.page, MB_YESNOCANCEL | MB_ICONQUESTION, IDS_TITLE_CONFIRMATION, IDS_SAVE_ACCOUNT,
                        name)) {
    case IDYES:
        return StoreForm();
    case IDNO:
        DropChanges();
        return ST_OK;
    default:
        return ST_CANCELLED;
    }
}

void FocusName()
{
    HWND dialog = GetParent(g_state.page);
    SendMessageA(dialog != nullptr ? dialog : g_state.page, WM_NEXTDLGCTL,
                 reinterpret_cast<WPARAM>(GetDlgItem(g_state.page, IDC_ACC_NAME)), TRUE);
}

void OnNew(bool copy)
{
    if (g_state.newAccount || (copy && g_state.current == nullptr))
        return;
    if (g_state.current != nullptr && OfferToSave() != ST_OK)
        return;
    if (!g_state.enabled)
        EnableForm(true);
    g_state.newAccount = true;
    if (copy) {
        // The form keeps what it shows but the name; the working copy keeps
        // the account's fields but its download folder.
        SetDlgItemTextA(g_state.page, IDC_ACC_NAME, "");
        AccountFieldsRelease(&g_state.work);
        AccountCopyFields(&g_state.work, g_state.current);
    } else {
        LoadForm(nullptr);
    }
    FocusName();
}

void OnDelete()
{
    if (g_state.current == nullptr && !g_state.newAccount)
        return;
    char name[kNameBuffer];
    if (g_state.newAccount)
        GetDlgItemTextA(g_state.page, IDC_ACC_NAME, name, sizeof name);
    else
        CopyText(name, sizeof name, AccountName(g_state.current));
    if (ShowMessage(g_state.page, MB_YESNO | MB_ICONQUESTION, IDS_TITLE_CONFIRMATION, IDS_DELETE_ACCOUNT, name) !=
        IDYES)
        return;
    if (g_state.newAccount) {
        DropChanges();
        return;
    }
    Account* gone = g_state.current;
    const int row = RowOf(gone);
    g_state.current = nullptr;
    if (g_state.refused == gone)
        g_state.refused = nullptr;
    SendMessageA(List(), LVM_DELETEITEM, row, 0);
    DeleteAccount(gone);
    g_accountsChanged = true;
    ListChanged();
    FitColumn();
    const int rows = RowCount();
    if (rows == 0) {
        LoadForm(nullptr);
        EnableForm(false);
        return;
    }
    const int next = row < rows ? row : rows - 1;
    g_state.current = AccountAtRow(next);
    LoadForm(g_state.current);
    SelectRow(next);
}

// A row became selected: the form moves to its account, unless the user
// keeps the form (or the account's leaving was refused a moment ago).
void OnRowSelected(Account* chosen)
{
    if (g_state.selecting || chosen == nullptr || chosen == g_state.current)
        return;
    // The list shows the form's account until the form has let it go.
    SelectRow(RowOf(g_state.current));
    const DWORD now = GetTickCount() / 1000;
    if (g_state.refused != nullptr && g_state.refused == g_state.current &&
        now - g_state.refusedAt < kRefusalMemorySeconds) {
        g_state.refused = nullptr;
        return;
    }
    if (OfferToSave() != ST_OK) {
        g_state.refused = g_state.current;
        g_state.refusedAt = now;
        return;
    }
    g_state.current = chosen;
    LoadForm(chosen);
    SelectRow(RowOf(chosen));
}

void OnFilters()
{
    Account* account = g_state.current;
    if (account == nullptr || g_state.newAccount)
        return;
    if (account->FilterContext == nullptr) {
        void* context = nullptr;
        if (FilterContexts().initialize(AccountName(account), &context) != ST_OK || context == nullptr) {
            ShowMessage(g_state.page, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_FILTER_INIT_FAILED, -1);
            return;
        }
        account->FilterContext = context;
    }
    Seams().filterModify(account->FilterContext, g_state.page);
}

void OnAdvanced(bool outgoing)
{
    char server[kNameBuffer];
    GetDlgItemTextA(g_state.page, outgoing ? IDC_ACC_SEND_SERVER : IDC_ACC_CHK_SERVER, server, sizeof server);
    if (outgoing)
        EditOutgoingServer(g_state.page, &g_state.work, server);
    else
        EditIncomingServer(g_state.page, &g_state.work, server);
}

void OnBrowse(int editId, unsigned titleId, const char* extension)
{
    char title[128];
    LoadResourceText(titleId, title, sizeof title);
    PickFile(g_state.page, editId, nullptr, 0, title, extension);
}

void InitPage(HWND page)
{
    g_state = PageState{};
    g_state.page = page;
    SendDlgItemMessageA(page, IDC_ACC_NAME, EM_LIMITTEXT, kAccountNameMax, 0);
    for (unsigned id : {IDS_PASSWORD_SAVE, IDS_PASSWORD_ASK_ONCE, IDS_PASSWORD_ASK_EACH_TIME}) {
        char text[64];
        LoadResourceText(id, text, sizeof text);
        SendDlgItemMessageA(page, IDC_ACC_PASSWORD_TYPE, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    HWND list = List();
    SendMessageA(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
    LVCOLUMNA column{};
    column.mask = LVCF_WIDTH;
    column.cx = kWideColumn;
    SendMessageA(list, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&column));
    g_state.rowsThatFit = static_cast<int>(SendMessageA(list, LVM_GETCOUNTPERPAGE, 0, 0));
    g_state.selecting = true;
    for (uint32_t i = 0; i < AccountCount(); ++i) {
        Account* account = AccountAt(i);
        if (InsertRow(AccountName(account), account) < 0) {
            ShowMessage(page, MB_OK | MB_ICONEXCLAMATION, IDS_TITLE_ERROR, IDS_CANT_ADD_LIST_ITEM,
                        static_cast<int>(GetLastError()));
            break;
        }
    }
    g_state.selecting = false;
    FitColumn();
    if (!Seams().filterAvailable()) {
        ShowWindow(GetDlgItem(page, IDC_ACC_FILTERS), SW_HIDE);
        ShowWindow(GetDlgItem(page, IDC_ACC_GLOBAL_FILTERS), SW_HIDE);
    }
    g_state.current = AccountAtRow(0);
    EnableForm(g_state.current != nullptr);
    LoadForm(g_state.current);
    SelectRow(0);
}

INT_PTR CALLBACK AccountsProc(HWND page, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        InitPage(page);
        return FALSE;
    case WM_COMMAND:
        // Nothing is done once the accounts are gone (the program quits).
        if (AccountList() == nullptr)
            return FALSE;
        switch (LOWORD(wParam)) {
        case IDC_ACC_NEW:
            OnNew(false);
            return TRUE;
        case IDC_ACC_COPY:
            OnNew(true);
            return TRUE;
        case IDC_ACC_SAVE:
            if (FormDiffers())
                StoreForm();
            return TRUE;
        case IDC_ACC_DELETE:
            OnDelete();
            return TRUE;
        case IDC_ACC_USE_SCHEDULE:
            EnableIntervalControls();
            return TRUE;
        case IDC_ACC_SCHEDULE:
            EditSchedule(page, g_state.work.Schedule);
            return TRUE;
        case IDC_ACC_CHK_ADVANCED:
            OnAdvanced(false);
            return TRUE;
        case IDC_ACC_SEND_ADVANCED:
            OnAdvanced(true);
            return TRUE;
        case IDC_ACC_FILTERS:
            OnFilters();
            return TRUE;
        case IDC_ACC_GLOBAL_FILTERS:
            OpenGlobalFilters(page);
            return TRUE;
        case IDC_ACC_MAIL_CLIENT_BROWSE:
            OnBrowse(IDC_ACC_MAIL_CLIENT, IDS_MAIL_CLIENT_TITLE, "exe");
            return TRUE;
        case IDC_ACC_SOUND_BROWSE:
            OnBrowse(IDC_ACC_SOUND, IDS_NEW_MAIL_SOUND_TITLE, "wav");
            return TRUE;
        default:
            break;
        }
        break;
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom != IDC_ACC_LIST || AccountList() == nullptr)
            break;
        if (header->code == LVN_ITEMCHANGED) {
            const NMLISTVIEW* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            if ((change->uChanged & LVIF_STATE) != 0 && (change->uNewState & LVIS_SELECTED) != 0 &&
                (change->uOldState & LVIS_SELECTED) == 0)
                OnRowSelected(AccountAtRow(change->iItem));
        } else if (header->code == LVN_KEYDOWN) {
            const NMLVKEYDOWN* key = reinterpret_cast<const NMLVKEYDOWN*>(lParam);
            if (key->wVKey == VK_DELETE && g_state.current != nullptr)
                OnDelete();
        }
        return FALSE;
    }
    case WM_DESTROY:
        AccountFieldsRelease(&g_state.work);
        g_state = PageState{};
        return FALSE;
    default:
        break;
    }
    return FALSE;
}

}  // namespace

HWND CreateAccountsPage(HWND frame)
{
    return CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_ACCOUNTS_PAGE), frame, AccountsProc, 0);
}

StatusCode LeaveAccountsPage(HWND, int command)
{
    if (command != kLeaveOk || g_state.page == nullptr || AccountList() == nullptr)
        return ST_OK;
    const StatusCode status = OfferToSave();
    // After "No memory." or a row that could not be added the dialog closes.
    if (status == ST_OK || status == ST_NO_MEMORY || status == ST_FAILED)
        return status;
    return ST_BAD_ARGUMENT;
}

bool AccountsChanged()
{
    return g_accountsChanged;
}

void ResetAccountsChanged()
{
    g_accountsChanged = false;
}
