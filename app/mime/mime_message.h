// mime_message.h: a message split into its MIME parts.
//
// A parsed message owns one terminated copy of the raw text; its body parts
// and attachments are positions in that copy. Nothing is decoded by the
// parser: it only finds where things are and what they are, forgivingly, with
// plain substring searches (letter case ignored). It never fails on malformed
// input, and it stays bounded on hostile input: nesting and the part count
// are capped, and no byte of the text belongs to two parts.
//
// A composed message (mime_composer.h) uses the same records without raw text.
#pragma once
#include "common/mime_charset.h"
#include "common/status_code.h"

#include <cstddef>
#include <cstdint>

enum ContentKind : uint32_t {
    KindNone = 0,           // no Content-Type field
    KindMultipart = 99,     // multipart/... in which no boundary was found
    KindText = 103,         // text/... other than text/html
    KindHtml = 104,         // text/html
    KindAttachment = 107,   // any other type, or any part that carries a file name
    WantPlainText = 105,    // request: display text, plain preferred
    WantHtmlText = 106,     // request: display text, HTML preferred
};

enum TransferEncoding : uint32_t {
    EncodingNone = 0,
    EncodingBase64 = 2,
    EncodingQuotedPrintable = 4,
    EncodingUuencode = 8,   // uuencoded blocks found inside a text body
};

enum : uint32_t {
    ContentHasHtml = 1,
    ContentHasText = 2,
    ContentHasAttachments = 4,
};

struct PartInfo {
    uint32_t kind;          // ContentKind
    uint32_t charset;       // CharsetCode
    uint32_t encoding;      // TransferEncoding
    char contentType[128];  // media type as written, without parameters
    char charsetName[128];  // the charset parameter as written
};

struct MimeMessage;

struct MimePart {
    MimePart* next;
    MimeMessage* owner;
    PartInfo info;
    char* fileName;  // owned: from the header or a uuencode begin line, a generated
                     // name, or (composed) the path of the attached file
    char* data;      // owned: composed messages only
    uint32_t headerOffset, headerLength;  // 0, 0 for a uuencoded block
    uint32_t bodyOffset, bodyLength;
    uint32_t position;  // 1-based place in the attachment list, once numbered
};

struct MimeMessage {
    PartInfo info;           // the message as a whole
    MimePart* parts;         // never empty: the head part comes first
    MimePart* attachments;   // possibly empty
    char* text;              // owned, terminated raw text (null when composed or empty)
    uint32_t length;
    StatusCode parseStatus;  // ST_NO_MEMORY when the parse stopped for want of memory
    bool attachmentsNumbered;  // the attachments' positions are up to date; every
                               // change to the attachment list clears it
};

// Limits that keep hostile input bounded: sections nested deeper than this are
// not entered, and the parse stops when records made and sections that made
// none reach this count.
constexpr int kMaxMimeDepth = 100;
constexpr uint32_t kMaxMimeParts = 10000;

// Parses length bytes of text (0: up to its terminator) into a new message, or
// null when memory ran out. An empty or null text gives a message without text.
MimeMessage* ParseMessage(const char* text, size_t length);

// Frees the message, its records and their texts. Null is ignored.
void ReleaseMessage(MimeMessage* message);

// The owned raw text and its length (null and 0 for none).
const char* RawMessageText(const MimeMessage* message, uint32_t* length);

// The body part chosen for a kind or a request code (WantPlainText,
// WantHtmlText), or null. Request codes fall back to the other display kind
// (its last record) and then to the last record without a type. Attachments
// are never chosen.
MimePart* FindPart(const MimeMessage* message, uint32_t want);

// Copies the info of the part FindPart chooses, or the message's own info when
// none matches; want 0 copies nothing. ST_BAD_ARGUMENT without message or out.
StatusCode GetPartInfo(const MimeMessage* message, uint32_t want, PartInfo* out);

// ContentHasHtml | ContentHasText | ContentHasAttachments as found.
uint32_t GetContentFlags(const MimeMessage* message);

// The first attachment for previous null, else the record after previous.
MimePart* NextAttachment(const MimeMessage* message, const MimePart* previous);

// Internal to the mime module and the composer: a new zeroed record owned by
// message (null when memory ran out), and its release.
MimePart* NewMimePart(MimeMessage* message);
void FreeMimePart(MimePart* part);
