// window_waits.cpp: message pumping until a condition holds.
#include "support/window_waits.h"

void PumpPending()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        PumpPending();
        if (done())
            return true;
        const DWORD elapsed = GetTickCount() - start;
        if (elapsed >= timeoutMs)
            return done();
        // Sleeps until a message arrives or a short time passes (for
        // conditions that change on other threads without a message here).
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

HWND WaitForWindow(const char* windowClass, const char* title, DWORD timeoutMs)
{
    HWND found = nullptr;
    PumpUntil([&] { return (found = FindWindowA(windowClass, title)) != nullptr; }, timeoutMs);
    return found;
}

HWND WaitForVisibleWindow(const char* title, DWORD timeoutMs)
{
    return WaitForVisibleWindow(nullptr, title, timeoutMs);
}

HWND WaitForVisibleWindow(const char* windowClass, const char* title, DWORD timeoutMs)
{
    HWND found = nullptr;
    PumpUntil(
        [&] {
            HWND window = FindWindowA(windowClass, title);
            if (window && IsWindowVisible(window))
                found = window;
            return found != nullptr;
        },
        timeoutMs);
    return found;
}
