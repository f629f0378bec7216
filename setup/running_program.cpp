// running_program.cpp: asking a running Pigeonwatch to quit and waiting for
// its process to end (see running_program.h). Its program file stays in use
// until then, and writing over it would fail.
#include "setup/running_program.h"

namespace {

const char kMainWindow[] = "Pigeonwatch";  // the class and the title
constexpr UINT kQuitRequest = WM_USER + 103;
constexpr DWORD kPollMs = 50;

DWORD Remaining(DWORD start, DWORD timeoutMs)
{
    const DWORD spent = GetTickCount() - start;
    return spent < timeoutMs ? timeoutMs - spent : 0;
}

}  // namespace

bool EndRunningPigeonwatch(DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        HWND window = FindWindowA(kMainWindow, kMainWindow);
        if (window == nullptr)
            return true;
        if (Remaining(start, timeoutMs) == 0)
            return false;
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        HANDLE process = processId != 0 ? OpenProcess(SYNCHRONIZE, FALSE, processId) : nullptr;
        // The quit request shuts the program down (its settings are written
        // back meanwhile); WM_QUIT then ends its message loop.
        DWORD_PTR ignored = 0;
        SendMessageTimeoutA(window, kQuitRequest, 0, 0, SMTO_ABORTIFHUNG, Remaining(start, timeoutMs), &ignored);
        PostMessageA(window, WM_QUIT, 0, 0);
        if (process != nullptr) {
            const DWORD waited = WaitForSingleObject(process, Remaining(start, timeoutMs));
            CloseHandle(process);
            if (waited != WAIT_OBJECT_0)
                return false;
        } else {
            // A process that cannot be opened: its window going is all there
            // is to wait for.
            while (IsWindow(window) && Remaining(start, timeoutMs) > 0)
                Sleep(kPollMs);
            if (IsWindow(window))
                return false;
        }
    }
}
