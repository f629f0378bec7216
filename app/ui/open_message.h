// open_message.h: getting a listed message's text for the result window:
// from its saved copy when there is one (found under the name it was saved
// under, message_file.h), otherwise from the server through a single
// retrieval of the check engine (whole, its first lines, or its headers).
#pragma once
#include "app/engine/mail_records.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

enum : uint32_t {
    OPEN_HEADERS_ONLY = 1,  // fetched: the headers only, not saved, the entry left unread
    OPEN_FIRST_LINES = 2,   // fetched: the first NLinesDwnLoad lines, without asking
    OPEN_RETURN_TEXT = 4,   // the text goes to the caller
    OPEN_NO_PREVIEW = 8,    // no preview window
};

struct OpenRequest {
    HWND window;            // owns the questions and the progress window
    Account* account;       // the selected account (null: none)
    MessageEntry* entry;    // the first selected row's entry (null: none)
    uint32_t flags;
    // The entry was seen (MailboxConfirm): the window shows the account anew.
    void (*accountChanged)(Account* account);
};

// Gets the message: unless OPEN_NO_PREVIEW it is shown in the preview window
// (without the server's status line); with OPEN_RETURN_TEXT the text comes
// back (free() it; a fetched text still begins with the server's status
// line) with its length, otherwise null. Null too when there was nothing to
// open, the user cancelled the lines question, or nothing came back ("Failed
// to download message." shown).
//
// The engine's modal wait may let a profile switch or a check replace the
// account's entries: the entry is looked up again by its id afterwards, and
// only an entry still listed is confirmed.
// *messageStart (when given) is where the message itself begins in the text
// given back: after the server's status line, or 0 for a saved copy.
char* OpenSelectedMessage(const OpenRequest& request, size_t* length, size_t* messageStart = nullptr);

// The saved copy of an entry, read whole (free() it), or null when there is
// none: the whole copy, or with whole false also the partial one.
char* ReadSavedCopy(const Account* account, const MessageEntry* entry, bool whole, size_t* length);
