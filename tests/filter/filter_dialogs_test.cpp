// The plug-in's dialogs driven through their controls, as a user works them:
// "Filters" (adding, editing, deleting, the Default boxes, Escape), "Edit
// Filter" (its checks and boxes) and "Add filter"; and what each leaves in
// the registry once the export that showed it has saved.
#include "plugin_library.h"

#include "filter/resources/resource_ids.h"
#include "support/dialog_driver.h"
#include "support/registry_keys.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

const std::string kStore = "Software\\Brindor\\Pigeonwatch";

class FilterDialogs : public ::testing::Test {
protected:
    void SetUp() override { DeleteRegistryTree(kStore); }
    void TearDown() override
    {
        Plugin().assignGlobal(nullptr);
        DeleteRegistryTree(kStore);
    }
};

// Presses a button whose handler opens a modal window: posted, so that the
// test goes on while the dialog's thread runs the new window.
void PressPosted(HWND dialog, int id)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// Ticks or clears a check box as a click does: the box changes, then its
// owner hears of the click.
void Tick(HWND dialog, int id, bool checked)
{
    SetChecked(dialog, id, checked);
    Click(dialog, id);
}

void Choose(HWND dialog, int id, int index)
{
    SendMessageA(GetDlgItem(dialog, id), CB_SETCURSEL, WPARAM(index), 0);
}

int Chosen(HWND dialog, int id)
{
    return int(SendMessageA(GetDlgItem(dialog, id), CB_GETCURSEL, 0, 0));
}

bool Enabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// The rows of the editor's list, each as its four cells joined by "|".
std::vector<std::string> Rows(HWND editor)
{
    HWND list = GetDlgItem(editor, IDC_FILTERS_LIST);
    std::vector<std::string> rows;
    const int count = int(SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    for (int row = 0; row < count; ++row) {
        std::string line;
        for (int column = 0; column < 4; ++column)
            line += (column ? "|" : "") + ListViewText(list, row, column);
        rows.push_back(line);
    }
    return rows;
}

void SelectRow(HWND editor, int row)
{
    LVITEMA item = {};
    item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
    item.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageA(GetDlgItem(editor, IDC_FILTERS_LIST), LVM_SETITEMSTATE, WPARAM(row), reinterpret_cast<LPARAM>(&item));
}

// Waits until the window is gone.
bool Gone(HWND window)
{
    for (int waited = 0; waited < 10000 && IsWindow(window); waited += 20)
        Sleep(20);
    return !IsWindow(window);
}

// Answers the message box of the dialog thread titled title with button,
// and returns its text once the box is gone.
std::string Answer(const DialogThread& thread, const char* title, int button)
{
    HWND box = thread.WaitForWindow(title);
    if (box == nullptr)
        return "";
    std::string text = GetText(box, 0xFFFF);
    PostMessageA(box, WM_COMMAND, button, 0);
    EXPECT_TRUE(Gone(box)) << title;
    return text;
}

// Fills the open "Edit Filter" dialog and stores the rule.
void FillRule(const DialogThread& thread, int field, int condition, const char* text, std::vector<int> boxes)
{
    HWND rule = thread.WaitForWindow("Edit Filter");
    ASSERT_NE(rule, nullptr);
    Choose(rule, IDC_RULE_FIELD, field);
    Choose(rule, IDC_RULE_CONDITION, condition);
    SetText(rule, IDC_RULE_TEXT, text);
    for (int box : boxes)
        Tick(rule, box, true);
    PressPosted(rule, IDC_RULE_STORE);
    EXPECT_TRUE(Gone(rule));
}

// Rules added in "Filters" are stored from 000 on, in the new form, with the
// action the boxes of "Edit Filter" stand for.
TEST_F(FilterDialogs, RulesAddedInFiltersAreStoredFromTheFirstValueInTheNewForm)
{
    OpenSet set("Work");
    std::atomic<uint32_t> result{12345};
    DialogThread thread([&] { result = Plugin().modify(set.get(), nullptr); });
    HWND editor = thread.WaitForWindow("Filters");
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(Rows(editor).empty());

    PressPosted(editor, IDC_FILTERS_ADD);
    HWND rule = thread.WaitForWindow("Edit Filter");
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(Chosen(rule, IDC_RULE_FIELD), -1) << "a new rule has no field yet";
    EXPECT_EQ(Chosen(rule, IDC_RULE_CONDITION), 0);
    EXPECT_FALSE(Enabled(rule, IDC_RULE_RETRIEVE));
    Tick(rule, IDC_RULE_SHOW, true);
    EXPECT_TRUE(Enabled(rule, IDC_RULE_RETRIEVE));
    Tick(rule, IDC_RULE_RETRIEVE, true);
    Tick(rule, IDC_RULE_SHOW, false);
    EXPECT_FALSE(Enabled(rule, IDC_RULE_RETRIEVE));

    PressPosted(rule, IDC_RULE_STORE);
    EXPECT_EQ(Answer(thread, "Error", IDOK), "Filter text is not specified.");
    SetText(rule, IDC_RULE_TEXT, "[list]");
    PressPosted(rule, IDC_RULE_STORE);
    EXPECT_EQ(Answer(thread, "Error", IDOK), "A part of the message header is not specified.\n");
    Choose(rule, IDC_RULE_FIELD, 2);  // Subject
    Choose(rule, IDC_RULE_CONDITION, 2);  // "Begins with"
    PressPosted(rule, IDC_RULE_STORE);  // nothing checked that counts: "No Action"
    ASSERT_TRUE(Gone(rule));

    PressPosted(editor, IDC_FILTERS_ADD);
    FillRule(thread, 0, 1, "spam", {IDC_RULE_SAVE_MESSAGE});  // To, "Does not contain"
    PressPosted(editor, IDC_FILTERS_ADD);
    FillRule(thread, 3, 0, "X-Priority: 1", {IDC_RULE_SHOW, IDC_RULE_RETRIEVE, IDC_RULE_NO_NOTIFY, IDC_RULE_RETURN});
    for (int waited = 0; waited < 10000 && Rows(editor).size() < 3; waited += 20)
        Sleep(20);
    EXPECT_EQ(Rows(editor), (std::vector<std::string>{"new|Subject|[list]|No Action", "new|To|spam|Save",
                                                      "new|Header|X-Priority: 1|Ignore & Show & Return"}));
    Tick(editor, IDC_FILTERS_DEFAULT_SAVE, true);
    PressPosted(editor, IDC_FILTERS_CLOSE);
    ASSERT_TRUE(thread.Join());
    EXPECT_EQ(result.load(), 0u);
    EXPECT_EQ(RegistryValues(RuleKey("Work")),
              (std::vector<std::string>{"000=<3 3 80000000>:[list]", "001=<1 2 10>:spam", "002=<4 1 6a>:X-Priority: 1",
                                        "All=#18"}));
}

TEST_F(FilterDialogs, EditingDeletingAndTheDefaultBoxesOfAStoredSet)
{
    PutRegistryText(RuleKey("Work"), "000", "<2 1 1>:offer");
    PutRegistryText(RuleKey("Work"), "001", "<3 1 19>:invoice");
    PutRegistryText(RuleKey("Work"), "002", "<4 2 40>:X-Mailer");
    PutRegistryNumber(RuleKey("Work"), "All", 0x13);
    OpenSet set("Work");
    std::atomic<uint32_t> result{12345};
    DialogThread thread([&] { result = Plugin().modify(set.get(), nullptr); });
    HWND editor = thread.WaitForWindow("Filters");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(Rows(editor), (std::vector<std::string>{"000|From|offer|Delete", "001|Subject|invoice|Show & Save & Delete",
                                                      "002|Header|X-Mailer|Ignore"}));
    EXPECT_TRUE(IsChecked(editor, IDC_FILTERS_DEFAULT_DELETE));
    EXPECT_TRUE(IsChecked(editor, IDC_FILTERS_DEFAULT_SAVE));

    // A double click on a row edits its rule; the row shows the new values.
    HWND list = GetDlgItem(editor, IDC_FILTERS_LIST);
    SelectRow(editor, 2);
    RECT cell = {LVIR_BOUNDS, 0, 0, 0};
    SendMessageA(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&cell));
    PostMessageA(list, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(cell.left + 40, (cell.top + cell.bottom) / 2));
    HWND rule = thread.WaitForWindow("Edit Filter");
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(GetText(rule, IDC_RULE_TEXT), "X-Mailer");
    EXPECT_EQ(Chosen(rule, IDC_RULE_FIELD), 3);
    EXPECT_EQ(Chosen(rule, IDC_RULE_CONDITION), 1);
    EXPECT_TRUE(IsChecked(rule, IDC_RULE_NO_NOTIFY));
    EXPECT_FALSE(IsChecked(rule, IDC_RULE_DELETE));
    SetText(rule, IDC_RULE_TEXT, "X-Mailer: Bulk");
    PressPosted(rule, IDC_RULE_STORE);
    ASSERT_TRUE(Gone(rule));
    EXPECT_EQ(Rows(editor)[2], "002|Header|X-Mailer: Bulk|Ignore");

    // "Edit Filter" on the second row, cancelled: nothing changes.
    SelectRow(editor, 1);
    PressPosted(editor, IDC_FILTERS_EDIT);
    rule = thread.WaitForWindow("Edit Filter");
    ASSERT_NE(rule, nullptr);
    EXPECT_TRUE(IsChecked(rule, IDC_RULE_SHOW) && IsChecked(rule, IDC_RULE_SAVE_MESSAGE));
    SetText(rule, IDC_RULE_TEXT, "changed");
    PressPosted(rule, IDCANCEL);
    ASSERT_TRUE(Gone(rule));

    // Deleting the second row asks first; "No" keeps it, "Yes" removes it.
    PressPosted(editor, IDC_FILTERS_DELETE);
    EXPECT_EQ(Answer(thread, "Confirmation", IDNO), "Are you sure you want to delete this filter?");
    PressPosted(editor, IDC_FILTERS_DELETE);
    EXPECT_EQ(Answer(thread, "Confirmation", IDYES), "Are you sure you want to delete this filter?");
    for (int waited = 0; waited < 10000 && Rows(editor).size() == 3; waited += 20)
        Sleep(20);
    EXPECT_EQ(Rows(editor), (std::vector<std::string>{"000|From|offer|Delete", "002|Header|X-Mailer: Bulk|Ignore"}));
    PressPosted(editor, IDC_FILTERS_DELETE_ALL);
    EXPECT_EQ(Answer(thread, "Confirmation", IDNO),
              "Are you sure you want to delete all filters?\nThis operation cannot be undone.");

    // Escape closes the editor as "&Close" does: the changed default is kept.
    Tick(editor, IDC_FILTERS_DEFAULT_SAVE, false);
    PostMessageA(list, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(thread.Join());
    EXPECT_EQ(result.load(), 0u);
    EXPECT_EQ(RegistryValues(RuleKey("Work")),
              (std::vector<std::string>{"000=<2 1 1>:offer", "001=<4 2 40>:X-Mailer: Bulk", "All=#1"}));
}

TEST_F(FilterDialogs, AFailedSaveIsShownAndLosesNothing)
{
    PutRegistryText(RuleKey("Work"), "000", "<2 1 1>:offer");
    PutRegistryNumber(RuleKey("Work"), "All", 0);
    OpenSet set("Work");
    ReadOnlyKey locked(RuleKey("Work"));
    std::atomic<uint32_t> result{12345};
    DialogThread thread([&] { result = Plugin().modify(set.get(), nullptr); });
    HWND editor = thread.WaitForWindow("Filters");
    ASSERT_NE(editor, nullptr);
    SelectRow(editor, 0);
    PressPosted(editor, IDC_FILTERS_DELETE);
    Answer(thread, "Confirmation", IDYES);
    Tick(editor, IDC_FILTERS_DEFAULT_DELETE, true);
    PressPosted(editor, IDC_FILTERS_CLOSE);
    EXPECT_EQ(Answer(thread, "Error", IDOK).substr(0, 39), "Failed to save the filters (0xF000F000)");
    ASSERT_TRUE(thread.Join());
    EXPECT_EQ(result.load(), ST_SERVER_ERROR);
    EXPECT_EQ(RegistryValues(RuleKey("Work")), (std::vector<std::string>{"000=<2 1 1>:offer", "All=#0"}));
}

TEST_F(FilterDialogs, AddFilterTurnsAMessagesFromIntoAGlobalRule)
{
    PutRegistryText(RuleKey("Work"), "000", "<3 1 1>:sale");
    OpenSet account("Work");
    OpenSet global("_GLB_SETTINGS_");
    Plugin().assignGlobal(global.get());
    std::atomic<uint32_t> result{12345};
    DialogThread thread(
        [&] { result = Plugin().blockMessage(account.get(), nullptr, 0, "Ann <ann@example.org>", "Hello there"); });
    HWND add = thread.WaitForWindow("Add filter");
    ASSERT_NE(add, nullptr);
    EXPECT_TRUE(IsChecked(add, IDC_ADD_GLOBAL));
    EXPECT_TRUE(IsChecked(add, IDC_ADD_FROM));
    PressPosted(add, IDOK);
    HWND rule = thread.WaitForWindow("Edit Filter");
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(GetText(rule, IDC_RULE_TEXT), "Ann <ann@example.org>");
    EXPECT_EQ(Chosen(rule, IDC_RULE_FIELD), 1);
    EXPECT_TRUE(IsChecked(rule, IDC_RULE_DELETE));
    PressPosted(rule, IDC_RULE_STORE);
    ASSERT_TRUE(thread.Join());
    EXPECT_EQ(result.load(), 0u);
    EXPECT_EQ(RegistryValues(RuleKey("_GLB_SETTINGS_")),
              (std::vector<std::string>{"000=<2 1 1>:Ann <ann@example.org>", "All=#0"}));
    EXPECT_EQ(RegistryValues(RuleKey("Work")), (std::vector<std::string>{"000=<3 1 1>:sale"})) << "untouched";
}

TEST_F(FilterDialogs, AddFilterWithoutItsTargetSetOrCancelledAddsNothing)
{
    OpenSet global("_GLB_SETTINGS_");
    Plugin().assignGlobal(global.get());
    // The account has no set: "Account" gives "Error".
    {
        std::atomic<uint32_t> result{12345};
        DialogThread thread([&] { result = Plugin().blockMessage(nullptr, nullptr, 0, "a@b", "Subject"); });
        HWND add = thread.WaitForWindow("Add filter");
        ASSERT_NE(add, nullptr);
        Tick(add, IDC_ADD_GLOBAL, false);
        Tick(add, IDC_ADD_ACCOUNT, true);
        PressPosted(add, IDOK);
        EXPECT_EQ(Answer(thread, "Error", IDOK), "Error");
        ASSERT_TRUE(thread.Join());
        EXPECT_EQ(result.load(), kFilterNothingAdded);
    }
    // The rule dialog cancelled, then "Add filter" itself.
    for (bool cancelRule : {true, false}) {
        std::atomic<uint32_t> result{12345};
        DialogThread thread([&] { result = Plugin().blockMessage(nullptr, nullptr, 0, "a@b", "Subject"); });
        HWND add = thread.WaitForWindow("Add filter");
        ASSERT_NE(add, nullptr);
        if (cancelRule) {
            Tick(add, IDC_ADD_FROM, false);
            Tick(add, IDC_ADD_SUBJECT, true);
            PressPosted(add, IDOK);
            HWND rule = thread.WaitForWindow("Edit Filter");
            ASSERT_NE(rule, nullptr);
            EXPECT_EQ(GetText(rule, IDC_RULE_TEXT), "Subject");
            PressPosted(rule, IDCANCEL);
        } else {
            PressPosted(add, IDCANCEL);
        }
        ASSERT_TRUE(thread.Join());
        EXPECT_EQ(result.load(), kFilterNothingAdded);
    }
    EXPECT_TRUE(RegistryValues(RuleKey("_GLB_SETTINGS_")).empty());
}

}  // namespace
