// shell_seams.h: the windows and services the shell opens but does not own.
//
// The Settings dialog, the result window, the compose and preview windows,
// the Profiles dialog, the uninstall, the help viewer and the dial-up line
// come from their own modules. Each enters here as a function pointer; until
// one is supplied, its default behaves as "not there" (a short message where
// the user asked for a window, nothing otherwise). Fill them once at start-up;
// a null member restores the default.
#pragma once
#include "app/engine/mail_records.h"

#include <windows.h>

struct ShellSeams {
    // The Settings dialog, modal over owner (null: no owner).
    void (*showSettingsDialog)(HWND owner);
    // True (and brought to the front when asked) while the Settings dialog is open.
    bool (*settingsDialogOpen)(bool bringToFront);
    // The result window: open it or bring it to the front.
    void (*showResultWindow)();
    // The result window's handle, null while it is closed.
    HWND (*resultWindow)();
    // New mail seen by the user: marks an account's (or, with null, every
    // account's) new and unread messages as read.
    void (*acknowledgeNewMail)(Account* account);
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
    // The help viewer for the help file.
    void (*help)(HWND owner, const char* helpFile, UINT command, ULONG_PTR data);
    // Dial-up: dial the entry; hang up after a run (newMail: there was new
    // mail); whether a dial-up connection is up.
    void (*dial)(const char* entry);
    void (*hangUp)(bool newMail);
    bool (*dialupConnected)();
};

const ShellSeams& Seams();
void SetShellSeams(const ShellSeams* seams);

// The default acknowledgement: MailboxMarkAllRead on each account whose
// DontCleanOldMsgs is clear; for all accounts, when no check runs, the flash
// stops and the tray icon and tip are renewed. While the check thread works
// on the mailboxes the marking waits for EndMailboxWork, which carries it out
// before the run renews the tray icon and tip.
void AcknowledgeNewMailDefault(Account* account);

// The check thread works on the mailboxes between these two calls.
void BeginMailboxWork();
void EndMailboxWork();
