// The saved messages browser over a download root made here: the folders and
// their counts before and after a folder was opened, what the messages list
// reads from the file names, deleting single files (also one whose subject
// held a "-") and a whole folder, a root that is not there, an empty folder,
// and a double click that previews a file. The name rules themselves are
// tested natively (saved_names_test.cpp).
#include "app/ui/saved_messages.h"

#include "app/resources/resource_ids.h"
#include "app/settings/global_settings.h"
#include "app/settings/profiles.h"
#include "app/ui/window_seams.h"
#include "common/fixed_text.h"
#include "support/dialog_driver.h"
#include "support/test_files.h"
#include "support/window_waits.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_previews;

void Preview(const char*, const char* text, size_t length)
{
    g_previews.emplace_back(text, length);
}

const char* const kWhole[] = {"991231-235959-Hello-abc.eml", "000101-000000-Hi-x.eml",
                              "021210-090507-Re_ minutes_ (draft)-AB12CD34EF56GH78.eml"};
const char* const kPartial[] = {"p020304-050607-Re_ a-b-12345.eml", "p020305-000000-Part-y.eml"};

class SavedMessagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_previews.clear();
        WindowSeams seams = Seams();
        seams.openPreviewWindow = Preview;
        SetWindowSeams(&seams);
        const std::string profile = settingsFolder.File("Saved.pwpf");
        ASSERT_EQ(ActivateProfile(profile.c_str()), ST_OK);
        for (const char* folder : {"Work", ".x", ".abc", "Empty"})
            CreateDirectoryA(root.File(folder).c_str(), nullptr);
        for (const char* name : kWhole)
            WriteWholeFile(root.File("Work\\") + name, std::string("Subject: ") + name + "\r\n\r\nbody\r\n");
        for (const char* name : kPartial)
            WriteWholeFile(root.File("Work\\") + name, "Subject: partial\r\n\r\nfirst lines\r\n");
        WriteWholeFile(root.File("Work\\notes.txt"), "not a message");
        WriteWholeFile(root.File(".x\\010101-000000-x-y.eml"), "hidden");
        UseRoot(root.Path());
    }
    void TearDown() override
    {
        thread.reset();
        DeactivateProfile();
        SetWindowSeams(nullptr);
    }
    void UseRoot(const std::string& path)
    {
        free(GlobalSettingsBlock()->DwnRtDir);
        GlobalSettingsBlock()->DwnRtDir = DuplicateText(path.c_str());
    }
    void OpenDirectories()
    {
        thread = std::make_unique<DialogThread>([] { ShowSavedDirectories(nullptr); });
        directories = thread->WaitForWindow("Saved Directories");
        ASSERT_NE(directories, nullptr);
        tree = GetDlgItem(directories, IDC_SAVED_TREE);
    }
    // Root first, then the folders in their order on screen.
    std::vector<std::string> TreeTexts() const
    {
        std::vector<std::string> texts;
        HTREEITEM top = TreeView_GetRoot(tree);
        for (HTREEITEM item = top; item != nullptr;
             item = item == top ? TreeView_GetChild(tree, top) : TreeView_GetNextSibling(tree, item))
            texts.push_back(ItemText(item));
        return texts;
    }
    std::string ItemText(HTREEITEM item) const { return TreeItemText(tree, item); }
    HTREEITEM FindItem(const std::string& prefix) const
    {
        HTREEITEM top = TreeView_GetRoot(tree);
        for (HTREEITEM item = TreeView_GetChild(tree, top); item != nullptr; item = TreeView_GetNextSibling(tree, item)) {
            if (ItemText(item).rfind(prefix, 0) == 0)
                return item;
        }
        return nullptr;
    }
    // Opens a folder's messages from "Saved Directories".
    HWND OpenFolder(const char* name)
    {
        HTREEITEM item = FindItem(std::string(name) + " (");
        EXPECT_NE(item, nullptr) << name;
        TreeView_SelectItem(tree, item);
        PostMessageA(directories, WM_COMMAND, IDC_SAVED_OPEN, 0);
        HWND messages = thread->WaitForWindow((std::string("Saved Messages: ") + name).c_str());
        list = GetDlgItem(messages, IDC_SAVED_LIST);
        return messages;
    }
    std::string Cell(int row, int column) const { return ListViewText(list, row, column); }
    int Rows() const { return ListView_GetItemCount(list); }
    int RowOf(const std::string& subject) const
    {
        for (int row = 0; row < Rows(); ++row) {
            if (Cell(row, 0) == subject)
                return row;
        }
        return -1;
    }
    void Select(int row)
    {
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
        ListView_SetItemState(list, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    void CloseAll(HWND messages)
    {
        if (messages != nullptr && IsWindow(messages))
            PostMessageA(messages, WM_COMMAND, IDCANCEL, 0);
        PumpUntil([&] { return messages == nullptr || !IsWindow(messages); }, 5000);
        PostMessageA(directories, WM_COMMAND, IDCANCEL, 0);
        EXPECT_TRUE(thread->Join(10000));
        thread.reset();
    }

    TempFolder settingsFolder;
    TempFolder root;
    MessageRecorder recorder;
    std::unique_ptr<DialogThread> thread;
    HWND directories = nullptr;
    HWND tree = nullptr;
    HWND list = nullptr;
};

TEST_F(SavedMessagesTest, FolderCountsBeforeAndAfterOpeningAndWhatTheNamesSay)
{
    OpenDirectories();
    EXPECT_EQ(GetText(directories, IDC_SAVED_ROOT), root.Path());
    // "." folders of one or two characters are not listed; ".abc" is. Whole
    // copies only are counted until a folder is opened.
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{root.Path(), ".abc (0)", "Empty (0)", "Work (3)"}));

    HWND messages = OpenFolder("Work");
    ASSERT_EQ(Rows(), 5);
    // Each listing's entries come in at the top: the partial copies, listed
    // last, stand first.
    std::set<std::string> partialFirst = {Cell(0, 0), Cell(1, 0)};
    EXPECT_EQ(partialFirst, (std::set<std::string>{"Re_ a", "Part"}));
    const int hello = RowOf("Hello");
    const int hi = RowOf("Hi");
    ASSERT_GE(hello, 0);
    ASSERT_GE(hi, 0);
    EXPECT_NE(Cell(hello, 2).find("12/31/1999"), std::string::npos) << Cell(hello, 2);
    EXPECT_NE(Cell(hello, 2).find("11:59:59"), std::string::npos) << Cell(hello, 2);
    EXPECT_NE(Cell(hi, 2).find("1/1/2000"), std::string::npos) << Cell(hi, 2);
    EXPECT_GE(RowOf("Re_ minutes_ (draft)"), 0);
    EXPECT_EQ(Cell(hello, 1), "0.0KB");

    // A double click previews the file.
    Select(hello);
    NMITEMACTIVATE click{};
    click.hdr.hwndFrom = list;
    click.hdr.idFrom = IDC_SAVED_LIST;
    click.hdr.code = NM_DBLCLK;
    click.iItem = hello;
    SendMessageA(messages, WM_NOTIFY, IDC_SAVED_LIST, reinterpret_cast<LPARAM>(&click));
    ASSERT_EQ(g_previews.size(), 1u);
    EXPECT_EQ(g_previews[0], "Subject: 991231-235959-Hello-abc.eml\r\n\r\nbody\r\n");

    // Closed again, the folder counts every copy listed.
    PostMessageA(messages, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(messages) && TreeTexts().back() == "Work (5)"; }, 5000))
        << TreeTexts().back();
    CloseAll(nullptr);
}

TEST_F(SavedMessagesTest, DeleteRemovesFilesAndDeleteAllTheFolderItem)
{
    OpenDirectories();
    HWND messages = OpenFolder("Work");
    ASSERT_EQ(Rows(), 5);

    // The copy whose subject held "-": its file is found from the name read.
    const int row = RowOf("Re_ a");
    ASSERT_GE(row, 0);
    Select(row);
    recorder.Answer(IDNO);
    SendMessageA(messages, WM_COMMAND, IDC_SAVED_MESSAGE_DELETE, 0);
    EXPECT_EQ(Rows(), 5);
    recorder.Answer(IDYES);
    SendMessageA(messages, WM_COMMAND, IDC_SAVED_MESSAGE_DELETE, 0);
    EXPECT_EQ(Rows(), 4);
    EXPECT_FALSE(FileExists(root.File("Work\\p020304-050607-Re_ a-b-12345.eml")));
    EXPECT_EQ(recorder.Messages().back().text, "This operation cannot be undone. Continue?");
    // The row that now stands where the deleted one stood is selected.
    EXPECT_EQ(ListView_GetNextItem(list, -1, LVNI_SELECTED), row < 4 ? row : 3);

    // Delete All removes the saved messages and the folder's item; the folder
    // stays on disk for the other file in it.
    recorder.Answer(IDYES);
    PostMessageA(messages, WM_COMMAND, IDC_SAVED_MESSAGE_DELETE_ALL, 0);
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(messages) && FindItem("Work") == nullptr; }, 5000));
    for (const char* name : kWhole)
        EXPECT_FALSE(FileExists(root.File("Work\\") + name)) << name;
    EXPECT_TRUE(FileExists(root.File("Work\\notes.txt")));

    // "&Delete" on a folder item, after the question, removes its files and
    // the folder itself when nothing else is left in it.
    CreateDirectoryA(root.File("Old").c_str(), nullptr);
    WriteWholeFile(root.File("Old\\050505-050505-Old-o.eml"), "old");
    CloseAll(nullptr);
    OpenDirectories();
    TreeView_SelectItem(tree, FindItem("Old ("));
    recorder.Answer(IDYES);
    SendMessageA(directories, WM_COMMAND, IDC_SAVED_DELETE, 0);
    EXPECT_EQ(FindItem("Old ("), nullptr);
    EXPECT_FALSE(FileExists(root.File("Old")));
    CloseAll(nullptr);
}

TEST_F(SavedMessagesTest, AMissingRootAndAnEmptyFolder)
{
    OpenDirectories();
    HWND messages = OpenFolder("Empty");
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Header_GetItemCount(ListView_GetHeader(list)), 0);
    CloseAll(messages);

    UseRoot(root.File("no such folder"));
    OpenDirectories();
    EXPECT_EQ(TreeTexts(), (std::vector<std::string>{"...Failed to initialize download root..."}));
    // A second opening while it is open is refused and shows nothing.
    EXPECT_EQ(ShowSavedDirectories(nullptr), ST_NOT_READY);
    CloseAll(nullptr);
}

}  // namespace
