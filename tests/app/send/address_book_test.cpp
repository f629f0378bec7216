// The address book picker over the stand-in address book library
// (tests/support/wab_stand_in.cpp), registered where the program looks for
// the system's: the tree of contacts, the lists filled from the owner's
// fields and written back, the buttons, the Delete key and Cancel, the use
// count, and what happens without a usable address book.
#include "app/send/address_book.h"

#include "app/resources/resource_ids.h"
#include "app/send/address_book_source.h"
#include "compose_driver.h"
#include "support/dialog_driver.h"
#include "support/registry_keys.h"
#include "support/test_files.h"

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

namespace {

const int kFieldIds[3] = {IDC_COMPOSE_TO, IDC_COMPOSE_CC, IDC_COMPOSE_BCC};

// The tree as "contact: address address" lines, in tree order.
std::vector<std::string> TreeLines(HWND tree)
{
    std::vector<std::string> lines;
    for (HTREEITEM contact = TreeView_GetRoot(tree); contact != nullptr;
         contact = TreeView_GetNextSibling(tree, contact)) {
        std::string line = TreeItemText(tree, contact) + ":";
        for (HTREEITEM address = TreeView_GetChild(tree, contact); address != nullptr;
             address = TreeView_GetNextSibling(tree, address))
            line += " " + TreeItemText(tree, address);
        lines.push_back(line);
    }
    return lines;
}

HTREEITEM FindNode(HWND tree, HTREEITEM first, const std::string& wanted)
{
    for (HTREEITEM item = first; item != nullptr; item = TreeView_GetNextSibling(tree, item)) {
        if (TreeItemText(tree, item) == wanted)
            return item;
    }
    return nullptr;
}

using Rows = std::vector<std::string>;

class AddressBookTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteWholeFile(contacts,
                       "# the stand-in's contacts\n"
                       "Zoe Young\tzoe@example.org\n"
                       "Bob Jones\tbob@work.example\tbob@home.example\n"
                       "*Friends\n"
                       "!Broken\tbroken@example.org\n"
                       "Ann Smith\tann@example.org\n"
                       "Nobody\n");
        SetEnvironmentVariableA("PW_WAB_CONTACTS", contacts.c_str());
        SetEnvironmentVariableA("PW_WAB_LOG", log.c_str());
    }
    void TearDown() override
    {
        if (picker != nullptr && IsWindow(picker))
            PostMessageA(picker, WM_COMMAND, IDCANCEL, 0);
        thread.reset();
        SetEnvironmentVariableA("PW_WAB_CONTACTS", nullptr);
        SetEnvironmentVariableA("PW_WAB_LOG", nullptr);
    }

    // Opens the picker on a thread of its own over an owner window whose
    // three fields hold the texts given; what the fields hold when the
    // picker has ended is kept in after.
    void Open(const char* to, const char* cc, const char* bcc)
    {
        fields = {to, cc, bcc};
        thread = std::make_unique<DialogThread>([this] {
            HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                         GetModuleHandleA(nullptr), nullptr);
            for (int i = 0; i < 3; ++i)
                CreateWindowExA(0, "EDIT", fields[i].c_str(), WS_CHILD | ES_AUTOHSCROLL, 0, 0, 10, 10, owner,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFieldIds[i])),
                                GetModuleHandleA(nullptr), nullptr);
            result = OpenAddressBook(owner, IDC_COMPOSE_TO, IDC_COMPOSE_CC, IDC_COMPOSE_BCC);
            for (int i = 0; i < 3; ++i)
                after[i] = GetText(owner, kFieldIds[i]);
            DestroyWindow(owner);
        });
        picker = thread->WaitForWindow("Address Book");
        ASSERT_NE(picker, nullptr);
        tree = GetDlgItem(picker, IDC_ABOOK_TREE);
    }
    Rows List(int id) const { return ListViewColumn(GetDlgItem(picker, id)); }
    void Choose(const std::string& contact, const std::string& address = "")
    {
        HTREEITEM node = FindNode(tree, TreeView_GetRoot(tree), contact);
        ASSERT_NE(node, nullptr) << contact;
        if (!address.empty()) {
            node = FindNode(tree, TreeView_GetChild(tree, node), address);
            ASSERT_NE(node, nullptr) << address;
        }
        TreeView_SelectItem(tree, node);
    }
    void DeleteRow(int listId, int row) { EXPECT_TRUE(PressDeleteOnRow(GetDlgItem(picker, listId), row)); }
    bool Ended()
    {
        const bool ended = thread->Join(10000);
        thread.reset();
        return ended;
    }

    TempFolder folder;
    std::string contacts = folder.File("contacts.txt");
    std::string log = folder.File("wab.log");
    MachineTextOverride registration{kWabRegistration, "", WabStandInPath().c_str()};
    MessageRecorder recorder;
    std::vector<std::string> fields;
    std::string after[3];
    StatusCode result = ST_OK;
    std::unique_ptr<DialogThread> thread;
    HWND picker = nullptr;
    HWND tree = nullptr;
};

TEST_F(AddressBookTest, ContactsAreSortedTheListsStartReversedAndOkWritesThemBack)
{
    Open("b@x.org, junk; a@x.org", "\"Smith, Ann\" <ann@example.org>", "");
    // Mail users only, each with its addresses, both sorted; the list and
    // the entry that cannot be opened are missing.
    EXPECT_EQ(TreeLines(tree), (Rows{"Ann Smith: ann@example.org", "Bob Jones: bob@home.example bob@work.example",
                                     "Nobody:", "Zoe Young: zoe@example.org"}));
    EXPECT_EQ(List(IDC_ABOOK_TO), (Rows{"a@x.org", "b@x.org"}));
    EXPECT_EQ(List(IDC_ABOOK_CC), (Rows{"\"Smith, Ann\" <ann@example.org>"}));
    EXPECT_EQ(List(IDC_ABOOK_BCC), Rows{});

    // An address node with its contact's name; a contact with its first
    // address; a contact without an address adds nothing.
    Choose("Ann Smith", "ann@example.org");
    Click(picker, IDC_ABOOK_ADD_TO);
    Choose("Bob Jones");
    Click(picker, IDC_ABOOK_ADD_CC);
    Choose("Nobody");
    Click(picker, IDC_ABOOK_ADD_BCC);
    Choose("Zoe Young", "zoe@example.org");
    Click(picker, IDC_ABOOK_ADD_TO);
    EXPECT_EQ(List(IDC_ABOOK_TO), (Rows{"a@x.org", "b@x.org", "\"Ann Smith\" <ann@example.org>",
                                        "\"Zoe Young\" <zoe@example.org>"}));
    EXPECT_EQ(List(IDC_ABOOK_CC), (Rows{"\"Smith, Ann\" <ann@example.org>", "\"Bob Jones\" <bob@home.example>"}));
    EXPECT_EQ(List(IDC_ABOOK_BCC), Rows{});

    DeleteRow(IDC_ABOOK_TO, 0);
    DeleteRow(IDC_ABOOK_TO, 2);
    EXPECT_EQ(List(IDC_ABOOK_TO), (Rows{"b@x.org", "\"Ann Smith\" <ann@example.org>"}));

    Click(picker, IDOK);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(result, ST_OK);
    EXPECT_EQ(after[0], "b@x.org, \"Ann Smith\" <ann@example.org>");
    EXPECT_EQ(after[1], "\"Smith, Ann\" <ann@example.org>, \"Bob Jones\" <bob@home.example>");
    EXPECT_EQ(after[2], "");
    // The book was opened once and everything it handed out was given back.
    EXPECT_EQ(ReadWholeFile(log), "WABOpen contacts 6\nreleased: objects 0 buffers 0\n");
    EXPECT_TRUE(recorder.Messages().empty());
}

TEST_F(AddressBookTest, CancelLeavesTheFieldsExactlyAsTheyWere)
{
    Open("b@x.org, junk; a@x.org", "", "x");
    Choose("Zoe Young");
    Click(picker, IDC_ABOOK_ADD_BCC);
    DeleteRow(IDC_ABOOK_TO, 0);
    EXPECT_EQ(List(IDC_ABOOK_BCC), (Rows{"\"Zoe Young\" <zoe@example.org>"}));
    Click(picker, IDCANCEL);
    ASSERT_TRUE(Ended());
    EXPECT_EQ(result, ST_CANCELLED);
    EXPECT_EQ(after[0], "b@x.org, junk; a@x.org");
    EXPECT_EQ(after[1], "");
    EXPECT_EQ(after[2], "x");
}

TEST_F(AddressBookTest, NestedUsersShareOneLoadedBook)
{
    ASSERT_EQ(LoadAddressBook(), ST_OK);
    Open("", "", "");
    Click(picker, IDCANCEL);
    ASSERT_TRUE(Ended());
    // The picker's own use ended, the outer one still holds the book.
    EXPECT_EQ(ReadWholeFile(log), "WABOpen contacts 6\n");
    UnloadAddressBook();
    EXPECT_EQ(ReadWholeFile(log), "WABOpen contacts 6\nreleased: objects 0 buffers 0\n");
    UnloadAddressBook();  // one too many does nothing
    EXPECT_EQ(ReadWholeFile(log), "WABOpen contacts 6\nreleased: objects 0 buffers 0\n");
}

TEST_F(AddressBookTest, WithoutAUsableAddressBookNothingIsShown)
{
    struct Case {
        const char* library;  // null: no registered library, WAB32.DLL then
        const char* what;
    };
    const Case cases[] = {
        {nullptr, "no library registered (and no WAB32.DLL)"},
        {"", "an empty registration"},
        {"Z:\\nonexistent\\wab32.dll", "a library that is not there"},
        {"version.dll", "a library without WABOpen"},
    };
    HWND owner = CreateWindowExA(0, "STATIC", "owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
    CreateWindowExA(0, "EDIT", "a@x.org", WS_CHILD, 0, 0, 10, 10, owner,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(IDC_COMPOSE_TO)), GetModuleHandleA(nullptr), nullptr);
    for (const Case& c : cases) {
        MachineTextOverride library(kWabRegistration, "", c.library);
        // Modal over this thread: it would not return while shown.
        EXPECT_EQ(OpenAddressBook(owner, IDC_COMPOSE_TO, IDC_COMPOSE_CC, IDC_COMPOSE_BCC), ST_SERVER_ERROR) << c.what;
        EXPECT_EQ(GetText(owner, IDC_COMPOSE_TO), "a@x.org") << c.what;
    }
    EXPECT_EQ(OpenAddressBook(nullptr, IDC_COMPOSE_TO, IDC_COMPOSE_CC, IDC_COMPOSE_BCC), ST_BAD_ARGUMENT);
    DestroyWindow(owner);
    EXPECT_TRUE(recorder.Messages().empty());
    EXPECT_EQ(ReadWholeFile(log), "");
}

}  // namespace
