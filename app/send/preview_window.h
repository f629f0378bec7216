// preview_window.h: the preview window ("Message preview: " and the
// subject): one received message with its From, Date, To, CC and Subject,
// its text (the plain text, the HTML reduced to text, or the whole source)
// and its attachments, which can be saved. From here the message is replied
// to or forwarded (the compose window, through the window seams), saved as a
// text file, printed, and its HTML shown in the web browser.
//
// A modeless window without owner; any number can be open. Each parses its
// own copy of the message and keeps it until it closes.
#pragma once
#include <windows.h>

#include <cstddef>

// Opens a preview of length bytes of text (0: up to its terminator) for the
// account named accountName (null or empty: none). The caller keeps its
// text. Failures to open show a message and leave no window.
void OpenPreviewWindow(const char* accountName, const char* text, size_t length);

// The preview's reach outside the program: the web browser. A null member
// (or table) takes the default.
struct PreviewHooks {
    // Opens the written page in the browser. Default: the shell's "open".
    void (*openInBrowser)(const char* path);
};
void SetPreviewHooks(const PreviewHooks* hooks);

// Fills the window seams' openPreviewWindow with this window.
void ConnectPreviewWindow();
