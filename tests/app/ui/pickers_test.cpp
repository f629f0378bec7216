// SaveTextAs through the system's save dialog, worked as a user would: the
// suggested name, the completed extension, cancelling, and a file that cannot
// be created.
#include "app/ui/pickers.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/resources/resource_ids.h"
#include "support/dialog_driver.h"

namespace {

// Dialog procedure that handles nothing itself: it answers TRUE only to WM_INITDIALOG, so the
// dialog sets its default focus, and FALSE to everything else, so default handling applies.
INT_PTR CALLBACK Passive(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}

// State for the EnumThreadWindows search: known is the save dialog, which is skipped, and found
// receives the first other visible standard dialog, or stays null.
struct BlockOtherWindow {
    HWND known;
    HWND found;
};

// "#32770" is the class of standard dialog windows; returning FALSE ends the enumeration at the
// first match.
BOOL CALLBACK OtherDialog(HWND window, LPARAM data)
{
    auto* state = reinterpret_cast<BlockOtherWindow*>(data);
    char className[32];
    GetClassNameA(window, className, sizeof className);
    if (window != state->known && IsWindowVisible(window) && strcmp(className, "#32770") == 0) {
        state->found = window;
        return FALSE;
    }
    return TRUE;
}

// Runs SaveTextAs over an owner whose edit holds the subject and whose label
// holds the body; the save dialog gets typed (null: cancelled). Returns the
// result and the name the dialog suggested.
StatusCode SaveThroughDialog(const char* typed, std::string* suggested, bool confirmOverwrite = false)
{
    // Stays 0xFFFFFFFF unless SaveTextAs returns inside the dialog thread and writes its status
    // here.
    StatusCode result = 0xFFFFFFFF;
    // SaveTextAs blocks in its modal save dialog, so the owner and the call run on a thread of
    // their own while this thread drives the dialog from outside.
    DialogThread thread([&] {
        HWND owner = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_LINES_TO_READ), nullptr,
                                        Passive, 0);
        // The subject holds ':' and '<' '>', which a file name cannot take; the tests expect the
        // suggestion "Re offer urgent", so those characters are dropped.
        SetDlgItemTextA(owner, IDC_LINES_COUNT, "Re: offer <urgent>");
        SetDlgItemTextA(owner, IDC_LINES_LABEL, "Body line\r\n");
        // The tests expect the written file to be this prefix followed by the label's text:
        // "Subject: offer\r\n\r\nBody line\r\n".
        result = SaveTextAs(owner, IDC_LINES_COUNT, 0, IDC_LINES_LABEL, "Subject: offer\r\n\r\n");
        DestroyWindow(owner);
    });
    HWND save = thread.WaitForWindow("Save As");
    if (save == nullptr)
        return result;
    *suggested = WindowText(FileDialogNameField(save));
    if (typed == nullptr) {
        PostMessageA(save, WM_COMMAND, IDCANCEL, 0);
    } else {
        // typed is a full path in the temporary folder, so the file lands there whatever folder
        // the dialog shows.
        SendMessageA(FileDialogNameField(save), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(typed));
        PostMessageA(save, WM_COMMAND, IDOK, 0);
        // An existing file makes the dialog ask about overwriting; this polls every 50 ms for up
        // to 10 s for that second dialog on the thread and answers Yes.
        if (confirmOverwrite) {
            BlockOtherWindow state{save, nullptr};
            for (int waited = 0; waited < 10000 && state.found == nullptr; waited += 50) {
                Sleep(50);
                EnumThreadWindows(thread.Id(), OtherDialog, reinterpret_cast<LPARAM>(&state));
            }
            EXPECT_NE(nullptr, state.found) << "no overwrite question";
            if (state.found != nullptr)
                PostMessageA(state.found, WM_COMMAND, IDYES, 0);
        }
    }
    // Waits up to 15 s for SaveTextAs to return and the owner to be destroyed.
    EXPECT_TRUE(thread.Join(15000));
    return result;
}

class SaveTextAsTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Registers ".pwtestlog" as a known file type; the size 8 counts the seven letters of
        // "txtfile" and its terminating null. TearDown deletes the key again.
        HKEY key = nullptr;
        RegCreateKeyExA(HKEY_CLASSES_ROOT, ".pwtestlog", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr);
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("txtfile"), 8);
        RegCloseKey(key);
    }
    void TearDown() override { RegDeleteKeyA(HKEY_CLASSES_ROOT, ".pwtestlog"); }
    TempFolder folder_;
};

TEST_F(SaveTextAsTest, SuggestsCleanNameAndCompletesTheExtension)
{
    const struct {
        const char* typed;
        const char* written;
    } cases[] = {
        {"notes", "notes.txt"},
        {"notes.pwtestlog", "notes.pwtestlog"},  // a registered type keeps its name
        {"draft.abc", "draft.abc.txt"},
    };
    // A name without an extension gets ".txt", a registered extension is kept, and an unregistered
    // ".abc" gets ".txt" added after it.
    for (const auto& c : cases) {
        std::string suggested;
        std::string typed = folder_.File(c.typed);
        EXPECT_EQ(ST_OK, SaveThroughDialog(typed.c_str(), &suggested)) << c.typed;
        EXPECT_EQ("Re offer urgent", suggested);
        EXPECT_EQ("Subject: offer\r\n\r\nBody line\r\n", ReadWholeFile(folder_.File(c.written))) << c.written;
        // Neither case may leave a doubled extension behind.
        for (const char* other : {"notes.pwtestlog.txt", "notes.txt.txt"})
            EXPECT_FALSE(FileExists(folder_.File(other))) << other;
    }
}

TEST_F(SaveTextAsTest, CancelWritesNothing)
{
    std::string suggested;
    EXPECT_EQ(ST_CANCELLED, SaveThroughDialog(nullptr, &suggested));
}

TEST_F(SaveTextAsTest, FileThatCannotBeCreatedIsReportedAsFailure)
{
    MessageRecorder messages;
    std::string path = folder_.File("locked.txt");
    WriteWholeFile(path, "kept");
    // Share mode 0 opens the file exclusively, so no one else can open it for writing while this
    // handle is held.
    HANDLE lock = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    std::string suggested;
    // confirmOverwrite is true because locked.txt already exists and the dialog asks before
    // replacing it.
    EXPECT_EQ(ST_FILE_ERROR, SaveThroughDialog(path.c_str(), &suggested, true));
    CloseHandle(lock);
    ASSERT_EQ(1u, messages.Messages().size());
    EXPECT_EQ("Error", messages.Messages()[0].title);
    // find returning 0 means the text starts with this quoted path.
    EXPECT_EQ(0u, messages.Messages()[0].text.find("Failed to create file \"" + path + "\""))
        << messages.Messages()[0].text;
    // The failed save left the earlier content untouched.
    EXPECT_EQ("kept", ReadWholeFile(path));
}

}  // namespace
