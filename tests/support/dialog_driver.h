// dialog_driver.h: drives the program's modal dialogs from a test. The dialog
// runs on a thread of its own (as it would in the program, where its caller
// waits in it); the test finds the dialog window, works its controls with
// window messages, and reads back what they show.
#pragma once
#include "support/test_files.h"

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

// Runs body on a new thread. Join() waits for it (and fails the test after
// timeoutMs).
class DialogThread {
public:
    explicit DialogThread(std::function<void()> body);
    ~DialogThread();
    DWORD Id() const { return id_; }
    // The first visible dialog window of the thread, waiting up to timeoutMs.
    HWND WaitForDialog(int timeoutMs = 10000) const;
    // A visible window of the thread whose title is title.
    HWND WaitForWindow(const char* title, int timeoutMs = 10000) const;
    bool Join(int timeoutMs = 10000);
    // Without waiting or failing: the visible window of the thread whose
    // title is title (null when there is none now), and whether the thread
    // has ended.
    HWND VisibleWindow(const char* title) const;
    bool Ended() const;

private:
    static DWORD WINAPI Run(void* self);
    std::function<void()> body_;
    HANDLE thread_ = nullptr;
    DWORD id_ = 0;
};

// Presses a button (or sends a command) as a click would.
void Click(HWND dialog, int id);
// Clicks the control itself (BM_CLICK): a check box or radio button changes
// its state as under the mouse before its dialog hears of it.
void Press(HWND dialog, int id);
// The child dialog of parent (a page of a tabbed dialog) that holds the
// control id; null when none does.
HWND FindChildDialog(HWND parent, int id);
void SetText(HWND dialog, int id, const char* text);
std::string GetText(HWND dialog, int id);
std::string WindowText(HWND window);
bool IsChecked(HWND dialog, int id);
void SetChecked(HWND dialog, int id, bool checked);
// The file name field of the system's open or save dialog (a combo box's
// edit, or an edit).
HWND FileDialogNameField(HWND fileDialog);
// The texts of a list box's entries, in list order.
std::vector<std::string> ListBoxTexts(HWND dialog, int id);
// The texts of a combo box's entries, in list order.
std::vector<std::string> ComboBoxTexts(HWND dialog, int id);
// The text of a list view's cell, and the texts of one column in row order.
std::string ListViewText(HWND list, int row, int column = 0);
std::vector<std::string> ListViewColumn(HWND list, int column = 0);
// The text of a tree view's item.
std::string TreeItemText(HWND tree, HTREEITEM item);
// Chooses the combo box's entry that begins with text, and tells its dialog
// as a choice by the user does (CBN_SELCHANGE).
void ChooseComboBoxText(HWND dialog, int id, const char* text);
// The Delete key on a list view's row, as the keyboard gives it: the row is
// chosen, the key posted, and the call returns once the list has fewer rows
// (false when that did not happen within a few seconds).
bool PressDeleteOnRow(HWND list, int row);

// Message boxes shown through ShowMessage are recorded here instead of shown;
// each answers with the next button of Answers() (IDOK when none is left).
struct ShownMessage {
    unsigned style;
    std::string title;
    std::string text;
};
class MessageRecorder {
public:
    MessageRecorder();   // installs the hook
    ~MessageRecorder();  // removes it
    std::vector<ShownMessage> Messages() const;
    void Answer(int button);  // queues an answer

private:
    static int Hook(void* owner, unsigned style, const char* title, const char* text);
};

// A new empty folder under the temporary folder, removed with everything in
// it by the destructor.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& Path() const { return path_; }  // ends with a backslash
    std::string File(const std::string& name) const { return path_ + name; }

private:
    std::string path_;
};

bool FileExists(const std::string& path);
