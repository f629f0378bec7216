// The result window in this process, over a profile of accounts and entries
// made here, driven through its controls on its own thread: what the tree
// and the list show, sorting by the column headers, marking for deletion,
// the questions and the stored layout when it closes, returning a message
// with a report, opening saved copies, and the windows it calls through the
// seams (stand-ins here). Checking against a server is in the program's own
// run test (tests/app/shell/result_run_test.cpp).
#include "app/ui/result_window.h"

#include "app/check/check_engine.h"
#include "app/engine/message_file.h"
#include "app/mime/message_text.h"
#include "app/resources/resource_ids.h"
#include "app/settings/account_list.h"
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"
#include "app/ui/result_rules.h"
#include "app/ui/window_seams.h"
#include "common/fixed_text.h"
#include "support/dialog_driver.h"
#include "support/test_files.h"
#include "support/window_waits.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// What the stand-ins in the seams were given.
struct SeamCalls {
    // Each text the preview seam received, copied by its given length so the whole saved file can
    // be compared byte for byte.
    std::vector<std::string> previews;  // texts
    int composeCalls = 0;
    std::string composeAccount;
    // Kept as the pointer the window passed, so a test can read the selected entry's fields
    // through it or check that none was given.
    const MessageEntry* composeEntry = nullptr;
    std::string composeSubject;  // of the parsed message given
    bool composeForward = false;
    int reports = 0;
    std::string reportText;
    // What the report seam returns; the return test sets it per case to steer the window's
    // handling of a failed or sent report.
    StatusCode reportResult = ST_OK;
    std::string filterFrom, filterSubject;
    int profilesCalls = 0;
};
// Global because the seams take plain function pointers with no context argument; SetUp resets it,
// so counts start at zero in each test.
SeamCalls g_calls;

void Preview(const char*, const char* text, size_t length)
{
    // Copies exactly length bytes, so nothing depends on the text ending in a terminator.
    g_calls.previews.emplace_back(text, length);
}

void Compose(const char* account, const MessageEntry* entry, const MimeMessage* message, int, bool forward)
{
    ++g_calls.composeCalls;
    // A null account is recorded as an empty string; the plain Compose command is checked for
    // exactly that.
    g_calls.composeAccount = account != nullptr ? account : "";
    g_calls.composeEntry = entry;
    // Stays empty when no parsed message is given, as for Reply and Compose; Forward fills it from
    // the parsed copy.
    char subject[129] = "";
    if (message != nullptr)
        GetMessageHeaderValue(message, "\nSubject:", subject, sizeof subject);
    g_calls.composeSubject = subject;
    g_calls.composeForward = forward;
}

StatusCode Report(HWND, Account*, const char* text, bool)
{
    ++g_calls.reports;
    g_calls.reportText = text;
    // Counts every call, whatever code it returns, so four cases give four reports.
    return g_calls.reportResult;
}

int BlockMessage(void*, HWND, const char* from, const char* subject)
{
    g_calls.filterFrom = from;
    g_calls.filterSubject = subject;
    return 1;  // nothing added
}

int Profiles(HWND, int)
{
    ++g_calls.profilesCalls;
    return 2;
}

// Fields run year, month, weekday, day, hour, minute, second, millisecond; this one shows "9:15"
// in its Date cell.
const DateTime kMonday{2026, 3, 2, 1, 9, 15, 0, 0};
// 2026-03-03 at 17:42:05; the partial file name in the open test, "p260303-174205-…", is traced
// from these fields.
const DateTime kTuesday{2026, 3, 2, 3, 17, 42, 5, 0};
// Shown as "<invalid date>", and sorted by its stored fields, so its year puts it last in
// ascending date order.
const DateTime kNoDate{kNoDateYear, 0, 0, 0, 0, 0, 0, 0};

class ResultWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset before the seams are installed, so no count or text carries over from an earlier
        // test.
        g_calls = SeamCalls{};
        // Starts from the current seams and overrides five, so every other seam keeps its value.
        WindowSeams seams = Seams();
        seams.openPreviewWindow = Preview;
        seams.openComposeWindow = Compose;
        seams.returnUserUnknown = Report;
        seams.filterBlockMessage = BlockMessage;
        seams.openProfilesDialog = Profiles;
        SetWindowSeams(&seams);
        // The profile must be active before settings or accounts are touched; a failed activation
        // stops the test here.
        profile = folder.File("Home.pwpf");
        ASSERT_EQ(ActivateProfile(profile.c_str()), ST_OK);
        GlobalSettings* settings = GlobalSettingsBlock();
        settings->AskNLines = 0;
        MessageFileHooks files{};
        // The lambda reads DwnRtDir on each call, so tests that set DwnRtDir after SetUp still
        // direct saved copies to their own folder.
        files.downloadRoot = [] { return static_cast<const char*>(GlobalSettingsBlock()->DwnRtDir); };
        files.accountName = AccountName;
        SetMessageFileHooks(&files);
    }
    void TearDown() override
    {
        // A test that failed before closing leaves the window open; Yes answers any deletion
        // question, and the posted Cancel lets its thread end.
        if (window != nullptr && IsWindow(window)) {
            recorder.Answer(IDYES);
            PostMessageA(window, WM_COMMAND, IDCANCEL, 0);
        }
        // The thread is released before the profile is deactivated and the seams and hooks are
        // cleared.
        thread.reset();
        DeactivateProfile();
        SetWindowSeams(nullptr);
        SetMessageFileHooks(nullptr);
    }

    // Gives the account a finished check by default, so its status and check line have text to
    // show.
    Account* AddTestAccount(const char* name, uint32_t result = RESULT_OK)
    {
        Account* account = nullptr;
        EXPECT_EQ(AddAccount(name, &account), ST_OK);
        account->CheckResult = result;
        // Only RESULT_OK gets "No errors"; any other result leaves the status empty.
        CopyText(account->StatusText, sizeof account->StatusText, result == RESULT_OK ? "No errors" : "");
        // 08:05:07 on that day, which the check line shows as "Checked at 08:05:07".
        account->LastCheck = DateTime{2026, 3, 2, 1, 8, 5, 7, 0};
        account->SchedState = SCHED_CHECKED;
        return account;
    }
    MessageEntry* AddEntry(Account* account, const char* from, const char* subject, const char* sizeText,
                           DateTime date, uint32_t state, const char* uidl = nullptr)
    {
        MessageEntry entry{};
        // The uidl defaults to the subject, so entries in one test get distinct uidls as long as
        // their subjects differ.
        CopyText(entry.Uidl, sizeof entry.Uidl, uidl != nullptr ? uidl : subject);
        CopyText(entry.From, sizeof entry.From, from);
        CopyText(entry.To, sizeof entry.To, "ann@example.org");
        CopyText(entry.Subject, sizeof entry.Subject, subject);
        CopyText(entry.SizeText, sizeof entry.SizeText, sizeText);
        // atof stops at the unit, so "12.8KB" gives 12.8 × 1024 = 13107.2, stored as 13107.
        entry.Size = static_cast<uint32_t>(atof(sizeText) * 1024);
        entry.Date = date;
        entry.State = state;
        EXPECT_EQ(MailboxAdd(&account->Mailbox, &entry), ST_OK);
        // Called after each add so the mailbox counters match its entries before the window reads
        // them.
        MailboxTally(account->Mailbox);
        return MailboxEntryAt(account->Mailbox, MailboxCount(account->Mailbox) - 1);
    }

    // Opens the window on its own thread; it shows the account that has new
    // mail (or the first with old mail) once the tree's selections are posted.
    void Open(const char* caption, int rows)
    {
        // ShowResultWindow runs its own message loop on this thread; the test thread only waits,
        // sends and posts.
        thread = std::make_unique<DialogThread>([] { ShowResultWindow(); });
        ASSERT_TRUE(PumpUntil([] { return ResultWindow() != nullptr; }, 10000));
        window = ResultWindow();
        tree = GetDlgItem(window, IDC_RESULT_TREE);
        list = GetDlgItem(window, IDC_RESULT_LIST);
        // The window exists before its posted tree selection fills the list, so both the caption
        // and the row count are awaited.
        ASSERT_TRUE(PumpUntil([&] { return WindowText(window) == caption && Rows() == rows; }, 10000))
            << WindowText(window) << " " << Rows();
    }
    void Close(int command)
    {
        // Posted, then joined: with marked messages the close asks first, so the recorder's answer
        // must be set beforehand or the join times out.
        PostMessageA(window, WM_COMMAND, command, 0);
        EXPECT_TRUE(thread->Join(10000));
        thread.reset();
        window = nullptr;
    }

    int Rows() const { return ListView_GetItemCount(list); }
    std::string Cell(int row, int column) const { return ListViewText(list, row, column); }
    std::vector<std::string> Column(int column) const { return ListViewColumn(list, column); }
    // Reads only the row's image index, which follows EntryImage for the entry's state.
    int Image(int row) const
    {
        LVITEMA item{};
        item.mask = LVIF_IMAGE;
        item.iItem = row;
        ListView_GetItem(list, &item);
        return item.iImage;
    }
    std::vector<int> SelectedRows() const
    {
        std::vector<int> rows;
        // Starting from -1 finds the first selected row; each found row is the start of the next
        // search, ending at -1.
        for (int row = ListView_GetNextItem(list, -1, LVNI_SELECTED); row >= 0;
             row = ListView_GetNextItem(list, row, LVNI_SELECTED))
            rows.push_back(row);
        return rows;
    }
    void Select(std::vector<int> rows)
    {
        // Index -1 clears every row first, so the selection is exactly the given rows; the last
        // one given keeps the focus.
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        for (int row : rows)
            ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // Returns the first row whose Subject cell matches, or -1 when none does.
    int RowOf(const std::string& subject) const
    {
        for (int row = 0; row < Rows(); ++row) {
            if (Cell(row, COLUMN_SUBJECT) == subject)
                return row;
        }
        return -1;
    }
    std::string HeaderText(int column) const
    {
        char text[64] = "";
        HDITEMA item{};
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(ListView_GetHeader(list), HDM_GETITEMA, column, reinterpret_cast<LPARAM>(&item));
        return text;
    }
    // A click on a column's header, as the mouse makes it.
    void ClickHeader(int column)
    {
        HWND header = ListView_GetHeader(list);
        RECT r{};
        Header_GetItemRect(header, column, &r);
        // The middle of the header item, posted rather than sent so the header handles press and
        // release in order on the window's thread.
        const LPARAM at = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        PostMessageA(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
        PostMessageA(header, WM_LBUTTONUP, 0, at);
    }
    std::vector<std::string> TreeTexts() const
    {
        std::vector<std::string> texts;
        HTREEITEM root = TreeView_GetRoot(tree);
        // Visits the root, then the root's direct children only; each text gets " #" and the image
        // index, e.g. "Work (3) #1".
        for (HTREEITEM item = root; item != nullptr;
             item = item == root ? TreeView_GetChild(tree, root) : TreeView_GetNextSibling(tree, item)) {
            char text[300] = "";
            TVITEMA data{};
            data.mask = TVIF_TEXT | TVIF_IMAGE;
            data.hItem = item;
            data.pszText = text;
            data.cchTextMax = sizeof text;
            SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&data));
            texts.push_back(std::string(text) + " #" + std::to_string(data.iImage));
        }
        return texts;
    }

    // Holds the profile and the folders of this test and is removed with the fixture.
    TempFolder folder;
    std::string profile;
    // Captures each message box the window shows and answers it with the answer set last.
    MessageRecorder recorder;
    std::unique_ptr<DialogThread> thread;
    HWND window = nullptr;
    HWND tree = nullptr;
    HWND list = nullptr;
};

TEST_F(ResultWindowTest, ShowsTheAccountsAndTheMessagesOfTheOneWithNewMail)
{
    // Work is added last yet shown first, because it alone has a new message; Broken has no
    // entries, so its tree item carries no count.
    Account* old = AddTestAccount("Archive");
    AddEntry(old, "Old <old@example.org>", "Kept", "1.0KB", kMonday, MSG_READ);
    AddTestAccount("Broken", RESULT_ERROR);
    Account* work = AddTestAccount("Work");
    AddEntry(work, "Bob <bob@example.org>", "Minutes", "5.0KB", kMonday, MSG_READ);
    AddEntry(work, "Carol <carol@example.com>", "Budget", "12.8KB", kTuesday, MSG_NEW);
    AddEntry(work, "Dan <dan@example.net>", "No date", "0.8KB", kNoDate, MSG_UNCONFIRMED_READ);
    // 12800 bytes is shown as 12800 / 1024 = 12.5, giving "Size : 12.5KB".
    work->Mailbox->counters.TotalSize = 12800;
    Open("Mail Box: Work", 3);

    // The images follow AccountImage: new mail for Work, old mail for Archive and the error
    // picture for Broken.
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"Profile: Home #6", "Archive (1) #2", "Broken #4",
                                                     "Work (3) #1"}));
    // Sorted by date, ascending: no date (year 65535) last.
    EXPECT_EQ(Column(COLUMN_SUBJECT), (std::vector<std::string>{"Minutes", "Budget", "No date"}));
    // The rows keep the date order, so the From and Size columns come out in that order, not their
    // own.
    EXPECT_EQ(Column(COLUMN_FROM),
              (std::vector<std::string>{"Bob <bob@example.org>", "Carol <carol@example.com>", "Dan <dan@example.net>"}));
    EXPECT_EQ(Cell(0, COLUMN_TO), "ann@example.org");
    EXPECT_EQ(Column(COLUMN_SIZE), (std::vector<std::string>{"5.0KB", "12.8KB", "0.8KB"}));
    EXPECT_EQ(Cell(2, COLUMN_DATE), "<invalid date>");
    // Only the hour and minute of kMonday are checked; the rest of the date format is left open.
    EXPECT_NE(Cell(0, COLUMN_DATE).find("9:15"), std::string::npos) << Cell(0, COLUMN_DATE);
    EXPECT_EQ((std::vector<int>{Image(0), Image(1), Image(2)}),
              (std::vector<int>{IMAGE_OLD, IMAGE_NEW_MESSAGE, IMAGE_UNCONFIRMED}));
    EXPECT_EQ(HeaderText(COLUMN_DATE), "Date <");
    EXPECT_EQ(HeaderText(COLUMN_FROM), "From ");
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0}));

    EXPECT_EQ(GetText(window, IDC_RESULT_STATUS), "No errors");
    // "N/A" follows from the account's SCHED_CHECKED state.
    EXPECT_EQ(GetText(window, IDC_RESULT_CHECK_LINE), "Checked at 08:05:07. Next check: N/A");
    EXPECT_EQ(GetText(window, IDC_RESULT_SIZE), "Size : 12.5KB");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(window, IDC_RESULT_CHECK)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_RESULT_MAIL_CLIENT)));

    // A check queued for the account: "pending...".
    work->SchedState = SCHED_QUEUED;
    work->CheckResult = RESULT_NONE;
    // Sent, so the window has handled the update and rewritten the check line before the text is
    // read.
    SendMessageA(window, UM_ACCOUNTUPDATED, 0, reinterpret_cast<LPARAM>(work));
    EXPECT_EQ(GetText(window, IDC_RESULT_CHECK_LINE), "Checked at N/A. Next check:pending...");

    // The root: no list, no check; Enter on it opens the Profiles dialog.
    TreeView_SelectItem(tree, TreeView_GetRoot(tree));
    // Selecting the root clears the list and leaves the caption without an account name, with the
    // trailing space.
    EXPECT_TRUE(PumpUntil([&] { return Rows() == 0 && WindowText(window) == "Mail Box "; }, 5000));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_RESULT_CHECK)));
    EXPECT_EQ(GetText(window, IDC_RESULT_STATUS), "");
    // With the root selected the Check command does nothing; the counter proves the Profiles
    // dialog stayed closed.
    SendMessageA(window, WM_COMMAND, IDC_RESULT_CHECK, 0);  // the button: nothing
    EXPECT_EQ(g_calls.profilesCalls, 0);
    // Focus moves to the tree, so the following IDOK is taken as Enter on the tree and opens the
    // Profiles dialog.
    SendMessageA(window, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(tree), TRUE);
    SendMessageA(window, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(PumpUntil([] { return g_calls.profilesCalls == 1; }, 5000));
    Close(IDC_RESULT_CLOSE);
}

TEST_F(ResultWindowTest, WithoutAccountsOnlyTheRootIsThere)
{
    // With no accounts the caption has the bare trailing space and the list no rows.
    Open("Mail Box ", 0);
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"Profile: Home #6"}));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(window, IDC_RESULT_CHECK)));
    for (int id : {IDC_RESULT_STATUS, IDC_RESULT_CHECK_LINE, IDC_RESULT_SIZE})
        EXPECT_EQ(GetText(window, id), "");
    Close(IDCANCEL);
}

TEST_F(ResultWindowTest, HeaderClicksSortAndMarkTheColumns)
{
    Account* work = AddTestAccount("Work");
    AddEntry(work, "a", "Beta", "100.0KB", kMonday, MSG_NEW);
    AddEntry(work, "b", "Alpha", "9.9KB", kTuesday, MSG_READ);
    AddEntry(work, "c", "Gamma", "10.0KB", kNoDate, MSG_READ);
    Open("Mail Box: Work", 3);

    // The window opens sorted by date ascending, so the first click on Subject sorts ascending and
    // moves the mark from Date.
    ClickHeader(COLUMN_SUBJECT);
    ASSERT_TRUE(PumpUntil([&] { return HeaderText(COLUMN_SUBJECT) == "Subject <"; }, 5000)) << HeaderText(COLUMN_SUBJECT);
    EXPECT_EQ(HeaderText(COLUMN_DATE), "Date ");
    EXPECT_EQ(Column(COLUMN_SUBJECT), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    // A second click on the same column turns the direction to descending.
    ClickHeader(COLUMN_SUBJECT);
    ASSERT_TRUE(PumpUntil([&] { return HeaderText(COLUMN_SUBJECT) == "Subject >"; }, 5000));
    EXPECT_EQ(Column(COLUMN_SUBJECT), (std::vector<std::string>{"Gamma", "Beta", "Alpha"}));
    // Another column keeps the direction.
    ClickHeader(COLUMN_SIZE);
    // Size texts sort shorter first, so descending gives "100.0KB", "10.0KB", "9.9KB".
    ASSERT_TRUE(PumpUntil([&] { return HeaderText(COLUMN_SIZE) == "Size >"; }, 5000));
    EXPECT_EQ(HeaderText(COLUMN_SUBJECT), "Subject ");
    EXPECT_EQ(Column(COLUMN_SIZE), (std::vector<std::string>{"100.0KB", "10.0KB", "9.9KB"}));
    ClickHeader(COLUMN_SIZE);
    ASSERT_TRUE(PumpUntil([&] { return HeaderText(COLUMN_SIZE) == "Size <"; }, 5000));
    EXPECT_EQ(Column(COLUMN_SIZE), (std::vector<std::string>{"9.9KB", "10.0KB", "100.0KB"}));

    // The order survives a refill, and "&Close" stores it.
    SendMessageA(window, UM_ACCOUNTUPDATED, 0, reinterpret_cast<LPARAM>(work));
    // The sort word is kept across the UM_ACCOUNTUPDATED refill, so the ascending size order
    // stays.
    EXPECT_EQ(Column(COLUMN_SIZE), (std::vector<std::string>{"9.9KB", "10.0KB", "100.0KB"}));
    Close(IDC_RESULT_CLOSE);
    intptr_t sort = 0;
    ASSERT_EQ(GetSetting(SETTING_MSG_DLG_SORT, &sort), ST_OK);
    // No descending bit is stored, because the last click on Size made it ascending.
    EXPECT_EQ(static_cast<uint32_t>(sort), uint32_t(COLUMN_SIZE));
}

TEST_F(ResultWindowTest, DeleteMarksAndUnmarksAndTheKeyMovesDown)
{
    Account* work = AddTestAccount("Work");
    MessageEntry* first = AddEntry(work, "a", "One", "1.0KB", kMonday, MSG_NEW);
    MessageEntry* second = AddEntry(work, "b", "Two", "1.0KB", kTuesday, MSG_NEW);
    MessageEntry* third = AddEntry(work, "c", "Three", "1.0KB", kNoDate, MSG_UNCONFIRMED_UNREAD);
    Open("Mail Box: Work", 3);

    // The Delete key on one row marks it and moves the selection down.
    Select({0});
    // Posted to the list, as a key press arrives; the selection moving to row 1 shows it was
    // handled.
    PostMessageA(list, WM_KEYDOWN, VK_DELETE, 0);
    ASSERT_TRUE(PumpUntil([&] { return SelectedRows() == std::vector<int>{1}; }, 5000));
    EXPECT_EQ(first->State, MSG_DELETE);
    EXPECT_EQ(Image(0), IMAGE_ERROR);
    // On a marked row it takes the mark off: read, though it was new.
    Select({0});
    // Taking the mark off leaves the entry read, not new as it was added.
    PostMessageA(list, WM_KEYDOWN, VK_DELETE, 0);
    ASSERT_TRUE(PumpUntil([&] { return first->State == MSG_READ && SelectedRows() == std::vector<int>{1}; }, 5000));
    EXPECT_EQ(Image(0), IMAGE_OLD);
    // The command marks every selected row and leaves the selection.
    Select({1, 2});
    // The command marks both selected rows at once and, unlike the key, does not move the
    // selection.
    SendMessageA(window, WM_COMMAND, IDM_RESULT_DELETE, 0);
    EXPECT_EQ(second->State, MSG_DELETE);
    EXPECT_EQ(third->State, MSG_DELETE);
    // Lets the window handle anything posted by the change before the selection is checked.
    PumpPending();
    EXPECT_EQ(SelectedRows(), (std::vector<int>{1, 2}));
    Select({2});
    SendMessageA(window, WM_COMMAND, IDM_RESULT_DELETE, 0);
    PumpPending();
    EXPECT_EQ(third->State, MSG_READ);
    EXPECT_EQ(SelectedRows(), (std::vector<int>{2}));
    // Ctrl+A selects every row.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDM_SELECT_ALL, 1), 0);
    // The high word 1 marks the command as coming from an accelerator, as Ctrl+A arrives.
    EXPECT_EQ(SelectedRows(), (std::vector<int>{0, 1, 2}));
    // Rows are still marked, so closing asks; Yes lets it close.
    recorder.Answer(IDYES);
    Close(IDCANCEL);
}

TEST_F(ResultWindowTest, MarkedMessagesAreConfirmedAndOnlyCloseStoresTheLayout)
{
    Account* work = AddTestAccount("Work");
    AddEntry(work, "a", "One", "1.0KB", kMonday, MSG_DELETE);
    AddEntry(work, "b", "Two", "1.0KB", kTuesday, MSG_READ);
    Open("Mail Box: Work", 2);

    // Esc with a marked message asks; No keeps the window.
    recorder.Answer(IDNO);
    // Sent, so the question has been asked and answered before the count is read.
    SendMessageA(window, WM_COMMAND, IDCANCEL, 0);
    ASSERT_EQ(recorder.Messages().size(), 1u);
    EXPECT_EQ(recorder.Messages()[0].text, "Some messages will be deleted.\n Are you sure?");
    EXPECT_EQ(recorder.Messages()[0].title, "Pigeonwatch");
    EXPECT_TRUE(IsWindow(window));

    // Moving the splitter and a column, then Esc: nothing is stored.
    auto moveSplitter = [&](int to) {
        // Both rectangles are mapped into the window's client coordinates so the gap between tree
        // and list can be found.
        RECT treeRect, listRect;
        GetWindowRect(tree, &treeRect);
        GetWindowRect(list, &listRect);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&treeRect), 2);
        MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&listRect), 2);
        const int y = (treeRect.top + treeRect.bottom) / 2;
        // The midpoint between the tree's right edge and the list's left edge, where the splitter
        // lies; the drag sends move, press, move and release there.
        const int gap = (treeRect.right + listRect.left) / 2;
        SendMessageA(window, WM_MOUSEMOVE, 0, MAKELPARAM(gap, y));
        SendMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(gap, y));
        SendMessageA(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(to, y));
        SendMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(to, y));
    };
    moveSplitter(220);
    RECT treeRect;
    GetWindowRect(tree, &treeRect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&treeRect), 2);
    // Kept to compare with the tree's edge after the window is reopened.
    const int splitterLeft = treeRect.right;
    ListView_SetColumnWidth(list, COLUMN_SUBJECT, 201);
    recorder.Answer(IDYES);
    Close(IDCANCEL);
    intptr_t value = 0;
    // Leaving with Esc stores nothing, so each of these settings is still absent.
    EXPECT_EQ(GetSetting(SETTING_MSG_DLG_SLIDER_POS, &value), ST_BAD_ARGUMENT);
    EXPECT_EQ(GetSetting(SETTING_MSG_DLG_SUBJ_WIDTH, &value), ST_BAD_ARGUMENT);
    EXPECT_EQ(GetSetting(SETTING_MSG_DLG_X, &value), ST_BAD_ARGUMENT);

    // Without the question (ConfirmMsgDel stored as 0), and "&Close" stores it.
    GlobalSettingsBlock()->ConfirmMsgDel = 0;
    // ConfirmMsgDel at 0 means the marked message no longer brings a question.
    Open("Mail Box: Work", 2);
    moveSplitter(220);
    ListView_SetColumnWidth(list, COLUMN_SUBJECT, 201);
    // A click on the Close button itself; the thread is then joined here, since Close would post
    // the command again.
    Click(window, IDC_RESULT_CLOSE);
    EXPECT_TRUE(thread->Join(10000));
    thread.reset();
    window = nullptr;
    // Still only the two messages of the Esc closings, so closing with the button asked nothing.
    EXPECT_EQ(recorder.Messages().size(), 2u);
    ASSERT_EQ(GetSetting(SETTING_MSG_DLG_SLIDER_POS, &value), ST_OK);
    EXPECT_NEAR(static_cast<double>(value), 220.0, 1.0);
    ASSERT_EQ(GetSetting(SETTING_MSG_DLG_SUBJ_WIDTH, &value), ST_OK);
    EXPECT_EQ(value, 201);
    EXPECT_EQ(GetSetting(SETTING_MSG_DLG_FROM_WIDTH, &value), ST_OK);
    // The From width, never changed here, is stored as well.
    EXPECT_EQ(value, 129);
    EXPECT_EQ(GetSetting(SETTING_MSG_DLG_WIDTH, &value), ST_OK);

    // The next opening puts the splitter back where it was.
    Open("Mail Box: Work", 2);
    GetWindowRect(tree, &treeRect);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&treeRect), 2);
    // The reopened window puts the tree's right edge back where the first drag left it.
    EXPECT_EQ(treeRect.right, splitterLeft);
    EXPECT_EQ(ListView_GetColumnWidth(list, COLUMN_SUBJECT), 201);
    Close(IDCANCEL);
}

// The report is the reason to delete the message: without it sent, the
// message stays unmarked and the user hears why.
TEST_F(ResultWindowTest, ReturnAnErrorMarksTheMessageOnlyWhenTheReportWasSent)
{
    // DwnRtDir points at this folder, and the download-root hook reads it when the window looks
    // for a saved copy.
    TempFolder root;
    GlobalSettingsBlock()->DwnRtDir = DuplicateText(root.Path().c_str());
    Account* work = AddTestAccount("Work");
    MessageEntry* entry = AddEntry(work, "Spam <spam@example.com>", "Offer", "1.0KB", kMonday, MSG_READ, "u1");
    char name[kMessageFileNameSize];
    // false names the whole copy; the file is written under the account's folder so the window
    // finds it without a server.
    MessageFileName(&entry->Date, entry->Subject, entry->Uidl, false, name, sizeof name);
    CreateDirectoryA((root.Path() + "Work").c_str(), nullptr);
    const std::string saved = "Return-Path: <spam@example.com>\r\nFrom: Spam <spam@example.com>\r\n"
                              "Subject: Offer\r\n\r\nBuy now\r\n.\r\n";
    WriteWholeFile(root.Path() + "Work\\" + name, saved);
    Open("Mail Box: Work", 1);
    Select({0});

    struct Case {
        StatusCode result;
        const char* shown;
        uint32_t state;
    } cases[] = {
        {ST_NOT_READY, "The message was not returned and stays on the server: sending is not set up for this "
                       "account (an outgoing mail server and an e-mail address are needed).",
         MSG_READ},
        {ST_NOT_FOUND, "The message was not returned and stays on the server: it names no sender to return it to.",
         MSG_READ},
        {ST_SERVER_ERROR, "The message was not returned and stays on the server: the report could not be sent.",
         MSG_READ},
        {ST_OK, nullptr, MSG_DELETE},
    };
    // ST_OK comes last: each failing code leaves the entry read and adds a second message naming
    // the reason, and only the sent report marks it.
    for (const Case& c : cases) {
        g_calls.reportResult = c.result;
        const size_t shownBefore = recorder.Messages().size();
        recorder.Answer(IDYES);
        SendMessageA(window, WM_COMMAND, IDM_RESULT_RETURN_ERROR, 0);
        const std::vector<ShownMessage> shown = recorder.Messages();
        ASSERT_GE(shown.size(), shownBefore + 1);
        EXPECT_EQ(shown[shownBefore].text, "Message will be returned with an error \"user unknown\". Continue?");
        EXPECT_EQ(shown[shownBefore].title, "Confirmation");
        if (c.shown != nullptr) {
            ASSERT_EQ(shown.size(), shownBefore + 2);
            EXPECT_EQ(shown.back().text, c.shown);
        } else {
            EXPECT_EQ(shown.size(), shownBefore + 1);
        }
        EXPECT_EQ(entry->State, c.state) << c.result;
    }
    // The saved copy went to the report whole; nothing was previewed.
    EXPECT_EQ(g_calls.reports, 4);
    // The report seam got the file text whole, including its final ".\r\n".
    EXPECT_EQ(g_calls.reportText, saved);
    EXPECT_TRUE(g_calls.previews.empty());
    EXPECT_EQ(Image(0), IMAGE_ERROR);

    // Answering No returns nothing.
    recorder.Answer(IDNO);
    // No stops before the report seam, so the count stays at four.
    SendMessageA(window, WM_COMMAND, IDM_RESULT_RETURN_ERROR, 0);
    EXPECT_EQ(g_calls.reports, 4);
    recorder.Answer(IDYES);
    Close(IDCANCEL);
}

// A saved copy opens without a server; a partial one ("p") only when whole
// messages are not asked for.
TEST_F(ResultWindowTest, OpenReadsTheSavedCopyAndThePartialOneOnlyOutsideWholeMode)
{
    TempFolder root;
    GlobalSettings* settings = GlobalSettingsBlock();
    settings->DwnRtDir = DuplicateText(root.Path().c_str());
    // The count of lines Open First fetches; the menu shows it as "Open &First 7 Lines".
    settings->NLinesDwnLoad = 7;
    Account* work = AddTestAccount("Work");
    MessageEntry* entry = AddEntry(work, "Carol <carol@example.com>", "Budget: March?", "1.0KB", kTuesday, MSG_NEW,
                                   "ab:cd");
    char name[kMessageFileNameSize];
    MessageFileName(&entry->Date, entry->Subject, entry->Uidl, true, name, sizeof name);
    // "p" marks the partial copy, 260303-174205 comes from kTuesday, and ':' and '?' in the
    // subject and the uidl each become '_'.
    EXPECT_EQ(std::string(name), "p260303-174205-Budget_ March_-ab_cd.eml");
    CreateDirectoryA((root.Path() + "Work").c_str(), nullptr);
    const std::string saved = "From: Carol <carol@example.com>\r\nSubject: Budget: March?\r\n\r\nFirst lines\r\n.\r\n";
    WriteWholeFile(root.Path() + "Work\\" + name, saved);
    Open("Mail Box: Work", 1);
    Select({0});

    // The menu says how many lines "Open First" fetches.
    char text[64] = "";
    GetMenuStringA(GetMenu(window), IDM_RESULT_OPEN_FIRST, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Open &First 7 Lines");

    // Whole messages wanted: the partial copy is no answer, and without the
    // check engine nothing comes from a server either.
    settings->WholeMsg = 1;
    // With WholeMsg at 1 the partial copy is ignored, and with no engine the download fails,
    // leaving the entry new.
    SendMessageA(window, WM_COMMAND, IDM_OPEN, 0);
    ASSERT_EQ(recorder.Messages().size(), 1u);
    EXPECT_EQ(recorder.Messages()[0].text, "Failed to download message.");
    EXPECT_TRUE(g_calls.previews.empty());
    EXPECT_EQ(entry->State, MSG_NEW);

    // With WholeMsg at 0 the partial copy is read and handed to the preview seam unchanged.
    settings->WholeMsg = 0;
    SendMessageA(window, WM_COMMAND, IDM_OPEN, 0);
    ASSERT_EQ(g_calls.previews.size(), 1u);
    EXPECT_EQ(g_calls.previews[0], saved);
    // Opened means seen: the entry is read, and the list shows it so.
    EXPECT_EQ(entry->State, MSG_READ);
    EXPECT_EQ(Image(0), IMAGE_OLD);

    // Forward parses the same copy for the compose window.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDM_FORWARD, 1), 0);
    // Forward reuses the saved copy, parsing it for the compose seam; the preview count staying at
    // one shows it opened no preview.
    EXPECT_EQ(g_calls.composeCalls, 1);
    EXPECT_TRUE(g_calls.composeForward);
    EXPECT_EQ(g_calls.composeSubject, "Budget: March?");
    EXPECT_EQ(g_calls.composeAccount, "Work");
    EXPECT_EQ(g_calls.previews.size(), 1u);
    Close(IDCANCEL);
}

TEST_F(ResultWindowTest, ReplyComposeFilterAndClearLogReachTheirWindows)
{
    Account* work = AddTestAccount("Work");
    AddEntry(work, "Bob <bob@example.org>", "Minutes", "1.0KB", kMonday, MSG_NEW);
    AddEntry(work, "Eve <eve@example.org>", "Offer", "1.0KB", kTuesday, MSG_READ);
    Open("Mail Box: Work", 2);
    Select({1});

    // Reply passes the selected row's entry and its account, and no parsed message, so
    // composeSubject stays empty.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDM_REPLY, 1), 0);
    EXPECT_EQ(g_calls.composeCalls, 1);
    EXPECT_EQ(g_calls.composeAccount, "Work");
    ASSERT_NE(g_calls.composeEntry, nullptr);
    EXPECT_STREQ(g_calls.composeEntry->Subject, "Offer");
    EXPECT_FALSE(g_calls.composeForward);

    // Compose is not tied to a message: no account name and no entry.
    SendMessageA(window, WM_COMMAND, IDM_RESULT_COMPOSE, 0);
    EXPECT_EQ(g_calls.composeCalls, 2);
    EXPECT_EQ(g_calls.composeAccount, "");
    EXPECT_EQ(g_calls.composeEntry, nullptr);

    // The filter seam gets the selected row's From and Subject as shown.
    SendMessageA(window, WM_COMMAND, MAKEWPARAM(IDM_ADD_FILTER, 1), 0);
    EXPECT_EQ(g_calls.filterFrom, "Eve <eve@example.org>");
    EXPECT_EQ(g_calls.filterSubject, "Offer");

    // Clear Log drops every entry of the account; the server keeps the messages.
    SendMessageA(window, WM_COMMAND, IDM_RESULT_CLEAR_LOG, 0);
    // The list and the mailbox are both emptied by the command.
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(MailboxCount(work->Mailbox), 0u);
    // The tree item loses its count and its picture changes once the account has no entries.
    EXPECT_EQ(TreeTexts()[1], "Work #0");
    Close(IDCANCEL);
}

}  // namespace
