// result_window.cpp: the result window: opening and closing it with its
// stored layout, the account tree, the message list (filling, sorting,
// marking), its commands, and the splitter between tree and list.
//
// List rows and tree items carry pointers to the entries and accounts they
// show. Entries stay valid until the window handles UM_ACCOUNTUPDATED (it
// refills at once) or UM_REBUILDTREE; across the engine's modal waits the
// window looks its account and entry up again by name and id.
#include "app/ui/result_window.h"

#include "app/check/check_engine.h"
#include "app/check/check_scheduler.h"
#include "app/mime/mime_message.h"
#include "app/resources/resource_ids.h"
#include "app/settings/account_list.h"
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"
#include "app/ui/about_box.h"
#include "app/ui/menu_loop.h"
#include "app/ui/message_font.h"
#include "app/ui/message_rows.h"
#include "app/ui/new_mail_actions.h"
#include "app/ui/open_message.h"
#include "app/ui/profiles_dialog.h"
#include "app/ui/program_help.h"
#include "app/ui/progress_window.h"
#include "app/ui/result_rules.h"
#include "app/ui/saved_messages.h"
#include "app/ui/window_seams.h"
#include "common/event_trace.h"
#include "common/fixed_text.h"
#include "common/message_box.h"
#include "common/resource_text.h"
#include "common/window_front.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {

// A tree selection posted after a rebuild: wParam 0 the root, 1 the account
// in lParam.
constexpr UINT UM_SELECTPOSTED = WM_APP + 1;
// The marker of a 1502 that Enter or a double click on the tree sent.
constexpr LPARAM kFromTree = 1;

// This is both the minimum and the maximum passed to SetProcessWorkingSetSize once the window has
// closed, trimming the process to 100 KB.
constexpr SIZE_T kWorkingSetBytes = 102400;
// This is the line count shown in the "Open First" menu text when SETTING_N_LINES_DWN_LOAD is not
// stored.
constexpr uint32_t kDefaultLines = 10;
// Example: with a 4-pixel splitter and the tree's left edge at 6, the splitter's centre cannot go
// left of 26 while it is dragged.
constexpr int kSplitterLimit = 5;  // splitter widths kept from the window's sides

// These three tables are indexed by ResultColumn, so their order must match that enum's order:
// From, To, Subject, Size, Date.
constexpr int kColumnTexts[COLUMN_COUNT] = {IDS_COLUMN_FROM, IDS_COLUMN_TO, IDS_COLUMN_SUBJECT, IDS_COLUMN_SIZE,
                                            IDS_COLUMN_DATE};
// AddColumns reads these width settings when the window opens, and StoreLayout writes them back
// when it is closed with its layout kept.
constexpr int kColumnWidthSettings[COLUMN_COUNT] = {SETTING_MSG_DLG_FROM_WIDTH, SETTING_MSG_DLG_TO_WIDTH,
                                                    SETTING_MSG_DLG_SUBJ_WIDTH, SETTING_MSG_DLG_SIZE_WIDTH,
                                                    SETTING_MSG_DLG_DATE_WIDTH};
// These are column widths in pixels, used for any column whose width setting is not stored.
constexpr int kColumnDefaultWidths[COLUMN_COUNT] = {129, 125, 129, 44, 44};

// Where the panes, the splitter, the status texts and the buttons stand,
// measured from the template when the window opens (client pixels).
struct Geometry {
    // splitLeft is the tree's right edge and splitRight is the list's left edge; the gap between
    // them is the splitter. MoveSplitter keeps splitWidth constant.
    int splitLeft, splitRight, splitWidth;
    int paneTop, paneBottom;
    int treeLeft, listRight;
    // OnSize gives the panes the client height less this margin. Example: a client 400 high with
    // the tree from 40 to 360 gives a margin of 80.
    int verticalMargin;  // client height less the panes' height
    int buttonOffset;    // client bottom less the buttons' top
    int statusOffset;    // client bottom less the status texts' top
    // This stays 0 until MeasureGeometry runs, and WM_GETMINMAXINFO leaves the window's minimum
    // alone while it is 0.
    int minWidth;        // client width the window keeps at least
};

// There is a single instance, g. WM_DESTROY resets it, so g.window is non-null only while the
// window exists, and ShowResultWindow relies on that to detect an open window.
struct ResultWindowState {
    HWND window = nullptr;
    HWND tree = nullptr;
    HWND list = nullptr;
    // RefreshAccount refills the list and ReturnError changes a row picture only when their
    // account equals this pointer.
    Account* listAccount = nullptr;  // the account the list shows
    Geometry geometry{};
    // captured is set while the window holds the mouse capture because the cursor entered the
    // splitter gap. dragging is set when the left button goes down during that capture.
    bool captured = false;
    bool dragging = false;
    // This flag stops a second tree context menu from opening while one is already being tracked.
    bool treeMenuOpen = false;
    // While this is set, TVN_SELCHANGED does not refill the list during the deletions and
    // insertions of RebuildTree.
    bool rebuilding = false;
};

ResultWindowState g;
// Kept in memory between openings within a run.
uint32_t g_sortWord = COLUMN_DATE;
// This is the progress mark in the menu. It is cleared when the user leaves the modal progress
// window with "&Hide", after which ProgressStep stops showing it.
bool g_progressChecked = true;

// --- small helpers -----------------------------------------------------------

intptr_t SettingOr(int number, intptr_t fallback)
{
    // This returns the stored value, or fallback when the setting is not stored.
    intptr_t value = 0;
    return GetSetting(number, &value) == ST_OK ? value : fallback;
}

const char* SettingText(int number)
{
    intptr_t value = 0;
    // A text setting's value is a pointer to its text. The result is null when the setting is not
    // stored.
    return GetSetting(number, &value) == ST_OK ? reinterpret_cast<const char*>(value) : nullptr;
}

bool HasText(const char* text)
{
    return text != nullptr && text[0] != '\0';
}

RECT ChildRect(int id)
{
    // The control's screen rectangle is mapped as a pair of points into this window's client
    // coordinates, the frame the Geometry fields use.
    RECT rect{};
    GetWindowRect(GetDlgItem(g.window, id), &rect);
    MapWindowPoints(nullptr, g.window, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

void MoveChild(int id, int x, int y, int width, int height)
{
    // The z-order and activation are left unchanged; only the position and size are set.
    SetWindowPos(GetDlgItem(g.window, id), nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ShowError(unsigned textId)
{
    ShowMessage(g.window, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, textId);
}

// --- the tree -----------------------------------------------------------------

Account* ItemAccount(HTREEITEM item)
{
    // The result is null for no item or for a failed lookup. The root is inserted with 0 where
    // accounts pass their pointer, so it also reads as null, which CheckSelected and TreeMenu
    // treat as the root.
    TVITEMA data{};
    data.mask = TVIF_PARAM;
    data.hItem = item;
    if (item == nullptr || !TreeView_GetItem(g.tree, &data))
        return nullptr;
    return reinterpret_cast<Account*>(data.lParam);
}

Account* SelectedAccount()
{
    return ItemAccount(TreeView_GetSelection(g.tree));
}

HTREEITEM AccountItem(const Account* account)
{
    HTREEITEM root = TreeView_GetRoot(g.tree);
    // Only the root's direct children are searched, one by one, so an account without an item
    // yields null.
    for (HTREEITEM item = TreeView_GetChild(g.tree, root); item != nullptr; item = TreeView_GetNextSibling(g.tree, item)) {
        if (ItemAccount(item) == account)
            return item;
    }
    return nullptr;
}

void AccountItemText(const Account* account, char* text, size_t capacity)
{
    char name[300];
    const char* listed = AccountName(account);
    // An account without a listed name shows the resource's no-name text.
    if (HasText(listed))
        CopyText(name, sizeof name, listed);
    else
        LoadResourceText(IDS_RESULT_NO_NAME, name, sizeof name);
    const uint32_t count = MailboxCount(account->Mailbox);
    // An empty mailbox shows the bare name. Otherwise the count format receives the name and the
    // entry count.
    if (count == 0) {
        CopyText(text, capacity, name);
        return;
    }
    char format[32];
    LoadResourceText(IDS_RESULT_ITEM_COUNT, format, sizeof format);
    snprintf(text, capacity, format, name, static_cast<int>(count));
}

void RootText(char* text, size_t capacity)
{
    // Without an active profile the root shows its plain text; with one it shows the profile
    // label, a separator and the profile's name.
    if (!IsProfileActive()) {
        LoadResourceText(IDS_RESULT_ROOT, text, static_cast<int>(capacity));
        return;
    }
    char profile[64], separator[8];
    LoadResourceText(IDS_RESULT_PROFILE, profile, sizeof profile);
    LoadResourceText(IDS_RESULT_PROFILE_SEPARATOR, separator, sizeof separator);
    snprintf(text, capacity, "%s%s%s", profile, separator, ActiveProfileName());
}

// This is declared ahead because RebuildTree and RefreshAccount refill the list before FillList is
// defined.
void FillList(Account* account);

// The whole tree anew: the root, then the accounts in the order of their
// texts; the account selected before (or the first with new mail, or with old
// mail) is selected again once the root's selection has passed.
void RebuildTree()
{
    // The old selection is read before the items are deleted. An empty tree has no selection to
    // read.
    Account* remembered = TreeView_GetCount(g.tree) > 0 ? SelectedAccount() : nullptr;
    g.rebuilding = true;
    TreeView_DeleteAllItems(g.tree);
    char text[300];
    RootText(text, sizeof text);
    HTREEITEM root = InsertTreeItem(g.tree, TVI_ROOT, TVI_LAST, text, IMAGE_MAILBOX, 0, true);
    Account* newMail = nullptr;
    Account* oldMail = nullptr;
    bool rememberedThere = false;
    const uint32_t count = AccountCount();
    for (uint32_t i = 0; i < count; ++i) {
        Account* account = AccountAt(i);
        AccountItemText(account, text, sizeof text);
        // TVI_SORT orders the items by their text, so the tree's order can differ from the account
        // list's order, which newMail and oldMail follow.
        InsertTreeItem(g.tree, root, TVI_SORT, text, AccountImage(account), reinterpret_cast<LPARAM>(account), false);
        // The remembered pointer is reused only if the rebuilt account list still contains it.
        rememberedThere = rememberedThere || account == remembered;
        const MailboxCounterSet* counters = MailboxCounters(account->Mailbox);
        // newMail and oldMail each keep the first such account in AccountAt order.
        if (counters != nullptr && newMail == nullptr && (counters->NewCount != 0 || counters->UnreadCount != 0))
            newMail = account;
        if (counters != nullptr && oldMail == nullptr && counters->OldCount != 0)
            oldMail = account;
    }
    TreeView_Expand(g.tree, root, TVE_EXPAND);
    g.rebuilding = false;
    // Both selections are posted, so they arrive in order after this returns. The root's selection
    // has no old item, so OnNotify skips it; the account's selection then has the root as its old
    // item and fills the list.
    PostMessageA(g.window, UM_SELECTPOSTED, 0, 0);
    Account* select = rememberedThere ? remembered : newMail != nullptr ? newMail : oldMail;
    if (select != nullptr)
        PostMessageA(g.window, UM_SELECTPOSTED, 1, reinterpret_cast<LPARAM>(select));
    else
        FillList(nullptr);
}

void OnSelectPosted(WPARAM which, LPARAM account)
{
    // The account is found again by its pointer. If its item is gone by the time the message
    // arrives, nothing is selected.
    HTREEITEM item = which == 0 ? TreeView_GetRoot(g.tree) : AccountItem(reinterpret_cast<Account*>(account));
    if (item != nullptr)
        TreeView_SelectItem(g.tree, item);
}

// An account's item anew (null: the selected item's account), and the list
// when it shows that account.
void RefreshAccount(Account* account)
{
    // With no account given, the selected one is used. An account that has no tree item, or no
    // selection at all, changes nothing.
    if (account == nullptr)
        account = SelectedAccount();
    HTREEITEM item = account != nullptr ? AccountItem(account) : nullptr;
    if (item == nullptr)
        return;
    char text[300];
    AccountItemText(account, text, sizeof text);
    TVITEMA data{};
    data.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    data.hItem = item;
    data.pszText = text;
    data.iImage = data.iSelectedImage = AccountImage(account);
    SendMessageA(g.tree, TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&data));
    // Only a list that currently shows this account is refilled, so other accounts' updates leave
    // the list and its selection alone.
    if (account == g.listAccount)
        FillList(account);
}

// --- the list -----------------------------------------------------------------

MessageEntry* ListEntry(int row)
{
    return RowEntry(g.list, row);
}

int FirstSelectedRow()
{
    // Searching from -1 returns the first selected row, or -1 when no row is selected; ListEntry
    // then gives null for -1.
    return ListView_GetNextItem(g.list, -1, LVNI_SELECTED);
}

MessageEntry* FirstSelectedEntry()
{
    return ListEntry(FirstSelectedRow());
}

int EntryRow(const MessageEntry* entry)
{
    LVFINDINFOA find{};
    find.flags = LVFI_PARAM;
    find.lParam = reinterpret_cast<LPARAM>(entry);
    // The row whose lParam holds this entry is returned, or -1 when the entry is not listed.
    return static_cast<int>(SendMessageA(g.list, LVM_FINDITEMA, -1, reinterpret_cast<LPARAM>(&find)));
}

void SetRowImage(int row, int image)
{
    LVITEMA item{};
    item.mask = LVIF_IMAGE;
    item.iItem = row;
    item.iImage = image;
    SendMessageA(g.list, LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(&item));
}

// Selects and focuses a row of a list that has no selection yet.
void SelectRow(int row)
{
    // Both the selected and focused states are set, so keyboard moves such as the Delete key's
    // VK_DOWN continue from this row.
    ListView_SetItemState(g.list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ListView_EnsureVisible(g.list, row, FALSE);
}

void SetColumnHeader(int column, bool mark)
{
    char base[32], text[40];
    LoadResourceText(kColumnTexts[column], base, sizeof base);
    // The mark's direction always follows the current g_sortWord, so the new sort word must be set
    // before this is called.
    SortHeaderText(base, mark, (g_sortWord & kSortDescending) != 0, text, sizeof text);
    LVCOLUMNA data{};
    data.mask = LVCF_TEXT;
    data.pszText = text;
    SendMessageA(g.list, LVM_SETCOLUMNA, column, reinterpret_cast<LPARAM>(&data));
}

int CALLBACK CompareRows(LPARAM a, LPARAM b, LPARAM sortWord)
{
    // The rows' lParams are entry pointers, and the third argument carries the sort word that
    // SortRows passed in.
    return CompareEntries(reinterpret_cast<const MessageEntry*>(a), reinterpret_cast<const MessageEntry*>(b),
                          static_cast<uint32_t>(sortWord));
}

void SortRows()
{
    ListView_SortItems(g.list, CompareRows, static_cast<LPARAM>(g_sortWord));
}

void AppendTime(const char* format, const DateTime& time, char* line, size_t capacity)
{
    // The existing text is copied out first, because snprintf writes into line while also reading
    // it as the format's first argument. The format takes that text plus the hour, minute and
    // second.
    char before[256];
    CopyText(before, sizeof before, line);
    snprintf(line, capacity, format, before, time.hour, time.minute, time.second);
}

// "Checked at hh:mm:ss. Next check: hh:mm:ss", or N/A and "pending...".
void StatusLine(const Account* account, char* line, size_t capacity)
{
    char text[64], format[64];
    LoadResourceText(IDS_RESULT_CHECKED_AT, line, static_cast<int>(capacity));
    // A restored or never-checked result has no real check time, so N/A is shown in its place.
    if (account->CheckResult == RESULT_RESTORED || account->CheckResult == RESULT_NONE) {
        LoadResourceText(IDS_RESULT_NOT_AVAILABLE, text, sizeof text);
        strncat(line, text, capacity - strlen(line) - 1);
        LoadResourceText(IDS_RESULT_PERIOD, text, sizeof text);
        strncat(line, text, capacity - strlen(line) - 1);
    } else {
        LoadResourceText(IDS_RESULT_TIME_PERIOD, format, sizeof format);
        AppendTime(format, account->LastCheck, line, capacity);
    }
    LoadResourceText(IDS_RESULT_NEXT_CHECK, text, sizeof text);
    strncat(line, text, capacity - strlen(line) - 1);
    ClockTime next{};
    // Queued accounts show pending, and excluded accounts or a disabled program show N/A.
    // Otherwise the time is shown only when NextCheckTime supplies one; else the line ends after
    // the "Next check" text.
    if (account->SchedState == SCHED_QUEUED) {
        LoadResourceText(IDS_RESULT_PENDING, text, sizeof text);
        strncat(line, text, capacity - strlen(line) - 1);
    } else if (!account->CheckIt || SettingOr(SETTING_ENABLED, 1) == 0) {
        LoadResourceText(IDS_RESULT_NOT_AVAILABLE, text, sizeof text);
        strncat(line, text, capacity - strlen(line) - 1);
    } else if (NextCheckTime(account, &next)) {
        LoadResourceText(IDS_RESULT_TIME, format, sizeof format);
        DateTime time{};
        time.hour = static_cast<uint16_t>(next.hour);
        time.minute = static_cast<uint16_t>(next.minute);
        time.second = static_cast<uint16_t>(next.second);
        AppendTime(format, time, line, capacity);
    }
}

void SetCaption(const char* accountName)
{
    char title[64], colon[8], format[32], caption[400];
    LoadResourceText(IDS_RESULT_CAPTION, title, sizeof title);
    LoadResourceText(IDS_RESULT_CAPTION_COLON, colon, sizeof colon);
    LoadResourceText(IDS_RESULT_CAPTION_FORMAT, format, sizeof format);
    // The colon separator appears only when there is an account name, so the caption without an
    // account is the bare title.
    snprintf(caption, sizeof caption, format, title, accountName != nullptr ? colon : "",
             accountName != nullptr ? accountName : "");
    SetWindowTextA(g.window, caption);
}

// The list anew for the account (or none), keeping the selected entry
// selected when it is still listed.
void FillList(Account* account)
{
    const char* name = account != nullptr ? AccountName(account) : nullptr;
    SetCaption(name);
    // The mail client button is enabled when a program-wide reader or the account's own client is
    // set.
    EnableWindow(GetDlgItem(g.window, IDC_RESULT_MAIL_CLIENT),
                 HasText(SettingText(SETTING_MAIL_READER)) || (account != nullptr && HasText(account->MailClnt)));
    // The selected entry is read before the rows are deleted so it can be selected again after the
    // refill.
    MessageEntry* remembered = FirstSelectedEntry();
    // Redrawing is switched off during the refill. Every return path below switches it back on.
    SendMessageA(g.list, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(g.list);
    // This is set before the early return below, so an empty list records a null or unnamed
    // account as the one shown.
    g.listAccount = account;
    if (account == nullptr || !HasText(name)) {
        for (int id : {IDC_RESULT_STATUS, IDC_RESULT_CHECK_LINE, IDC_RESULT_SIZE})
            SetDlgItemTextA(g.window, id, "");
        EnableWindow(GetDlgItem(g.window, IDC_RESULT_CHECK), FALSE);
        SendMessageA(g.list, WM_SETREDRAW, TRUE, 0);
        return;
    }
    EnableWindow(GetDlgItem(g.window, IDC_RESULT_CHECK), TRUE);
    HCURSOR cursor = SetCursor(LoadCursor(nullptr, IDC_WAIT));
    SetDlgItemTextA(g.window, IDC_RESULT_STATUS, account->StatusText);
    char line[300];
    StatusLine(account, line, sizeof line);
    SetDlgItemTextA(g.window, IDC_RESULT_CHECK_LINE, line);
    if (account->Mailbox != nullptr) {
        char size[32], format[32];
        LoadResourceText(IDS_COLUMN_SIZE, size, sizeof size);
        LoadResourceText(IDS_RESULT_SIZE, format, sizeof format);
        // The total is shown in KB as a fraction, so 2048 bytes passes 2.0 to the format.
        snprintf(line, sizeof line, format, size, account->Mailbox->counters.TotalSize / 1024.0);
    } else {
        line[0] = '\0';
    }
    SetDlgItemTextA(g.window, IDC_RESULT_SIZE, line);

    // Each row goes in at the top, and the rows are then in the order of the
    // sort column: the entries are put in that order first (ties as inserting
    // at the top leaves them) and inserted from the last, which gives the list
    // a sorted list without sorting it again.
    const uint32_t count = MailboxCount(account->Mailbox);
    std::vector<MessageEntry*> entries;
    entries.reserve(count);
    // Entries are collected from the last index to the first. Example: sorted to [e1, e2, e3],
    // they are inserted as e3, then e2, then e1, each at row 0, which leaves e1 on top.
    for (uint32_t i = count; i-- > 0;)
        entries.push_back(MailboxEntryAt(account->Mailbox, i));
    const uint32_t sortWord = g_sortWord;
    std::stable_sort(entries.begin(), entries.end(), [sortWord](const MessageEntry* a, const MessageEntry* b) {
        return CompareEntries(a, b, sortWord) < 0;
    });
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        MessageEntry* entry = *it;
        LVITEMA item{};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = 0;
        item.pszText = entry->From;
        item.iImage = EntryImage(entry->State);
        item.lParam = reinterpret_cast<LPARAM>(entry);
        const int row = static_cast<int>(SendMessageA(g.list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
        // The list is allowed to draw while the error box is up, and the remaining entries are
        // dropped. Redrawing is turned on again after the loop.
        if (row < 0) {
            SendMessageA(g.list, WM_SETREDRAW, TRUE, 0);
            ShowMessage(g.window, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_CANT_ADD_LIST_ITEM,
                        static_cast<int>(GetLastError()));
            SendMessageA(g.list, WM_SETREDRAW, FALSE, 0);
            break;
        }
        ListView_SetItemText(g.list, row, COLUMN_TO, entry->To);
        ListView_SetItemText(g.list, row, COLUMN_SUBJECT, entry->Subject);
        ListView_SetItemText(g.list, row, COLUMN_SIZE, entry->SizeText);
        char date[128];
        RowDateText(entry->Date, date, sizeof date);
        ListView_SetItemText(g.list, row, COLUMN_DATE, date);
    }
    SetColumnHeader(static_cast<int>(g_sortWord & kSortColumnMask), true);
    // An entry that is no longer listed gives -1, and a non-empty list then selects its first row
    // instead.
    const int row = remembered != nullptr ? EntryRow(remembered) : -1;
    if (ListView_GetItemCount(g.list) > 0)
        SelectRow(row >= 0 ? row : 0);
    SendMessageA(g.list, WM_SETREDRAW, TRUE, 0);
    SetCursor(cursor);
}

void OnColumnClick(int column)
{
    if (column < 0 || column >= COLUMN_COUNT)
        return;
    // A sort word loaded from the settings may name a column outside the five, so the old header
    // is unmarked only when it is in range.
    const int old = static_cast<int>(g_sortWord & kSortColumnMask);
    g_sortWord = SortWordAfterClick(g_sortWord, column);
    if (old >= 0 && old < COLUMN_COUNT)
        SetColumnHeader(old, false);
    SetColumnHeader(column, true);
    // Unlike FillList, a click re-sorts the existing rows in place through CompareRows.
    SortRows();
}

// Marks the selected rows for deletion, or takes the mark off again. A Delete
// key with one row selected moves the selection down; the command does not.
void MarkSelected(bool fromCommand)
{
    int selected = 0;
    for (int row = FirstSelectedRow(); row >= 0; row = ListView_GetNextItem(g.list, row, LVNI_SELECTED)) {
        MessageEntry* entry = ListEntry(row);
        if (entry == nullptr)
            continue;
        // Unmarking always leaves MSG_READ, so a new message that is marked and then unmarked
        // shows as read.
        entry->State = entry->State == MSG_DELETE ? MSG_READ : MSG_DELETE;
        SetRowImage(row, EntryImage(entry->State));
        ++selected;
    }
    // The posted VK_DOWN reaches the list after this returns and moves the focus and selection to
    // the next row.
    if (selected == 1 && !fromCommand)
        PostMessageA(g.list, WM_KEYDOWN, VK_DOWN, 0);
}

// --- layout and splitter --------------------------------------------------------

void MeasureGeometry()
{
    // This must run before the stored window size is applied. OnSize returns at once until
    // splitWidth has been measured here.
    RECT client;
    GetClientRect(g.window, &client);
    const RECT tree = ChildRect(IDC_RESULT_TREE);
    const RECT list = ChildRect(IDC_RESULT_LIST);
    Geometry& s = g.geometry;
    s.splitLeft = tree.right;
    s.splitRight = list.left;
    s.splitWidth = s.splitRight - s.splitLeft;
    s.paneTop = tree.top;
    s.paneBottom = tree.bottom;
    s.treeLeft = tree.left;
    s.listRight = list.right;
    s.verticalMargin = client.bottom - tree.bottom + tree.top;
    s.buttonOffset = client.bottom - ChildRect(IDC_RESULT_MAIL_CLIENT).top;
    s.statusOffset = client.bottom - ChildRect(IDC_RESULT_STATUS).top;
    // The minimum width is the status line's right edge, plus the span from the mail client button
    // to the client's right side, plus 10.
    s.minWidth = ChildRect(IDC_RESULT_CHECK_LINE).right + (client.right - ChildRect(IDC_RESULT_MAIL_CLIENT).left) + 10;
}

void PlacePanes()
{
    const Geometry& s = g.geometry;
    const int height = s.paneBottom - s.paneTop;
    // Both panes get the same top and height; only their horizontal extents come from the splitter
    // fields.
    MoveChild(IDC_RESULT_TREE, s.treeLeft, s.paneTop, s.splitLeft - s.treeLeft, height);
    MoveChild(IDC_RESULT_LIST, s.splitRight, s.paneTop, s.listRight - s.splitRight, height);
}

void MoveSplitter(int x)
{
    Geometry& s = g.geometry;
    // x is the splitter's centre. Example: a width of 4 and x of 200 give a left edge of 198 and a
    // right edge of 202. No limits are applied here.
    s.splitLeft = x - s.splitWidth / 2;
    s.splitRight = s.splitLeft + s.splitWidth;
    PlacePanes();
}

void OnSize(int width, int height)
{
    // WM_SIZE that arrives before MeasureGeometry has run leaves the controls alone.
    if (g.geometry.splitWidth <= 0)
        return;
    Geometry& s = g.geometry;
    const int statusTop = height - s.statusOffset;
    for (int id : {IDC_RESULT_STATUS, IDC_RESULT_SIZE}) {
        const RECT r = ChildRect(id);
        MoveChild(id, r.left, statusTop, r.right - r.left, r.bottom - r.top);
    }
    const RECT line = ChildRect(IDC_RESULT_CHECK_LINE);
    // The check line is kept 3 pixels above the status texts, and each keeps its own height.
    MoveChild(IDC_RESULT_CHECK_LINE, line.left, statusTop - (line.bottom - line.top + 3), line.right - line.left,
              line.bottom - line.top);
    s.paneBottom = s.paneTop + (height - s.verticalMargin);
    s.listRight = width - 4;
    PlacePanes();
    int right = s.listRight;
    // The buttons are placed from the right edge leftwards, each 4 pixels from the next, keeping
    // their widths.
    for (int id : {IDC_RESULT_CLOSE, IDC_RESULT_CHECK, IDC_RESULT_MAIL_CLIENT}) {
        const RECT r = ChildRect(id);
        const int buttonWidth = r.right - r.left;
        MoveChild(id, right - buttonWidth, height - s.buttonOffset, buttonWidth, r.bottom - r.top);
        right -= buttonWidth + 4;
    }
    InvalidateRect(g.window, nullptr, TRUE);
}

bool InGap(int x, int y)
{
    const Geometry& s = g.geometry;
    // One pixel on each side of the gap is excluded, so only the interior of the gap takes the
    // splitter cursor.
    return x > s.splitLeft + 1 && x < s.splitRight - 1 && y >= s.paneTop && y <= s.paneBottom;
}

void OnMouseMove(int x, int y, WPARAM keys)
{
    const Geometry& s = g.geometry;
    if (!g.dragging && InGap(x, y)) {
        SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        // The capture keeps mouse moves coming to this window after the cursor leaves the gap over
        // a pane, so the cursor and the capture are released below.
        if (!g.captured) {
            SetCapture(g.window);
            g.captured = true;
        }
        return;
    }
    if (!g.captured)
        return;
    if ((keys & MK_LBUTTON) != 0 && g.dragging) {
        const int low = s.treeLeft + kSplitterLimit * s.splitWidth;
        const int high = s.listRight - kSplitterLimit * s.splitWidth;
        // Outside the limits the cursor is put back to the nearest limit, and the splitter stays
        // where it is until a move inside the limits arrives.
        if (x < low || x > high) {
            POINT back{x < low ? low : high, y};
            ClientToScreen(g.window, &back);
            SetCursorPos(back.x, back.y);
            return;
        }
        MoveSplitter(x);
        return;
    }
    // This is reached when the cursor has left the gap without a drag in progress, or when the
    // button is no longer down.
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    ReleaseCapture();
    g.captured = false;
}

// --- opening and closing ------------------------------------------------------------

void AddColumns()
{
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        char text[32];
        LoadResourceText(kColumnTexts[column], text, sizeof text);
        LVCOLUMNA data{};
        data.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
        // The size column is right-aligned so its numbers line up.
        data.fmt = column == COLUMN_SIZE ? LVCFMT_RIGHT : LVCFMT_LEFT;
        data.cx = static_cast<int>(SettingOr(kColumnWidthSettings[column], kColumnDefaultWidths[column]));
        data.pszText = text;
        SendMessageA(g.list, LVM_INSERTCOLUMNA, column, reinterpret_cast<LPARAM>(&data));
    }
}

// "Open Firs&t" becomes "Open &First N Lines".
void RetitleOpenFirst(HMENU menu)
{
    char format[64], text[80];
    LoadResourceText(IDS_RESULT_OPEN_FIRST, format, sizeof format);
    // The format receives the stored line count, or 10 when it is not stored.
    snprintf(text, sizeof text, format, static_cast<int>(SettingOr(SETTING_N_LINES_DWN_LOAD, kDefaultLines)));
    ModifyMenuA(menu, IDM_RESULT_OPEN_FIRST, MF_BYCOMMAND | MF_STRING, IDM_RESULT_OPEN_FIRST, text);
}

void SetProgressMark()
{
    CheckMenuItem(GetMenu(g.window), IDM_RESULT_PROGRESS,
                  MF_BYCOMMAND | (g_progressChecked ? MF_CHECKED : MF_UNCHECKED));
}

void OnInitDialog(HWND window)
{
    g.window = window;
    g.tree = GetDlgItem(window, IDC_RESULT_TREE);
    g.list = GetDlgItem(window, IDC_RESULT_LIST);
    SetResultWindow(window);
    if (HFONT font = MessageFont())
        SendMessageA(g.list, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    TreeView_SetImageList(g.tree, ResultImages(), TVSIL_NORMAL);
    ListView_SetImageList(g.list, ResultImages(), LVSIL_SMALL);
    AddColumns();
    // LVS_EX_TWOCLICKACTIVATE makes a second click on a selected row activate it.
    ListView_SetExtendedListViewStyle(g.list, LVS_EX_FULLROWSELECT | LVS_EX_TWOCLICKACTIVATE | LVS_EX_INFOTIP);
    // The tree is built before the geometry is measured. Its posted selections arrive after
    // WM_INITDIALOG, so the list is filled with the sort word set below.
    RebuildTree();
    MeasureGeometry();
    intptr_t x, y, width, height;
    // The stored placement is applied only when all four values are stored; applying it sends
    // WM_SIZE to the already measured layout.
    if (GetSetting(SETTING_MSG_DLG_X, &x) == ST_OK && GetSetting(SETTING_MSG_DLG_Y, &y) == ST_OK &&
        GetSetting(SETTING_MSG_DLG_WIDTH, &width) == ST_OK && GetSetting(SETTING_MSG_DLG_HEIGHT, &height) == ST_OK)
        SetWindowPos(window, nullptr, static_cast<int>(x), static_cast<int>(y), static_cast<int>(width),
                     static_cast<int>(height), SWP_NOZORDER);
    intptr_t slider = 0;
    // The splitter is restored after the window size, because OnSize resets the list's right edge.
    if (GetSetting(SETTING_MSG_DLG_SLIDER_POS, &slider) == ST_OK)
        MoveSplitter(static_cast<int>(slider));
    intptr_t sort = 0;
    if (GetSetting(SETTING_MSG_DLG_SORT, &sort) == ST_OK)
        g_sortWord = static_cast<uint32_t>(sort);
    else
        g_sortWord = (g_sortWord & kSortDescending) | COLUMN_DATE;
    SetProgressMark();
    RetitleOpenFirst(GetMenu(window));
    BringToFront(window, IDI_TRAY_IDLE);
    TraceEvent("result window opened");
}

void StoreLayout()
{
    const Geometry& s = g.geometry;
    SetSetting(SETTING_MSG_DLG_SLIDER_POS, s.splitLeft + s.splitWidth / 2);
    for (int column = 0; column < COLUMN_COUNT; ++column)
        SetSetting(kColumnWidthSettings[column], ListView_GetColumnWidth(g.list, column));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    // rcNormalPosition gives the restored rectangle, so a maximized window stores its normal size.
    if (GetWindowPlacement(g.window, &placement)) {
        const RECT& r = placement.rcNormalPosition;
        SetSetting(SETTING_MSG_DLG_X, r.left);
        SetSetting(SETTING_MSG_DLG_Y, r.top);
        SetSetting(SETTING_MSG_DLG_WIDTH, r.right - r.left);
        SetSetting(SETTING_MSG_DLG_HEIGHT, r.bottom - r.top);
    }
    // The sort word is stored through int32_t, so the descending bit becomes a negative value.
    // OnInitDialog's cast back to uint32_t restores the same bits.
    SetSetting(SETTING_MSG_DLG_SORT, static_cast<intptr_t>(static_cast<int32_t>(g_sortWord)));
}

void CloseWindow(bool storeLayout)
{
    // Refusing the pending-deletion question keeps the window open. Escape closes it without
    // storing the layout and returns IDCANCEL.
    if (!ConfirmPendingDeletions(nullptr, g.window))
        return;
    if (storeLayout)
        StoreLayout();
    EndDialog(g.window, storeLayout ? IDC_RESULT_CLOSE : IDCANCEL);
}

// --- commands -------------------------------------------------------------------------

// The progress window over this one while a check runs, unless the user hid it.
void ProgressStep()
{
    // The progress window runs modally over this one. A return of 1 means the user hid it, so the
    // mark is cleared and later checks do not show it.
    if (CheckRunning() && g_progressChecked && ShowProgress(g.window, true) == 1) {
        g_progressChecked = false;
        SetProgressMark();
    }
}

void OpenProfiles()
{
    // Both busy bits are passed, so an open Settings or Profiles dialog is brought forward instead
    // of opening another.
    Seams().openProfilesDialog(g.window, PROFILES_BUSY_SETTINGS | PROFILES_BUSY_PROFILES);
}

void CheckSelected(LPARAM marker)
{
    HTREEITEM item = TreeView_GetSelection(g.tree);
    if (item == nullptr)
        return;
    Account* account = ItemAccount(item);
    if (account == nullptr) {
        // On the root, only Enter or a double click in the tree opens the Profiles dialog. The
        // button does nothing there; FillList disables it when no account is listed.
        if (marker == kFromTree) {
            TreeView_Expand(g.tree, item, TVE_EXPAND);
            OpenProfiles();
        }
        return;
    }
    if (!ConfirmPendingDeletions(account, g.window))
        return;
    const int32_t index = AccountIndex(account);
    if (index < 0)
        ShowError(IDS_CANT_GET_ACCOUNT);
    else
        QueueAccount(kAccountTimerBase + static_cast<UINT_PTR>(index), CHECK_BY_USER);
    // The list is refilled so the check line shows the account as pending.
    FillList(account);
    ProgressStep();
}

void CheckMany(bool includedOnly)
{
    if (!ConfirmPendingDeletions(nullptr, g.window))
        return;
    // The account timers are stopped before Reschedule queues the accounts.
    StopAccountTimers();
    if (includedOnly) {
        // MarkSkippedAccounts can change the accounts' state, so each tree item is redrawn before
        // queueing.
        MarkSkippedAccounts();
        for (uint32_t i = 0; i < AccountCount(); ++i)
            RefreshAccount(AccountAt(i));
    }
    Reschedule(includedOnly ? SCHED_QUEUE_INCLUDED : SCHED_QUEUE_ALL, CHECK_BY_USER);
    ProgressStep();
}

void ToggleProgressWindow()
{
    if (CheckRunning()) {
        // While a check runs, the window shows modally and stays checked unless the user hides it;
        // when idle, the mark simply flips.
        g_progressChecked = ShowProgress(g.window, true) != 1;
    } else {
        CloseProgress();
        g_progressChecked = !g_progressChecked;
    }
    SetProgressMark();
}

void ClearLog()
{
    Account* account = SelectedAccount();
    if (account == nullptr)
        return;
    // An account that has no index in the list, or any running check, refuses the clearing with an
    // error box.
    if (AccountIndex(account) < 0) {
        ShowError(IDS_CANT_GET_ACCOUNT);
        return;
    }
    if (CheckRunning()) {
        ShowError(IDS_MAILBOX_BUSY);
        return;
    }
    MailboxPrepare(account->Mailbox, false, true);
    MailboxRecount(account->Mailbox, ST_OK);
    RefreshAccount(account);
    FillList(account);
}

char* OpenMessage(uint32_t flags, size_t* length, size_t* messageStart = nullptr)
{
    // RefreshAccount is handed over so the opener can redraw the account it changes.
    const OpenRequest request{g.window, SelectedAccount(), FirstSelectedEntry(), flags, RefreshAccount};
    return OpenSelectedMessage(request, length, messageStart);
}

void Reply()
{
    Account* account = SelectedAccount();
    // Without a selected account the compose window gets a null name; the selected entry may also
    // be null.
    Seams().openComposeWindow(account != nullptr ? AccountName(account) : nullptr, FirstSelectedEntry(), nullptr, 0,
                              false);
}

void Forward()
{
    Account* account = SelectedAccount();
    if (account == nullptr)
        return;
    char name[300];
    // The name is copied before OpenMessage, whose modal wait can replace the accounts, and it is
    // used again afterwards for the compose window.
    CopyText(name, sizeof name, AccountName(account));
    size_t length = 0, start = 0;
    char* text = OpenMessage(OPEN_RETURN_TEXT | OPEN_NO_PREVIEW, &length, &start);
    if (text == nullptr)
        return;
    // The message is parsed from start onwards, skipping the first start bytes of the returned
    // text.
    MimeMessage* message = ParseMessage(text + start, length - start);
    if (message != nullptr)
        Seams().openComposeWindow(name, nullptr, message, 0, true);
    else
        ShowMessage(g.window, MB_OK | MB_ICONSTOP, IDS_TITLE_ERROR, IDS_STATUS_NO_MEMORY);
    ReleaseMessage(message);
    free(text);
}

// Returns the message with a "User unknown" report; only a report that was
// sent marks the message for deletion, otherwise the user is told why.
void ReturnError()
{
    if (ShowMessage(g.window, MB_YESNO | MB_ICONQUESTION, IDS_TITLE_CONFIRMATION, IDS_CONFIRM_RETURN_ERROR) != IDYES)
        return;
    Account* account = SelectedAccount();
    MessageEntry* entry = FirstSelectedEntry();
    if (account == nullptr || entry == nullptr)
        return;
    // The name and the UIDL are copied because the modal steps below can replace accounts and
    // entries. Both are looked up again after each step.
    char name[300], uidl[sizeof entry->Uidl];
    CopyText(name, sizeof name, AccountName(account));
    CopyText(uidl, sizeof uidl, entry->Uidl);
    size_t length = 0;
    char* text = OpenMessage(OPEN_HEADERS_ONLY | OPEN_RETURN_TEXT | OPEN_NO_PREVIEW, &length);
    account = FindAccount(name);
    if (text == nullptr || account == nullptr) {
        free(text);
        return;
    }
    const StatusCode sent = Seams().returnUserUnknown(g.window, account, text, false);
    free(text);
    TraceEvent("user unknown report: 0x%x", static_cast<unsigned>(sent));
    if (sent != ST_OK) {
        // The status is turned into a reason: ST_NOT_READY means not set up, ST_NOT_FOUND means no
        // sender, and anything else means not sent.
        const unsigned why = sent == ST_NOT_READY   ? IDS_RETURN_NOT_SET_UP
                             : sent == ST_NOT_FOUND ? IDS_RETURN_NO_SENDER
                                                    : IDS_RETURN_NOT_SENT;
        ShowMessage(g.window, MB_OK | MB_ICONEXCLAMATION, IDS_TITLE_PIGEONWATCH, why);
        return;
    }
    account = FindAccount(name);
    int32_t index = -1;
    entry = account != nullptr ? MailboxFindByUidl(account->Mailbox, uidl, &index) : nullptr;
    if (entry == nullptr)
        return;
    entry->State = MSG_DELETE;
    // A row picture is changed only when the list shows this account and still lists the entry.
    const int row = account == g.listAccount ? EntryRow(entry) : -1;
    if (row >= 0)
        SetRowImage(row, IMAGE_ERROR);
}

void AddFilter()
{
    Account* account = SelectedAccount();
    MessageEntry* entry = FirstSelectedEntry();
    if (account == nullptr || entry == nullptr)
        return;
    // The active profile is saved only when the filter hook returns 0.
    if (Seams().filterBlockMessage(account->FilterContext, g.window, entry->From, entry->Subject) == 0)
        SaveActiveProfile();
}

void OnCommand(UINT command, LPARAM lParam)
{
    switch (command) {
    case IDOK:  // Enter
        // Enter opens the message when the list has the focus. In the tree it posts a check
        // carrying kFromTree, so a root item opens the Profiles dialog.
        if (GetFocus() == g.list)
            OpenMessage(0, nullptr);
        else if (GetFocus() == g.tree)
            PostMessageA(g.window, WM_COMMAND, IDC_RESULT_CHECK, kFromTree);
        break;
    case IDCANCEL:
        CloseWindow(false);
        break;
    case IDC_RESULT_MAIL_CLIENT:
        // A mail client that was started closes the window with its layout stored.
        if (StartMailClient(SelectedAccount(), g.window))
            CloseWindow(true);
        break;
    case IDC_RESULT_CHECK:
        CheckSelected(lParam);
        break;
    case IDC_RESULT_CLOSE:
    case IDM_RESULT_CLOSE:
        CloseWindow(true);
        break;
    case IDM_SETTINGS:
        Seams().showSettingsDialog(g.window);
        break;
    case IDM_PROFILES:
        OpenProfiles();
        break;
    case IDM_RESULT_SAVED:
        ShowSavedDirectories(g.window);
        break;
    case IDM_RESULT_PROGRESS:
        ToggleProgressWindow();
        break;
    case IDM_RESULT_CLEAR_LOG:
        ClearLog();
        break;
    case IDM_CHECK_ALL:
        CheckMany(false);
        break;
    case IDM_CHECK_INCLUDED:
        CheckMany(true);
        break;
    case IDM_RESULT_DELETE:
        MarkSelected(true);
        break;
    case IDM_OPEN:
        OpenMessage(0, nullptr);
        break;
    case IDM_RESULT_OPEN_FIRST:
        OpenMessage(OPEN_FIRST_LINES, nullptr);
        break;
    case IDM_REPLY:
        Reply();
        break;
    case IDM_FORWARD:
        Forward();
        break;
    case IDM_RESULT_COMPOSE:
        Seams().openComposeWindow(nullptr, nullptr, nullptr, 0, false);
        break;
    case IDM_ADD_FILTER:
        AddFilter();
        break;
    case IDM_RESULT_RETURN_ERROR:
        ReturnError();
        break;
    case IDM_SELECT_ALL:
        // Row -1 applies the selected state to every row.
        ListView_SetItemState(g.list, -1, LVIS_SELECTED, LVIS_SELECTED);
        break;
    case IDM_HELP:
        ShowHelp(HELP_CONTENTS, 0);
        break;
    case IDM_RESULT_HELP:
        ShowHelp(HELP_CONTEXT, IDH_RESULT_WINDOW);
        break;
    case IDM_ABOUT:
        ShowAboutBox(g.window);
        break;
    default:
        break;
    }
}

// Context menus post their choice back as the same command.
void PopupMenu(HMENU menu)
{
    POINT at;
    GetCursorPos(&at);
    // TPM_RETURNCMD returns the choice instead of sending it. Posting it lets the command run
    // after the menu has gone.
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenuEx(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, g.window, nullptr));
    if (chosen != 0)
        PostMessageA(g.window, WM_COMMAND, chosen, 0);
}

void TreeMenu()
{
    if (g.treeMenuOpen)
        return;
    g.treeMenuOpen = true;
    TVHITTESTINFO hit{};
    // A right click does not change the tree's selection, so the item under the message's position
    // is hit-tested here. Only account items are selected; the root leaves the selection as it is.
    const DWORD at = GetMessagePos();
    hit.pt = POINT{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
    ScreenToClient(g.tree, &hit.pt);
    HTREEITEM item = TreeView_HitTest(g.tree, &hit);
    if (item != nullptr && ItemAccount(item) != nullptr)
        TreeView_SelectItem(g.tree, item);
    // Submenu 1 of the window's own menu serves as the tree's context menu.
    PopupMenu(GetSubMenu(GetMenu(g.window), 1));
    g.treeMenuOpen = false;
}

void ListMenu()
{
    // The list menu is loaded, retitled and destroyed on every right click, so its "Open First"
    // text follows the current setting.
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_RESULT_LIST_MENU));
    if (menu == nullptr)
        return;
    HMENU popup = GetSubMenu(menu, 0);
    RetitleOpenFirst(popup);
    PopupMenu(popup);
    DestroyMenu(menu);
}

INT_PTR OnNotify(const NMHDR* header)
{
    if (header->idFrom == IDC_RESULT_TREE) {
        switch (header->code) {
        case TVN_SELCHANGEDA:
        case TVN_SELCHANGEDW: {
            const NMTREEVIEWA* change = reinterpret_cast<const NMTREEVIEWA*>(header);
            // A change with no old item, such as the first selection after a rebuild, does not
            // fill the list.
            if (!g.rebuilding && change->itemOld.hItem != nullptr && change->itemNew.hItem != change->itemOld.hItem)
                FillList(ItemAccount(change->itemNew.hItem));
            return FALSE;
        }
        case NM_DBLCLK: {
            // On an item: that item is checked (the root: the Profiles dialog).
            TVHITTESTINFO hit{};
            const DWORD at = GetMessagePos();
            hit.pt = POINT{static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
            ScreenToClient(g.tree, &hit.pt);
            if (TreeView_HitTest(g.tree, &hit) != nullptr && (hit.flags & TVHT_ONITEM) != 0)
                PostMessageA(g.window, WM_COMMAND, IDC_RESULT_CHECK, kFromTree);
            // DWLP_MSGRESULT carries TRUE as the notification's result, which stops the default
            // handling.
            SetWindowLongPtrA(g.window, DWLP_MSGRESULT, TRUE);  // no expanding or collapsing
            return TRUE;
        }
        case NM_RCLICK:
            TreeMenu();
            SetWindowLongPtrA(g.window, DWLP_MSGRESULT, TRUE);
            return TRUE;
        default:
            return FALSE;
        }
    }
    if (header->idFrom == IDC_RESULT_LIST) {
        switch (header->code) {
        case LVN_COLUMNCLICK:
            OnColumnClick(reinterpret_cast<const NMLISTVIEW*>(header)->iSubItem);
            return TRUE;
        case LVN_DELETEALLITEMS:
            // No notice for each row: a refill takes them all away.
            SetWindowLongPtrA(g.window, DWLP_MSGRESULT, TRUE);
            return TRUE;
        case LVN_KEYDOWN:
            // Only the Delete key marks rows; other keys get the list's usual handling.
            if (reinterpret_cast<const NMLVKEYDOWN*>(header)->wVKey == VK_DELETE)
                MarkSelected(false);
            return TRUE;
        case NM_DBLCLK:
            OpenMessage(0, nullptr);
            return TRUE;
        case NM_RCLICK:
            ListMenu();
            return TRUE;
        default:
            return FALSE;
        }
    }
    return FALSE;
}

INT_PTR CALLBACK ResultProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_INITDIALOG:
        OnInitDialog(window);
        return FALSE;  // the focus is set
    case WM_COMMAND:
        // lParam is passed through so CheckSelected can see the kFromTree marker.
        OnCommand(LOWORD(wParam), lParam);
        return TRUE;
    case WM_NOTIFY:
        return OnNotify(reinterpret_cast<const NMHDR*>(lParam));
    case UM_SELECTPOSTED:
        OnSelectPosted(wParam, lParam);
        return TRUE;
    case UM_ACCOUNTUPDATED:
        RefreshAccount(reinterpret_cast<Account*>(lParam));
        return TRUE;
    case UM_REBUILDTREE:
        RebuildTree();
        return TRUE;
    case WM_SIZE:
        // Minimized sizes are skipped, so the panes keep their layout for the restore.
        if (wParam != SIZE_MINIMIZED)
            OnSize(LOWORD(lParam), HIWORD(lParam));
        return TRUE;
    case WM_GETMINMAXINFO:
        if (g.geometry.minWidth > 0) {
            RECT frame{0, 0, g.geometry.minWidth, 0};
            // The minimum client width is turned into a window width using the window's current
            // styles, with a menu.
            AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE)), TRUE,
                               static_cast<DWORD>(GetWindowLongPtrA(window, GWL_EXSTYLE)));
            reinterpret_cast<MINMAXINFO*>(lParam)->ptMinTrackSize.x = frame.right - frame.left;
        }
        return TRUE;
    case WM_MOUSEMOVE:
        // The coordinates are cast to short because under capture the cursor may be left of or
        // above the client area.
        OnMouseMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)), wParam);
        return TRUE;
    case WM_LBUTTONDOWN:
        // A drag starts only while the cursor holds the capture, which means it went down inside
        // the gap.
        if (g.captured)
            g.dragging = true;
        return TRUE;
    case WM_LBUTTONUP:
        if (g.dragging) {
            g.dragging = false;
            // When the button is released, the splitter moves to the release point without the
            // limits OnMouseMove applies.
            MoveSplitter(static_cast<short>(LOWORD(lParam)));
        }
        return TRUE;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE)
            Seams().stopFlashing();
        return FALSE;
    case WM_ENTERMENULOOP:
        SetInMenuLoop(true);
        return FALSE;
    case WM_EXITMENULOOP:
        SetInMenuLoop(false);
        return FALSE;
    case WM_HELP:
        ShowHelp(HELP_CONTEXT, IDH_RESULT_WINDOW);
        return TRUE;
    case WM_DESTROY:
        SetResultWindow(nullptr);
        // The reset clears g.window, so the next ShowResultWindow opens a new window.
        g = ResultWindowState{};
        return FALSE;
    default:
        return FALSE;
    }
}

}  // namespace

void ShowResultWindow()
{
    // A call made while the window is open, for example from within its modal loop, only brings it
    // to the front.
    if (g.window != nullptr) {
        BringToFront(g.window, IDI_TRAY_IDLE);
        return;
    }
    // DialogBoxParamA runs the window's own loop and returns once it has been closed.
    DialogBoxParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_RESULT), nullptr, ResultProc, 0);
    SetResultWindow(nullptr);
    AcknowledgeNewMail(nullptr);
    SetProcessWorkingSetSize(GetCurrentProcess(), kWorkingSetBytes, kWorkingSetBytes);
    TraceEvent("result window closed");
}

bool ConfirmPendingDeletions(Account* account, HWND owner)
{
    intptr_t confirm = 1;
    // When the confirmation setting is stored as 0, nothing is asked. When it is not stored,
    // asking is the default.
    if (GetSetting(SETTING_CONFIRM_MSG_DEL, &confirm) == ST_OK && confirm == 0)
        return true;
    // A given account checks only its own mailbox; null checks every account.
    const uint32_t accounts = account != nullptr ? 1 : AccountCount();
    for (uint32_t i = 0; i < accounts; ++i) {
        const Account* checked = account != nullptr ? account : AccountAt(i);
        const uint32_t entries = checked != nullptr ? MailboxCount(checked->Mailbox) : 0;
        for (uint32_t k = 0; k < entries; ++k) {
            // The first entry marked for deletion asks once, and the answer decides. No marked
            // entry returns true.
            if (MailboxEntryAt(checked->Mailbox, k)->State == MSG_DELETE)
                return ShowMessage(owner, MB_YESNO | MB_ICONQUESTION, IDS_TITLE_PIGEONWATCH,
                                   IDS_CONFIRM_DELETIONS) == IDYES;
        }
    }
    return true;
}

void ConnectResultWindow()
{
    // The current seams are copied, only the result window's entry is replaced, and the whole set
    // is stored again.
    WindowSeams seams = Seams();
    seams.showResultWindow = ShowResultWindow;
    SetWindowSeams(&seams);
}
