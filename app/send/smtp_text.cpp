// smtp_text.cpp: reply tests, authentication choice, recipients, header
// safety, the Date header and dot-stuffing for the SMTP client.
#include "app/send/smtp_text.h"

#include "common/fixed_text.h"
#include "common/text_search.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool IsRecipientSeparator(char c)
{
    return c == '<' || c == '>' || c == ',' || c == ';' || c == ' ' || c == '\t';
}

// Copies in pieces and flushes whenever the buffer is full, so a length above the capacity still
// goes out; once the writer holds an error, the rest is dropped.
void Put(DataWriter* writer, const char* data, size_t length)
{
    while (length > 0 && writer->error == 0) {
        if (writer->used == writer->capacity && DataFlush(writer) != 0)
            return;
        size_t room = writer->capacity - writer->used;
        size_t n = length < room ? length : room;
        memcpy(writer->buffer + writer->used, data, n);
        writer->used += uint32_t(n);
        data += n;
        length -= n;
    }
}

} // namespace

uint32_t ParseAuthMethods(const char* reply)
{
    if (reply == nullptr)
        return 0;
    static const struct {
        const char* name;
        uint32_t flag;
    } kMethods[] = {{"CRAM-MD5", AuthCramMd5}, {"LOGIN", AuthLogin}, {"PLAIN", AuthPlain}};
    uint32_t methods = 0;
    const char* end = reply + strlen(reply);
    // A later occurrence on the same line looks at a part of what the first
    // one looked at: the search goes on from the line's end.
    for (const char* at = reply; (at = FindTextNoCase(at, "250-AUTH", end)) != nullptr;) {
        const char* from = at + 8;
        const char* lineEnd = strstr(from, "\r\n");
        if (lineEnd == nullptr)
            lineEnd = end;
        for (const auto& method : kMethods) {
            if (FindTextNoCase(from, method.name, lineEnd) != nullptr)
                methods |= method.flag;
        }
        at = lineEnd;
    }
    return methods;
}

bool EhloOffers(const char* reply, const char* name)
{
    if (reply == nullptr || name == nullptr)
        return false;
    const size_t length = strlen(name);
    // The loop starts at the first line feed, so the greeting line that names the server is never
    // matched; each later line needs three code characters, a separator and the whole name.
    for (const char* line = strchr(reply, '\n'); line != nullptr; line = strchr(line, '\n')) {
        ++line;
        const char* end = strchr(line, '\n');
        const size_t lineLength = end != nullptr ? size_t(end - line) : strlen(line);
        if (lineLength < 4 + length || (line[3] != '-' && line[3] != ' '))
            continue;
        const char* keyword = line + 4;
        // The keyword must end right there: "250-STARTTLSX" does not offer STARTTLS, while
        // "250-STARTTLS\r\n" does.
        const char after = keyword[length];
        if (EqualNoCase(keyword, name, length) && (after == '\r' || after == '\n' || after == ' ' || after == '\0'))
            return true;
    }
    return false;
}

bool IsPositiveReply(int error, const char* reply)
{
    // strnlen reads at most five bytes, so a short reply is refused without reading past its
    // terminator; 354 after DATA and 334 during AUTH count as positive here.
    if (error != 0 || reply == nullptr || strnlen(reply, 5) < 5)
        return false;
    return (reply[3] == ' ' || reply[3] == '-') && reply[0] >= '1' && reply[0] <= '3';
}

bool RefusalWords(const char* reply, char* out, size_t capacity)
{
    CopyText(out, capacity, "");
    if (reply == nullptr || strnlen(reply, 5) < 5 || (reply[3] != ' ' && reply[3] != '-'))
        return false;
    size_t length = strlen(reply + 4);
    // Every trailing CR and LF goes, so "550 No such user\r\n" gives "No such user"; the codes of
    // inner continuation lines stay in the text.
    while (length > 0 && (reply[4 + length - 1] == '\r' || reply[4 + length - 1] == '\n'))
        --length;
    CopyTextN(out, capacity, reply + 4, length);
    return true;
}

bool NextRecipient(const char** cursor, const char** address, size_t* length)
{
    const char* at = *cursor;
    if (at == nullptr)
        return false;
    while (*at != '\0') {
        while (*at != '\0' && IsRecipientSeparator(*at))
            ++at;
        const char* start = at;
        while (*at != '\0' && !IsRecipientSeparator(*at))
            ++at;
        size_t n = size_t(at - start);
        if (n > 0 && memchr(start, '@', n) != nullptr && memchr(start, '"', n) == nullptr) {
            *address = start;
            *length = n;
            *cursor = at;
            return true;
        }
    }
    *cursor = at;
    return false;
}

bool IsSafeHeaderText(const char* text)
{
    if (text == nullptr)
        return true;
    // Bytes are read unsigned so that bytes from 0x80 up, as in UTF-8, pass; read as a signed char
    // they would fall below 0x20.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        if ((*p < 0x20 && *p != '\t') || *p == 0x7F)
            return false;
    }
    return true;
}

void FormatDateText(const struct tm& local, int offsetMinutes, char* out, size_t capacity)
{
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const char* day = (local.tm_wday >= 0 && local.tm_wday < 7) ? kDays[local.tm_wday] : "Sun";
    const char* month = (local.tm_mon >= 0 && local.tm_mon < 12) ? kMonths[local.tm_mon] : "Jan";
    // The sign is written apart and the hours kept to two digits: -300 gives "-0500", 330 gives
    // "+0530".
    int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[96];
    snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d", day, local.tm_mday, month,
             local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, offsetMinutes < 0 ? '-' : '+',
             (magnitude / 60) % 100, magnitude % 60);
    CopyText(out, capacity, text);
}

void FormatDateHeader(char* out, size_t capacity)
{
    time_t now = time(nullptr);
    struct tm local = {}, utc = {};
#ifdef _WIN32
    // The Windows C library keeps one result per thread, shared by both calls.
    if (const struct tm* converted = localtime(&now))
        local = *converted;
    if (const struct tm* converted = gmtime(&now))
        utc = *converted;
#else
    localtime_r(&now, &local);
    gmtime_r(&now, &utc);
#endif
    // The offset from the two calendars: at most a day apart.
    int days = local.tm_year != utc.tm_year ? (local.tm_year > utc.tm_year ? 1 : -1) : local.tm_yday - utc.tm_yday;
    int offset = days * 1440 + (local.tm_hour - utc.tm_hour) * 60 + (local.tm_min - utc.tm_min);
    FormatDateText(local, offset, out, capacity);
}

bool DataWriterOpen(DataWriter* writer, int (*sink)(void*, const char*, uint32_t), void* context,
                    uint32_t capacity)
{
    *writer = DataWriter{sink, context, nullptr, 0, capacity > 0 ? capacity : 1, true, 0};
    writer->buffer = static_cast<char*>(malloc(writer->capacity));
    return writer->buffer != nullptr;
}

void DataWriterClose(DataWriter* writer)
{
    free(writer->buffer);
    writer->buffer = nullptr;
    writer->used = 0;
}

void DataWrite(DataWriter* writer, const char* text, size_t length)
{
    while (length > 0 && writer->error == 0) {
        // Each pass handles one line up to and including its LF, so the check runs at every line
        // start; "a\n.b" goes out as "a\n..b", and a piece ending mid-line leaves atLineStart
        // false for the next call.
        if (writer->atLineStart && text[0] == '.')
            Put(writer, ".", 1);
        const char* lineFeed = static_cast<const char*>(memchr(text, '\n', length));
        size_t n = lineFeed != nullptr ? size_t(lineFeed - text) + 1 : length;
        Put(writer, text, n);
        writer->atLineStart = lineFeed != nullptr;
        text += n;
        length -= n;
    }
}

// No dot is added, but atLineStart still follows the last byte so a later DataWrite stuffs
// correctly.
void DataWriteRaw(DataWriter* writer, const char* text, size_t length)
{
    Put(writer, text, length);
    if (length > 0)
        writer->atLineStart = text[length - 1] == '\n';
}

int DataFlush(DataWriter* writer)
{
    // The first sink error sticks: later flushes skip the sink, and used is reset either way, so
    // unsent bytes are dropped.
    if (writer->error == 0 && writer->used > 0)
        writer->error = writer->sink(writer->context, writer->buffer, writer->used);
    writer->used = 0;
    return writer->error;
}
