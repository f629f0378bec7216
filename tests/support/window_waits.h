// window_waits.h: waiting for a condition in Windows test programs, handling
// this thread's messages meanwhile (its windows and timers, and the calls the
// check engine hands to it), never for a fixed time.
#pragma once
#include <windows.h>

#include <functional>

// Handles the messages waiting for this thread, then returns.
void PumpPending();

// Handles this thread's messages until done() is true or timeoutMs has
// passed; returns done().
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs);

// A top-level window of any thread and process with that class and title
// (either may be null), shown or hidden; null when none came in time.
HWND WaitForWindow(const char* windowClass, const char* title, DWORD timeoutMs);

// As WaitForWindow, but only a visible window counts (a dialog is visible
// once it has been initialised).
HWND WaitForVisibleWindow(const char* title, DWORD timeoutMs);
HWND WaitForVisibleWindow(const char* windowClass, const char* title, DWORD timeoutMs);
