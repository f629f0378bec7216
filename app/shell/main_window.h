// main_window.h: the program's start, its hidden main window, the message
// loop and the shutdown.
//
// The main window (class and title "Pigeonwatch") is never shown: it owns the
// tray icon and the timers and receives the private messages below, which are
// how the check thread and a second instance reach the user-interface thread.
#pragma once
#include <windows.h>

#include <cstdint>

enum : UINT {
    UM_SHOWRESULT = WM_USER + 101,      // open the result window
    UM_NOTIFYNEWMAIL = WM_USER + 102,   // wParam: new and unread messages
    UM_QUIT = WM_USER + 103,            // shut down
    UM_REBUILDTREE = WM_USER + 104,     // rebuild the tray menu (and the result window's tree)
    UM_ACCOUNTUPDATED = WM_USER + 105,  // to the result window; lParam: the Account
    UM_SHOWFILTERED = WM_USER + 106,    // wParam: account name; lParam: message text
};

extern const char kMainWindowClass[];  // "Pigeonwatch", also the window's title

// The program: command line, single instance, start-up, message loop,
// shutdown. Returns the process exit code (1 for a second instance, -1 when
// start-up failed).
int RunPigeonwatch(HINSTANCE instance, const char* commandLine);

// Connects the modules the shell reaches through hooks: the Profiles dialog,
// the POP3 session's seams (settings, password prompt, preview) and the
// message files (download root, account folder, error box). Start-up does it
// first; tests call it to run with the program's own wiring.
void ConnectShellHooks();

HINSTANCE AppInstance();
HWND MainWindow();

// Stops the whole program once: cancels and waits for a running check, stops
// the scheduler, removes the tray icon, closes the profile and ends the
// message loop. Call it on the user-interface thread; from another thread
// post UM_QUIT to the main window instead.
void Shutdown();
bool ShuttingDown();

// The help system for the program's help file; nothing when it has no path.
void ShowHelp(UINT command, ULONG_PTR data);

// Windows with their own menus say when a menu loop starts and ends, which
// pauses the keyboard hook's accelerators and dialog keys.
void SetInMenuLoop(bool inMenu);

// Icon id of the program at size x size pixels, loaded once and kept (do not
// destroy it); null when there is no such icon.
HICON ProgramIcon(UINT id, int size);

// Gives the window its big icon (iconId, 0 for the program icon), brings it
// to the foreground, briefly topmost, raised, active and focused.
void BringToFront(HWND window, UINT iconId);

// The event the main window signals after it showed a filtered message.
HANDLE ShowEvent();

// Runs fn(argument) on the user-interface thread and returns when it is done:
// directly when called there, else by a message sent to the main window. The
// check thread starts and stops the main window's timers this way.
void CallOnUiThread(void (*fn)(intptr_t argument), intptr_t argument);

// On the user-interface thread: runs fn(argument) later, from the message
// loop (at once when there is no main window).
void PostToUiThread(void (*fn)(intptr_t argument), intptr_t argument);

// From any thread: shuts the program down on the user-interface thread.
void RequestShutdown();
