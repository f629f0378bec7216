// message_text.cpp: display text, header values, attachment names and
// attachment bytes of a parsed message.
#include "app/mime/message_text.h"

#include "app/mime/html_text.h"
#include "app/mime/mime_search.h"
#include "app/mime/uu_decode.h"
#include "common/fixed_text.h"
#include "common/header_value.h"
#include "common/mime_codecs.h"
#include "common/text_search.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

StatusCode GetMessageTextWith(const MimeMessage* message, uint32_t want, const AnsiCodePage* codePage,
                              char** text, size_t* size)
{
    if (message == nullptr || text == nullptr || codePage == nullptr)
        return ST_BAD_ARGUMENT;
    *text = nullptr;
    if (size != nullptr)
        *size = 0;
    MimePart* part = FindPart(message, want);
    if (part == nullptr)
        return ST_NOT_FOUND;
    const char* body = message->text != nullptr ? message->text + part->bodyOffset : "";
    size_t bodyLength = message->text != nullptr ? part->bodyLength : 0;
    char* buffer = static_cast<char*>(calloc(bodyLength + 1, 1));
    if (buffer == nullptr)
        return ST_NO_MEMORY;
    size_t length = 0;
    size_t reported = 0;
    if (part->info.encoding == EncodingBase64) {
        length = Base64DecodeInto(body, bodyLength, reinterpret_cast<unsigned char*>(buffer));
        reported = length;
    } else if (part->info.encoding == EncodingQuotedPrintable) {
        length = QuotedPrintableDecodeInto(body, bodyLength, reinterpret_cast<unsigned char*>(buffer));
        reported = length;
    } else {
        memcpy(buffer, body, bodyLength);
        length = bodyLength;
        reported = bodyLength + 1;
    }
    buffer[length] = '\0';
    // Display text ends at its first NUL.
    length = strlen(buffer);
    if (part->info.charset == CharsetKoi8r)
        Koi8rToWindows1251(buffer, length + 1, buffer, ptrdiff_t(length));
    else if (part->info.charset == CharsetIso88592)
        Iso88592ToWindows1250(buffer, length + 1, buffer, ptrdiff_t(length));
    else if (part->info.charset == CharsetUtf8)
        length = codePage->fromUtf8(buffer, length);
    if ((want == WantPlainText || want == WantHtmlText) && part->info.kind == KindHtml)
        HtmlToTextWith(buffer, length + 1, buffer, ptrdiff_t(length), codePage);
    *text = buffer;
    if (size != nullptr)
        *size = reported;
    return ST_OK;
}

StatusCode GetMessageHeaderValue(const MimeMessage* message, const char* key, char* dst, size_t capacity)
{
    if (message == nullptr)
        return ST_BAD_ARGUMENT;
    return GetHeaderValue(message->text != nullptr ? message->text : "", key, dst, capacity);
}

namespace {

// A name that Windows opens as a device in any folder, whatever follows its
// first dot and whatever the letter case ("nul.txt", "Com1.tar.gz", "aux .log").
bool IsDeviceName(const char* name)
{
    size_t stem = strcspn(name, ".");
    while (stem > 0 && name[stem - 1] == ' ')
        --stem;
    static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
    for (const char* device : kDevices) {
        if (stem == strlen(device) && EqualNoCase(name, device, stem))
            return true;
    }
    return stem == 4 && (EqualNoCase(name, "COM", 3) || EqualNoCase(name, "LPT", 3)) && name[3] >= '0' &&
           name[3] <= '9';
}

} // namespace

size_t SafeFileName(const char* name, char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return 0;
    out[0] = '\0';
    if (name == nullptr)
        return 0;
    // The last path component.
    const char* base = name;
    for (const char* p = name; *p != '\0'; ++p) {
        if (*p == '\\' || *p == '/')
            base = p + 1;
    }
    if (((base[0] >= 'A' && base[0] <= 'Z') || (base[0] >= 'a' && base[0] <= 'z')) && base[1] == ':')
        base += 2;
    // ".." in any place goes, with all the dots of its run. The rule holds
    // for the name written, not for the name given: dots that a removed
    // character stood between ("a.?.b") form a run too.
    size_t o = 0;
    size_t dots = 0;  // the run of dots read and not yet written
    for (const char* p = base; *p != '\0' && o < capacity - 1; ++p) {
        unsigned char c = (unsigned char)*p;
        if (c < 0x20 || c == 0x7F || strchr("\\/:*?\"<>|", c) != nullptr)
            continue;
        if (c == '.') {
            ++dots;
            continue;
        }
        if (dots == 1)
            out[o++] = '.';
        dots = 0;
        if (o < capacity - 1)
            out[o++] = char(c);
    }
    out[o] = '\0';
    // Windows drops trailing dots and blanks; a name of only those is none.
    while (o > 0 && (out[o - 1] == '.' || out[o - 1] == ' '))
        out[--o] = '\0';
    size_t start = 0;
    while (start < o && out[start] == ' ')
        ++start;
    size_t n = o - start;
    memmove(out, out + start, n + 1);
    if (n > 0 && IsDeviceName(out)) {
        // "_nul.txt" is a file; the last character goes when there is no room.
        if (n + 1 > capacity - 1)
            n = capacity - 2;
        memmove(out + 1, out, n);
        out[0] = '_';
        out[++n] = '\0';
        // That cut may leave a dot or a blank at the end ("_CONIN$." of
        // "CONIN$.txt"); the device's name itself stays.
        while (out[n - 1] == '.' || out[n - 1] == ' ')
            out[--n] = '\0';
    }
    return n;
}

namespace {

// The record's 1-based place in its message's attachment list. The whole list
// is numbered in one walk after each change to it, so naming every attachment
// of a message costs one walk, not one per attachment.
uint32_t AttachmentPosition(MimePart* record)
{
    MimeMessage* message = record->owner;
    if (!message->attachmentsNumbered) {
        uint32_t n = 0;
        for (MimePart* p = message->attachments; p != nullptr; p = p->next)
            p->position = ++n;
        message->attachmentsNumbered = true;
    }
    if (record->position != 0)
        return record->position;
    // A record outside the list (a body part) comes after its last record.
    uint32_t n = 1;
    for (MimePart* p = message->attachments; p != nullptr; p = p->next)
        ++n;
    return n;
}

// The decoded Subject of the message embedded in the record's body, searched
// in the embedded header only (from the line feed that ends the part's header,
// so that a Subject on its first line is found too, to its first blank line):
// the search never reaches past the body into the parts after it.
void EmbeddedSubject(const MimePart* record, char* subject, size_t capacity)
{
    subject[0] = '\0';
    const MimeMessage* message = record->owner;
    if (message->text == nullptr || record->bodyOffset == 0 ||
        uint64_t(record->bodyOffset) + record->bodyLength > message->length)
        return;
    size_t start = record->bodyOffset - 1;
    size_t end = size_t(record->bodyOffset) + record->bodyLength;
    size_t blank = FindInRange(message->text, start, end, "\r\n\r\n", 4);
    if (blank != kNotFound)
        end = blank + 4;
    char* header = static_cast<char*>(malloc(end - start + 1));
    if (header == nullptr)
        return;
    memcpy(header, message->text + start, end - start);
    header[end - start] = '\0';
    GetHeaderValue(header, "\nSubject:", subject, capacity);
    free(header);
}

// The generated name of a record without one.
char* GeneratedName(MimePart* record)
{
    const char* extension = "dat";
    if (EqualNoCase(record->info.contentType, "message/rfc822", 14) ||
        EqualNoCase(record->info.contentType, "message/partial", 15)) {
        extension = "eml";
        char subject[260];
        EmbeddedSubject(record, subject, sizeof subject);
        size_t n = strlen(subject) + 5;
        char* name = static_cast<char*>(malloc(n));
        if (name != nullptr)
            snprintf(name, n, "%s.%s", subject, extension);
        return name;
    }
    char* name = static_cast<char*>(malloc(32));
    if (name != nullptr)
        snprintf(name, 32, "ath%05u.%s", unsigned(AttachmentPosition(record)), extension);
    return name;
}

} // namespace

char* GetAttachmentName(MimePart* record, char* buffer, size_t capacity)
{
    if (record == nullptr || buffer == nullptr || capacity == 0 || record->owner == nullptr)
        return nullptr;
    buffer[0] = '\0';
    if (record->fileName == nullptr)
        record->fileName = GeneratedName(record);
    if (record->fileName == nullptr)
        return nullptr;
    if (SafeFileName(record->fileName, buffer, capacity) == 0) {
        // Nothing of the claimed name is usable: the positional name instead.
        char fallback[32];
        snprintf(fallback, sizeof fallback, "ath%05u.dat", unsigned(AttachmentPosition(record)));
        CopyText(buffer, capacity, fallback);
    }
    return buffer;
}

StatusCode DecodeAttachment(const MimePart* record, unsigned char** bytes, size_t* count)
{
    if (record == nullptr || bytes == nullptr || record->owner == nullptr)
        return ST_BAD_ARGUMENT;
    *bytes = nullptr;
    if (count != nullptr)
        *count = 0;
    uint32_t encoding = record->info.encoding;
    if (encoding != EncodingBase64 && encoding != EncodingQuotedPrintable && encoding != EncodingUuencode)
        return ST_BAD_ENCODING;
    const MimeMessage* message = record->owner;
    if (message->text == nullptr || uint64_t(record->bodyOffset) + record->bodyLength > message->length)
        return ST_SERVER_ERROR;
    const char* body = message->text + record->bodyOffset;
    unsigned char* buffer = static_cast<unsigned char*>(calloc(size_t(record->bodyLength) + 1, 1));
    if (buffer == nullptr)
        return ST_SERVER_ERROR;
    size_t n = 0;
    if (encoding == EncodingBase64)
        n = Base64DecodeInto(body, record->bodyLength, buffer);
    else if (encoding == EncodingQuotedPrintable)
        n = QuotedPrintableDecodeInto(body, record->bodyLength, buffer);
    else
        n = UuDecodeInto(body, record->bodyLength, buffer);
    *bytes = buffer;
    if (count != nullptr)
        *count = n;
    return ST_OK;
}
