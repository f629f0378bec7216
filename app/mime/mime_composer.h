// mime_composer.h: outgoing messages: one text part and any number of files.
//
// A message without attachments goes out as a single text/plain part declared
// 8bit; with attachments it is multipart/mixed with the text part first and a
// base64 part per file, the file attached last going first. Lines go out
// through a LineSink (the SMTP client's SendLine), which adds CR LF itself.
#pragma once
#include "app/mime/mime_message.h"
#include "common/status_code.h"

#include <cstddef>

struct LineSink {
    // Sends one line (without its CR LF); a text with its own line breaks is
    // one call. Returns the send status.
    StatusCode (*sendLine)(void* context, const char* line);
    void* context;
};

// An empty message: one empty head part, no attachments; null without memory.
MimeMessage* NewComposedMessage();
void ReleaseComposedMessage(MimeMessage* message);

// Replaces the head part's text with a copy of text and its info with *info
// (null: no charset), then sets kind KindText and encoding EncodingNone.
// ST_BAD_ARGUMENT for a missing message or text; ST_NO_MEMORY.
StatusCode SetComposedText(MimeMessage* message, const char* text, const PartInfo* info);

// Adds an attachment: bytes/size when given (encoded as they are), else the
// whole file at path. The path, when given, is kept as the record's fileName.
// The new record comes back through *record when record is not null.
// ST_BAD_ARGUMENT without message or without both bytes and path;
// ST_SERVER_ERROR when the file cannot be read or is empty, or encoding fails.
StatusCode AddAttachment(MimeMessage* message, const void* bytes, size_t size, const char* path,
                         MimePart** record);

// Unlinks the record from its message's attachment list and frees it.
// ST_BAD_ARGUMENT for a missing record or one without owner.
StatusCode RemoveAttachment(MimePart* record);

bool HasAttachments(const MimeMessage* message);

// Writes the MIME header lines and the body: "MIME-Version: 1.0", then the
// text part alone, or a multipart/mixed header, an empty line, the text part,
// each attachment and the closing delimiter. Returns ST_OK; single send
// failures are not looked at (the SMTP client notices at the final ".").
StatusCode WriteMimeBody(const MimeMessage* message, const LineSink* sink);

// Writes one part (after "--boundary" when boundary is given) and returns the
// status of its last line.
StatusCode WritePart(const LineSink* sink, const PartInfo* info, const char* name, const char* data,
                     const char* boundary);

// A new boundary text of the form "boundary_" three capitals A..Y and three
// numbers, into out (at least 32 bytes); seed 0 takes the current time.
void MakeBoundary(char* out, size_t capacity, unsigned seed);
