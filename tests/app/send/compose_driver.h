// compose_driver.h: running compose windows in a test program, as the
// program's own thread runs them, and the address book stand-in's place.
#pragma once
#include "support/dialog_driver.h"

#include <windows.h>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

// Where the stand-in address book library (tests/support/wab_stand_in.cpp)
// is built: beside the test program. Registered as the default value of
// kWabRegistration below HKEY_LOCAL_MACHINE.
std::string WabStandInPath();
extern const char kWabRegistration[];

// Compose windows on a thread of their own: open() opens them there, then
// the thread handles their messages (dialog keys to the active one, as the
// program's loop does) until every compose window of the thread is closed.
// The destructor destroys what is still open without asking and joins.
class ComposeThread {
public:
    explicit ComposeThread(std::function<void()> open);
    ~ComposeThread();
    ComposeThread(const ComposeThread&) = delete;
    ComposeThread& operator=(const ComposeThread&) = delete;

    // The first compose window (waits for it); null after a failed wait.
    HWND Window();
    // Waits until count compose windows are open and returns them.
    std::vector<HWND> Windows(size_t count);
    // A visible window of the thread titled title (a dialog the window opened).
    HWND WaitForWindow(const char* title, int timeoutMs = 10000) const;

    // "C&lose" on the first window; true once every compose window is gone
    // and the thread has ended.
    bool Close();
    // "C&lose" on one window; true once that window is gone.
    bool CloseOne(HWND window);
    // True once every compose window is gone and the thread has ended.
    bool WaitClosed();

    // Posts command to window and works the file dialog titled title that it
    // opens: path typed and OK, or Cancel for an empty path. Returns the name
    // the dialog suggested. Returns once the dialog has gone and the window
    // has handled what followed.
    std::string ChooseFile(HWND window, UINT command, const char* title, const std::string& path);

private:
    DialogThread thread_;
    HWND first_ = nullptr;
};

// Adds text at the end of a field as typing does: the field counts as changed.
void TypeInto(HWND window, int id, const char* text);
