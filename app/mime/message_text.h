// message_text.h: what a parsed message gives the user to read and keep: its
// display text, decoded header values, attachment names and attachment bytes.
#pragma once
#include "common/code_page.h"
#include "app/mime/mime_message.h"
#include "common/status_code.h"

#include <cstddef>

// The text of the part FindPart chooses for want, decoded (base64 or
// quoted-printable), converted to the display code pages (KOI8-R to
// Windows-1251, ISO-8859-2 to Windows-1250, UTF-8 to the code page), and, for
// WantPlainText or WantHtmlText on an HTML part, reduced to plain text.
// *text is a new terminated buffer (free() it); *size is the body's size
// before conversion (for an undecoded body it counts the terminator).
// ST_BAD_ARGUMENT, ST_NOT_FOUND (no such part) or ST_NO_MEMORY.
StatusCode GetMessageTextWith(const MimeMessage* message, uint32_t want, const AnsiCodePage* codePage,
                              char** text, size_t* size);
// The same with the system's code page (Windows build only).
StatusCode GetMessageText(const MimeMessage* message, uint32_t want, char** text, size_t* size);

// GetHeaderValue (common/header_value.h) on the message's raw text.
StatusCode GetMessageHeaderValue(const MimeMessage* message, const char* key, char* dst, size_t capacity);

// The name to show and to save an attachment under, at most capacity - 1
// characters, returned in buffer; null for a missing argument or a record
// without owner. A record without a file name gets one, kept in the record:
// "<subject>.eml" for an embedded message, else "ath%05d.dat" by its position
// in the attachment list. The name given back is always a bare file name (see
// SafeFileName), whatever the message claimed.
char* GetAttachmentName(MimePart* record, char* buffer, size_t capacity);

// Makes a name from a message safe to use as a file name inside a folder the
// user chose: directories and a drive letter are dropped, and so are control
// characters, \ / : * ? " < > | and every run of two or more dots in what is
// left (so "a.?.b" gives "ab"); a Windows device name (CON, PRN,
// AUX, NUL, COM0-COM9, LPT0-LPT9, CONIN$, CONOUT$, with any extension) gets
// a leading "_". Returns the length written (at most capacity - 1); 0 when
// nothing usable is left.
size_t SafeFileName(const char* name, char* out, size_t capacity);

// The decoded bytes of a base64, quoted-printable or uuencoded record in a new
// buffer of body length + 1 bytes (free() it), with their count.
// ST_BAD_ENCODING for another encoding, ST_SERVER_ERROR when decoding failed
// (a body outside the text, or no memory for the bytes), ST_BAD_ARGUMENT for
// missing arguments.
StatusCode DecodeAttachment(const MimePart* record, unsigned char** bytes, size_t* count);
