// compose_driver.cpp: compose windows on a thread of their own, and the
// address book stand-in's place.
#include "compose_driver.h"

#include "support/window_waits.h"

#include <gtest/gtest.h>

// Key below HKEY_LOCAL_MACHINE whose default value the tests point at the address book library to
// load.
const char kWabRegistration[] = "Software\\Microsoft\\WAB\\DLLPath";

namespace {

const char kCaption[] = "Pigeonsend";

BOOL CALLBACK CollectCompose(HWND window, LPARAM data)
{
    char title[32] = "";
    GetWindowTextA(window, title, sizeof title);
    // Only shown windows whose title is exactly this count. Returning TRUE keeps the enumeration
    // going.
    if (strcmp(title, kCaption) == 0 && IsWindowVisible(window))
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

std::vector<HWND> ComposeWindowsOf(DWORD thread)
{
    std::vector<HWND> windows;
    EnumThreadWindows(thread, CollectCompose, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

// Every window of the thread titled "Pigeonsend", shown or not.
BOOL CALLBACK CollectAnyCompose(HWND window, LPARAM data)
{
    char title[32] = "";
    GetWindowTextA(window, title, sizeof title);
    if (strcmp(title, kCaption) == 0)
        reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
    return TRUE;
}

// Hidden windows count here, unlike in ComposeWindowsOf, so a compose window that is merely hidden
// keeps the thread's loop running.
std::vector<HWND> OwnComposeWindows()
{
    std::vector<HWND> windows;
    EnumThreadWindows(GetCurrentThreadId(), CollectAnyCompose, reinterpret_cast<LPARAM>(&windows));
    return windows;
}

}  // namespace

std::string WabStandInPath()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    const std::string program(path);
    // Keeps the path up to and including its last backslash. With no backslash, npos + 1 wraps to
    // 0 and only the file name is returned.
    return program.substr(0, program.rfind('\\') + 1) + "pw_wab_stand_in.dll";
}

ComposeThread::ComposeThread(std::function<void()> open)
    : thread_([open] {
          open();
          MSG msg;
          // The check comes before each wait, so if open() made no compose window the thread ends
          // at once.
          while (!OwnComposeWindows().empty()) {
              // GetMessageA gives 0 for the WM_QUIT the destructor posts and -1 on failure. Either
              // way, the windows still open are destroyed without asking.
              if (GetMessageA(&msg, nullptr, 0, 0) <= 0) {
                  for (HWND window : OwnComposeWindows())
                      DestroyWindow(window);
                  break;
              }
              // Dialog keys go to whichever window is active, so Tab and Escape work in each of
              // several compose windows. A message IsDialogMessageA handles is not dispatched
              // again.
              HWND active = GetActiveWindow();
              if (active != nullptr && IsDialogMessageA(active, &msg))
                  continue;
              TranslateMessage(&msg);
              DispatchMessageA(&msg);
          }
      })
{
}

ComposeThread::~ComposeThread()
{
    PostThreadMessageA(thread_.Id(), WM_QUIT, 0, 0);
    thread_.Join(20000);
}

HWND ComposeThread::Window()
{
    if (first_ == nullptr)
        first_ = thread_.WaitForWindow(kCaption);
    return first_;
}

std::vector<HWND> ComposeThread::Windows(size_t count)
{
    std::vector<HWND> windows;
    PumpUntil([&] { return (windows = ComposeWindowsOf(thread_.Id())).size() >= count; }, 10000);
    for (HWND window : windows) {
        DWORD_PTR ignored = 0;
        // A sent WM_NULL is answered only once the compose thread is back in its loop, so each
        // window has finished what it was doing; the wait is up to 5 seconds per window.
        SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
    }
    if (!windows.empty() && first_ == nullptr)
        first_ = windows[0];
    return windows;
}

HWND ComposeThread::WaitForWindow(const char* title, int timeoutMs) const
{
    return thread_.WaitForWindow(title, timeoutMs);
}

bool ComposeThread::CloseOne(HWND window)
{
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    return PumpUntil([&] { return !IsWindow(window); }, 10000);
}

bool ComposeThread::Close()
{
    // With no first window nothing is posted. Closing the first window is followed by waiting for
    // every other compose window and for the thread.
    return Window() != nullptr && CloseOne(first_) && WaitClosed();
}

bool ComposeThread::WaitClosed()
{
    return PumpUntil([&] { return ComposeWindowsOf(thread_.Id()).empty(); }, 10000) && thread_.Join(10000);
}

std::string ComposeThread::ChooseFile(HWND window, UINT command, const char* title, const std::string& path)
{
    PostMessageA(window, WM_COMMAND, command, 0);
    HWND dialog = thread_.WaitForWindow(title);
    if (dialog == nullptr)
        return "";
    HWND field = FileDialogNameField(dialog);
    const std::string suggested = WindowText(field);
    // The suggested name is read before the field is changed. An empty path cancels instead of
    // typing.
    if (path.empty()) {
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
    } else {
        SendMessageA(field, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path.c_str()));
        PostMessageA(dialog, WM_COMMAND, IDOK, 0);
    }
    EXPECT_TRUE(PumpUntil([&] { return !IsWindow(dialog); }, 10000)) << title;
    // Answered once the command that opened the dialog has finished.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &ignored);
    return suggested;
}

void TypeInto(HWND window, int id, const char* text)
{
    HWND field = GetDlgItem(window, id);
    // Putting the caret after the last character, e.g. at 5 for a field holding hello, turns the
    // replacement into an append; TRUE lets it be undone.
    const int end = GetWindowTextLengthA(field);
    SendMessageA(field, EM_SETSEL, end, end);
    SendMessageA(field, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text));
}
