// main_window.h: the program's start, its hidden main window, the message
// loop and the shutdown.
//
// The main window (class and title "Pigeonwatch") is never shown: it owns the
// tray icon and the timers and receives the private messages of
// check_events.h, which are how the check engine and a second instance reach
// the user-interface thread.
#pragma once
#include "app/check/check_events.h"

#include <windows.h>

extern const char kMainWindowClass[];  // "Pigeonwatch", also the window's title

// The program: command line, single instance, start-up, message loop,
// shutdown. Returns the process exit code (1 for a second instance, -1 when
// start-up failed).
int RunPigeonwatch(HINSTANCE instance, const char* commandLine);

// Connects the modules the program wires together: the check engine's event
// sink (tray, progress window, sound, mail client), the POP3 session's seams
// (settings, password prompt, filtered messages), the message files
// (download root, account folder, error box) and the Profiles dialog's tray
// command. Start-up does it first; tests call it to run with the program's
// own wiring.
void ConnectShellHooks();

HINSTANCE AppInstance();
HWND MainWindow();

// Stops the whole program once: cancels and waits for a running check, stops
// the scheduler, removes the tray icon, closes the profile and ends the
// message loop. Call it on the user-interface thread; from another thread
// post UM_QUIT to the main window instead (RequestShutdown).
void Shutdown();
bool ShuttingDown();
