// shell_seams.h: the windows and services the shell opens but does not own.
//
// The Settings dialog, the result window, the compose and preview windows,
// the Profiles dialog and the uninstall come from their own modules. Each
// enters here as a function pointer; until one is supplied, its default
// behaves as "not there" (a short message where the user asked for a window,
// nothing otherwise). Fill them once at start-up; a null member restores the
// default.
#pragma once
#include <windows.h>

#include <cstddef>

struct ShellSeams {
    // The Settings dialog, modal over owner (null: no owner).
    void (*showSettingsDialog)(HWND owner);
    // The result window: open it or bring it to the front.
    void (*showResultWindow)();
    // A new message in the compose window.
    void (*openComposeWindow)();
    // The preview window over a message text.
    void (*openPreviewWindow)(const char* accountName, const char* text, size_t length);
    // The Profiles dialog (owner, busy mode bits): 1 when a profile was
    // activated, 2 when cancelled.
    int (*openProfilesDialog)(HWND owner, int mode);
    // "/uninstall" (after a running instance was asked to quit) and
    // "/delorig" (the self-deleting copy): the program's exit code.
    int (*uninstall)(const char* commandLine);
    int (*deleteOriginal)(const char* commandLine);
};

const ShellSeams& Seams();
void SetShellSeams(const ShellSeams* seams);
