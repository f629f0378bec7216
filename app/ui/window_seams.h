// window_seams.h: the windows and services the program's windows open but
// this module does not hold.
//
// The Settings dialog, the result window, the compose and preview windows,
// the "User unknown" report, the filter plug-in's dialogs, the uninstall and
// the tray's flashing are built in modules of their own (some above this
// one). Each enters here as a function pointer, filled once at start-up by
// the module that builds it (or by a test); until then its default behaves
// as "not there": a short message where the user asked for a window, nothing
// (or a failure) otherwise. A null member restores the default.
#pragma once
#include "app/engine/mail_records.h"
#include "common/status_code.h"

#include <windows.h>

#include <cstddef>

struct MimeMessage;

struct WindowSeams {
    // The Settings dialog, modal over owner (null: no owner).
    void (*showSettingsDialog)(HWND owner);
    // The result window: open it or bring it to the front.
    void (*showResultWindow)();
    // The compose window: for the account (name, or null for the first
    // account), replying to entry (or null), forwarding the parsed message
    // (or null), quoting the text part of wantCode (WantPlainText or
    // WantHtmlText), forward set for a forward. Nothing for all five: a new
    // message.
    void (*openComposeWindow)(const char* accountName, const MessageEntry* entry, const MimeMessage* message,
                              int wantCode, bool forward);
    // The preview window over a message text, which it copies.
    void (*openPreviewWindow)(const char* accountName, const char* text, size_t length);
    // The Profiles dialog (owner, busy mode bits): 1 when a profile was
    // activated, 2 when cancelled.
    int (*openProfilesDialog)(HWND owner, int mode);
    // Returns the message to its sender with a "User unknown" report, asking
    // and showing progress over owner unless detached. ST_OK when sent.
    // Default: ST_NOT_READY.
    StatusCode (*returnUserUnknown)(HWND owner, Account* account, const char* messageText, bool detached);
    // The filter plug-in: whether it is there (its buttons are hidden when
    // not); the rule editor for a rule set, modal over owner; the "Add
    // filter" dialog for a message's From and Subject, which returns 0 when a
    // rule was added. Defaults: not there, and -1.
    bool (*filterAvailable)();
    int (*filterModify)(void* filterSet, HWND owner);
    int (*filterBlockMessage)(void* filterSet, HWND owner, const char* from, const char* subject);
    // The uninstall (full for the "/uninstall" start, owner): 1 when it ran,
    // 0 when the user declined. Default: 0.
    int (*uninstall)(bool full, HWND owner);
    // "/delorig", the self-deleting copy: the process's exit code. Default: 0.
    int (*deleteOriginal)(const char* commandLine);
    // A window that shows the new mail was activated: the tray's new-mail
    // flashing stops. Default: nothing.
    void (*stopFlashing)();
    // The double-click action (setting "DefMenu") changed: the tray menu
    // marks it as its default item. Default: nothing.
    void (*trayDefaultChanged)();
};

const WindowSeams& Seams();
void SetWindowSeams(const WindowSeams* seams);
