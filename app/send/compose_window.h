// compose_window.h: the compose window ("Pigeonsend"), which writes and
// sends one message: a new one, a reply or a forward.
//
// A modeless window without owner: any number can be open, each with its own
// text, attachments and "sent once" mark. It sends from one of the accounts
// (the Send from group), to the To, CC and BCC lists (typed, or picked from
// the address book), with the attached files; sending waits behind the send
// progress dialog, and the window stays open afterwards ("Send Again" asks
// first). The message being written can be saved as a draft, a text file
// with an "X-Unsent: 1" line in its header, and opened again. The window
// keeps its place and size in the global settings (Comp_X...), refills its
// account list on UM_REBUILDTREE, and asks to save a changed text on Close
// when ConfirmReplySave is set.
#pragma once
#include "app/engine/mail_records.h"

struct MimeMessage;

// Opens a compose window. accountName chooses the sending account (the first
// whose name begins with it, letter case ignored; the first account when
// null or not found). A reply to an entry of the result window (entry) gets
// "RE: " and the entry's Reply-To or From; a reply to a parsed message
// (message, from the preview window) gets its Subject, Reply-To (or From) and
// CC unless an entry was given, and quotes its text part of wantCode
// (WantPlainText or WantHtmlText); forward (with a message) takes its
// subject with "FW: ", its plain text and its attachments, decoded again.
// Nothing given: a new message. The caller keeps what it passes; failures
// to open show a message and leave no window.
void OpenComposeWindow(const char* accountName, const MessageEntry* entry, const MimeMessage* message, int wantCode,
                       bool forward);

// Fills the window seams' openComposeWindow with this window.
void ConnectComposeWindow();
