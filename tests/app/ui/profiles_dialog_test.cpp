// The Profiles dialog over real profile files in a temporary folder and the
// real registry, worked through its controls.
#include "app/ui/profiles_dialog.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/resources/resource_ids.h"
#include "app/settings/profiles.h"
#include "support/dialog_driver.h"

namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;  // name, status

// Key under HKEY_CURRENT_USER whose PigeonwatchDefProfile value holds the default profile's path.
const char kBrindorKey[] = "Software\\Brindor";

// Returns "" when the key cannot be opened; the buffer starts empty, so a failed query also yields
// "".
std::string ReadDefaultValue()
{
    char value[600] = "";
    DWORD size = sizeof value;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kBrindorKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return "";
    RegQueryValueExA(key, "PigeonwatchDefProfile", nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    return value;
}

// The size passed includes the terminating null; writing "" is how the tests clear the default.
void WriteDefaultValue(const std::string& path)
{
    HKEY key = nullptr;
    RegCreateKeyExA(HKEY_CURRENT_USER, kBrindorKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueExA(key, "PigeonwatchDefProfile", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()),
                   static_cast<DWORD>(path.size() + 1));
    RegCloseKey(key);
}

// What the hooks saw.
struct HookLog {
    // The hooks are capture-less lambdas, so they record into this global log, which the tests
    // compare as an ordered list.
    std::vector<std::string> calls;
} g_log;

void Record(const std::string& call) { g_log.calls.push_back(call); }

// The first hook always answers false and the seventh ignores its argument; each of the others
// appends a fixed text, or one built from its argument, to g_log.
const ProfilesDialogHooks kHooks = {
    [](bool) { return false; },
    [] { Record("stop check"); },
    [] { Record("stop timers"); },
    [](bool enabled) { Record(enabled ? "settings on" : "settings off"); },
    [](void* window) { Record(window != nullptr ? "open" : "closed"); },
    [](uint32_t mode) { Record("schedule " + std::to_string(mode)); },
    [](void*) {},
    [] { Record("clear queue"); },
};

// A folder with profile files; "Home" is the default and the active profile
// when the dialog opens, as after a start with it.
class ProfilesDialog : public testing::Test {
protected:
    void SetUp() override
    {
        // Three empty profile files plus a .txt file, which must not appear in the list because
        // only .pwpf files are profiles.
        for (const char* name : {"Home", "Work", "Spare"})
            WriteWholeFile(folder_.File(std::string(name) + ".pwpf"), "");
        WriteWholeFile(folder_.File("notes.txt"), "not a profile");
        WriteDefaultValue(folder_.File("Home.pwpf"));
        // With Home as the default, StartProfiles activates it without showing the dialog.
        ASSERT_EQ(ST_OK, StartProfiles(nullptr));
        ASSERT_TRUE(IsProfileActive());
        ASSERT_STREQ("Home", ActiveProfileName());
        SetProfilesDialogHooks(&kHooks);
        // Cleared so the log holds only the calls the test itself causes.
        g_log.calls.clear();
    }
    // Deactivates the profile and clears the default so the next test starts with neither.
    void TearDown() override
    {
        DeactivateProfile();
        SetProfileActive(false);
        SetProfilesDialogHooks(nullptr);
        WriteDefaultValue("");
    }

    HWND Open()
    {
        // The modal dialog runs on its own thread; result_ receives its return value when it
        // closes.
        thread_ = std::make_unique<DialogThread>([this] { result_ = OpenProfilesDialog(nullptr, 3); });
        dialog_ = thread_->WaitForWindow("Pigeonwatch Profiles");
        list_ = GetDlgItem(dialog_, IDC_PROF_LIST);
        return dialog_;
    }
    int Close(int button)
    {
        // Close clicks the button, waits for the dialog thread to end, and returns what the dialog
        // returned.
        Click(dialog_, button);
        EXPECT_TRUE(thread_->Join());
        return result_;
    }
    Rows ListRows()
    {
        Rows rows;
        // Column 0 holds the profile name and column 1 its status; LVM_GETITEMTEXTA copies at most
        // cchTextMax bytes into pszText.
        int count = static_cast<int>(SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0));
        for (int row = 0; row < count; row++) {
            char name[300] = "", status[64] = "";
            LVITEMA item{};
            item.pszText = name;
            item.cchTextMax = sizeof name;
            SendMessageA(list_, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
            // The same item is reused for the status column by switching iSubItem and the buffer.
            item.iSubItem = 1;
            item.pszText = status;
            item.cchTextMax = sizeof status;
            SendMessageA(list_, LVM_GETITEMTEXTA, row, reinterpret_cast<LPARAM>(&item));
            rows.emplace_back(name, status);
        }
        return rows;
    }
    int RowOf(const std::string& name)
    {
        Rows rows = ListRows();
        for (size_t i = 0; i < rows.size(); i++) {
            if (rows[i].first == name)
                return static_cast<int>(i);
        }
        // -1 when no row has that name, which the tests use to check a profile is gone.
        return -1;
    }
    void Select(const std::string& name)
    {
        int row = RowOf(name);
        ASSERT_GE(row, 0) << name;
        LVITEMA item{};
        // LVM_SETITEMSTATE changes only the bits named in stateMask, here selected and focused, so
        // the dialog treats this row as the current one.
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessageA(list_, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    }
    // Ends the label editing under way with text typed (Enter), or cancels it (null).
    void FinishEditing(const char* text)
    {
        // LVM_GETEDITCONTROL returns null unless a label is being edited.
        HWND edit = reinterpret_cast<HWND>(SendMessageA(list_, LVM_GETEDITCONTROL, 0, 0));
        ASSERT_NE(nullptr, edit) << "no label is being edited";
        if (text != nullptr)
            SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
        // Enter commits the typed text and Escape cancels, keeping the label as the dialog
        // proposed it.
        SendMessageA(edit, WM_KEYDOWN, text != nullptr ? VK_RETURN : VK_ESCAPE, 0);
        SendMessageA(edit, WM_KEYUP, text != nullptr ? VK_RETURN : VK_ESCAPE, 0);
    }
    void Rename(const std::string& from, const char* to)
    {
        Select(from);
        // Clicking Rename starts label editing on the selected row.
        Click(dialog_, IDC_PROF_RENAME);
        FinishEditing(to);
    }

    TempFolder folder_;
    std::unique_ptr<DialogThread> thread_;
    HWND dialog_ = nullptr;
    HWND list_ = nullptr;
    int result_ = 0;
};

TEST_F(ProfilesDialog, OpensOnTheFolderWithStatusesAndStopsTheCheckFirst)
{
    ASSERT_NE(nullptr, Open());
    EXPECT_EQ(folder_.Path(), GetText(dialog_, IDC_PROF_DIRECTORY));
    EXPECT_EQ(folder_.File("Home.pwpf"), GetText(dialog_, IDC_PROF_CURRENT));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dialog_, IDC_PROF_DEFAULT)));
    // Rows come sorted by name; Home is both active and default, and notes.txt is not listed.
    EXPECT_EQ((Rows{{"Home", "active (default)"}, {"Spare", ""}, {"Work", ""}}), ListRows());
    // A second opening only brings this one forward.
    EXPECT_EQ(1, OpenProfilesDialog(nullptr, PROFILES_BUSY_PROFILES));
    EXPECT_EQ(2, Close(IDCANCEL));
    // The check and timers are stopped and settings disabled before "open" is reported; on
    // closing, "closed" comes before settings are enabled again.
    EXPECT_EQ((std::vector<std::string>{"stop check", "stop timers", "settings off", "open", "closed",
                                        "settings on"}),
              g_log.calls);
    EXPECT_STREQ("Home", ActiveProfileName());
}

TEST_F(ProfilesDialog, CreateNewAndCopyPickFreeNames)
{
    // Work gets content so its copies can be compared with it.
    WriteWholeFile(folder_.File("Work.pwpf"), "<PIGEONWATCH6>\r\n");
    ASSERT_NE(nullptr, Open());
    // Each New takes the first free name, "Pigeonwatch", then "Pigeonwatch1" and "Pigeonwatch2";
    // Escape keeps that name, and the file already exists with the status "new".
    for (const char* expected : {"Pigeonwatch", "Pigeonwatch1", "Pigeonwatch2"}) {
        Click(dialog_, IDC_PROF_NEW);
        FinishEditing(nullptr);
        EXPECT_EQ("new", ListRows()[RowOf(expected)].second) << expected;
        EXPECT_TRUE(FileExists(folder_.File(std::string(expected) + ".pwpf"))) << expected;
    }
    // Copying Work numbers its copies the same way and copies the file's content.
    for (const char* expected : {"Work1", "Work2"}) {
        Select("Work");
        Click(dialog_, IDC_PROF_COPY);
        FinishEditing(nullptr);
        EXPECT_GE(RowOf(expected), 0) << expected;
        EXPECT_EQ("<PIGEONWATCH6>\r\n", ReadWholeFile(folder_.File(std::string(expected) + ".pwpf")));
    }
    Close(IDCANCEL);
}

TEST_F(ProfilesDialog, RenamingRenamesTheFileOrRefuses)
{
    MessageRecorder messages;
    ASSERT_NE(nullptr, Open());
    // The name differs only in case, so no rename and no message follow.
    Rename("Home", "home");  // the same name without regard to case: nothing happens
    EXPECT_GE(RowOf("Home"), 0);
    EXPECT_TRUE(messages.Messages().empty());

    Rename("Spare", "Work");  // taken
    ASSERT_EQ(1u, messages.Messages().size());
    EXPECT_EQ("Error", messages.Messages()[0].title);
    // A name already taken is refused with one error message, and both files stay as they were.
    EXPECT_EQ("Profile \"" + folder_.File("Work.pwpf") + "\" already exist.", messages.Messages()[0].text);
    EXPECT_GE(RowOf("Spare"), 0);
    EXPECT_TRUE(FileExists(folder_.File("Spare.pwpf")));

    // Leading and trailing blanks and tabs are trimmed, so the file becomes Travel.pwpf.
    Rename("Spare", "  Travel \t");
    EXPECT_GE(RowOf("Travel"), 0);
    EXPECT_LT(RowOf("Spare"), 0);
    EXPECT_TRUE(FileExists(folder_.File("Travel.pwpf")));
    EXPECT_FALSE(FileExists(folder_.File("Spare.pwpf")));

    Rename("Travel", "");  // an empty name changes nothing
    EXPECT_GE(RowOf("Travel"), 0);
    Close(IDCANCEL);
    EXPECT_STREQ("Home", ActiveProfileName());
}

TEST_F(ProfilesDialog, DeleteRefusesTheActiveProfileAndAsksFirst)
{
    MessageRecorder messages;
    // Work is made the default while Home is active, to show that only the active profile is
    // refused, not the default one.
    WriteDefaultValue(folder_.File("Work.pwpf"));
    ASSERT_NE(nullptr, Open());
    Select("Home");
    Click(dialog_, IDC_PROF_DELETE);
    ASSERT_EQ(1u, messages.Messages().size());
    EXPECT_EQ("Cannot delete active profile.", messages.Messages()[0].text);
    EXPECT_TRUE(FileExists(folder_.File("Home.pwpf")));

    // With the answer No, the confirmation is shown but the file stays.
    messages.Answer(IDNO);
    Select("Work");
    Click(dialog_, IDC_PROF_DELETE);
    ASSERT_EQ(2u, messages.Messages().size());
    EXPECT_EQ("Confirmation", messages.Messages()[1].title);
    EXPECT_EQ("This operation cannot be undone.\n\nAre you sure you want to delete profile \"Work\"?",
              messages.Messages()[1].text);
    EXPECT_TRUE(FileExists(folder_.File("Work.pwpf")));

    messages.Answer(IDYES);
    // Work is still selected, and this time the answer is Yes.
    Click(dialog_, IDC_PROF_DELETE);
    EXPECT_FALSE(FileExists(folder_.File("Work.pwpf")));
    EXPECT_LT(RowOf("Work"), 0);
    Close(IDCANCEL);
    // Deleting the default profile leaves its path in the registry.
    EXPECT_EQ(folder_.File("Work.pwpf"), ReadDefaultValue());  // the default value stays as it was
}

TEST_F(ProfilesDialog, ActivateSwitchesProfileAndStoresTheDefault)
{
    ASSERT_NE(nullptr, Open());
    Select("Work");
    // Clicking Default only marks Work as default in the list; the registry is written when the
    // dialog closes through Activate.
    Click(dialog_, IDC_PROF_DEFAULT);
    EXPECT_EQ((Rows{{"Home", "active"}, {"Spare", ""}, {"Work", "default"}}), ListRows());
    EXPECT_EQ(folder_.File("Home.pwpf"), ReadDefaultValue());  // nothing written yet
    // Activate closes the dialog with 1, and "clear queue" appears between "open" and "closed".
    EXPECT_EQ(1, Close(IDC_PROF_ACTIVATE));
    // Accounts queued while the dialog was open belong to Home: the queue is
    // emptied before Home closes.
    EXPECT_EQ((std::vector<std::string>{"stop check", "stop timers", "settings off", "open", "clear queue",
                                        "closed", "settings on"}),
              g_log.calls);
    EXPECT_EQ(folder_.File("Work.pwpf"), ReadDefaultValue());
    EXPECT_TRUE(IsProfileActive());
    EXPECT_STREQ("Work", ActiveProfileName());
    EXPECT_TRUE(ProfilesChanged());
    // Home was closed and written back.
    EXPECT_EQ(0u, ReadWholeFile(folder_.File("Home.pwpf")).find("<PIGEONWATCH6>"));
}

TEST_F(ProfilesDialog, FailedSwitchFallsBackToThePreviousProfile)
{
    MessageRecorder messages;
    // Work's content is not a profile, so activating it fails, Home stays active, and the dialog
    // stays open for Cancel to return 2.
    WriteWholeFile(folder_.File("Work.pwpf"), "not a profile at all\r\n");
    ASSERT_NE(nullptr, Open());
    Select("Work");
    Click(dialog_, IDC_PROF_ACTIVATE);
    EXPECT_FALSE(messages.Messages().empty());  // the failure was reported
    EXPECT_TRUE(IsProfileActive());
    EXPECT_STREQ("Home", ActiveProfileName());
    EXPECT_EQ(folder_.File("Home.pwpf"), GetText(dialog_, IDC_PROF_CURRENT));
    EXPECT_EQ(2, Close(IDCANCEL));  // the dialog stayed open
}

// The first start: no default profile, and no profile in the documents folder
// (pointed at an empty temporary folder for the test).
class FirstStart : public testing::Test {
protected:
    void SetUp() override
    {
        // Points the documents folder's "Personal" value at the temporary folder, saving the old
        // value and its type so TearDown can restore or delete it.
        RegCreateKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
        DWORD size = sizeof saved_;
        hadValue_ = RegQueryValueExA(key_, "Personal", nullptr, &savedType_, reinterpret_cast<BYTE*>(saved_),
                                     &size) == ERROR_SUCCESS;
        savedSize_ = size;
        // Drops Path()'s last character, so the value holds the folder without its trailing
        // separator.
        std::string folder = folder_.Path().substr(0, folder_.Path().size() - 1);
        RegSetValueExA(key_, "Personal", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                       static_cast<DWORD>(folder.size() + 1));
        // No default profile, so StartProfiles has to open the dialog.
        WriteDefaultValue("");
        ConnectUiToSettings();
        SetProfilesDialogHooks(&kHooks);
    }
    void TearDown() override
    {
        if (hadValue_)
            RegSetValueExA(key_, "Personal", 0, savedType_, reinterpret_cast<const BYTE*>(saved_), savedSize_);
        else
            RegDeleteValueA(key_, "Personal");
        RegCloseKey(key_);
        DeactivateProfile();
        SetProfileActive(false);
        SetProfilesDialogHooks(nullptr);
        WriteDefaultValue("");
    }
    static constexpr const char* kShellFolders =
        "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
    TempFolder folder_;
    HKEY key_ = nullptr;
    bool hadValue_ = false;
    DWORD savedType_ = REG_SZ;
    DWORD savedSize_ = 0;
    char saved_[MAX_PATH * 2] = "";
};

TEST_F(FirstStart, OffersANewDefaultProfileInTheDocumentsFolder)
{
    // Cancel runs first and creates nothing, so the second run starts from the same empty folder;
    // only Activate creates Pigeonwatch.pwpf and stores it as the default.
    for (bool activate : {false, true}) {
        DialogThread thread([] { StartProfiles(nullptr); });
        HWND dialog = thread.WaitForWindow("Pigeonwatch Profiles");
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ(folder_.Path(), GetText(dialog, IDC_PROF_DIRECTORY));
        EXPECT_EQ("<No active profile>", GetText(dialog, IDC_PROF_CURRENT));
        HWND list = GetDlgItem(dialog, IDC_PROF_LIST);
        ASSERT_EQ(1, SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
        char name[64] = "", status[64] = "";
        LVITEMA item{};
        item.pszText = name;
        item.cchTextMax = sizeof name;
        SendMessageA(list, LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&item));
        item.iSubItem = 1;
        item.pszText = status;
        item.cchTextMax = sizeof status;
        SendMessageA(list, LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&item));
        EXPECT_STREQ("Pigeonwatch", name);
        EXPECT_STREQ("new (default)", status);
        Click(dialog, activate ? IDC_PROF_ACTIVATE : IDCANCEL);
        ASSERT_TRUE(thread.Join());
        EXPECT_EQ(activate, IsProfileActive());
        EXPECT_EQ(activate, FileExists(folder_.File("Pigeonwatch.pwpf")));
        EXPECT_EQ(activate ? folder_.File("Pigeonwatch.pwpf") : "", ReadDefaultValue());
    }
}

TEST(ProfileStatus, TextsOfTheFlags)
{
    // Going by the table, flag 1 reads "default", 2 "active" and 4 "new"; "new" replaces "active",
    // so 6 gives "new" and 7 "new (default)".
    const std::pair<uint32_t, const char*> cases[] = {
        {0, ""}, {1, "default"}, {2, "active"}, {3, "active (default)"},
        {4, "new"}, {5, "new (default)"}, {6, "new"}, {7, "new (default)"},
    };
    for (const auto& [flags, expected] : cases) {
        char text[64];
        ProfileStatusText(flags, text, sizeof text);
        EXPECT_STREQ(expected, text) << flags;
    }
}

}  // namespace
