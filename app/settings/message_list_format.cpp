// message_list_format.cpp: writing and reading the stored line of a message entry.
#include "app/settings/message_list_format.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "common/fixed_text.h"

// Returns the number of characters stored. When snprintf truncates, the result is capped at
// capacity - 1; for example, a 200-character line with capacity 64 returns 63.
size_t FormatMessageLine(const MessageEntry* entry, char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return 0;
    const DateTime& d = entry->Date;
    // Each field sits between ";Xx=;" markers, and the texts are written as they are. The date
    // numbers follow in the order year, month, day of week, day, hour, minute, second, then the
    // state.
    int length = snprintf(out, capacity,
                          ";Fm=;%s;Rt=;%s;To=;%s;Sj=;%s;Sz=;%u;DS=; %u %u %u %u %u %u %u %lu ;En=;",
                          entry->From, entry->ReplyTo, entry->To, entry->Subject,
                          static_cast<unsigned>(entry->Size), d.year, d.month, d.dayOfWeek,
                          d.day, d.hour, d.minute, d.second,
                          static_cast<unsigned long>(entry->State));
    if (length < 0) {
        out[0] = '\0';
        return 0;
    }
    return static_cast<size_t>(length) < capacity ? static_cast<size_t>(length) : capacity - 1;
}

namespace {

// Copies the text between the marker at *cursor and the next marker into
// field (at most limit characters) and moves *cursor to the next marker.
bool TakeField(const char** cursor, const char* marker, const char* next, char* field,
               size_t limit)
{
    // The search starts at the cursor, so the markers must appear in the order the caller asks for
    // them.
    const char* start = strstr(*cursor, marker);
    if (start == nullptr)
        return false;
    start += strlen(marker);
    const char* end = strstr(start, next);
    if (end == nullptr)
        return false;
    // A capacity of limit + 1 keeps at most limit characters plus the terminator; longer field
    // text is cut.
    CopyTextN(field, limit + 1, start, static_cast<size_t>(end - start));
    *cursor = end;
    return true;
}

// Reads one decimal number after blanks; false when there is none.
bool TakeNumber(const char** cursor, unsigned long* value)
{
    const char* p = *cursor;
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')
        ++p;
    if (!isdigit(static_cast<unsigned char>(*p)))
        return false;
    unsigned long number = 0;
    while (isdigit(static_cast<unsigned char>(*p))) {
        // Only the digits are consumed; the cursor stops at the first character that is not a
        // digit.
        number = number * 10 + static_cast<unsigned long>(*p - '0');
        ++p;
    }
    *value = number;
    *cursor = p;
    return true;
}

}  // namespace

bool ParseMessageLine(const char* uidl, const char* line, MessageEntry* entry)
{
    // The entry is zeroed and its Uidl copied before anything else, so even a failed parse leaves
    // the uidl set and every other field zero.
    memset(entry, 0, sizeof *entry);
    CopyText(entry->Uidl, sizeof entry->Uidl, uidl);
    if (line == nullptr)
        return false;
    const char* cursor = line;
    // A marker that is missing anywhere up to ";DS=;" fails the whole parse.
    if (!TakeField(&cursor, ";Fm=;", ";Rt=;", entry->From, 127) ||
        !TakeField(&cursor, ";Rt=;", ";To=;", entry->ReplyTo, 127) ||
        !TakeField(&cursor, ";To=;", ";Sj=;", entry->To, 255) ||
        !TakeField(&cursor, ";Sj=;", ";Sz=;", entry->Subject, 127) ||
        !TakeField(&cursor, ";Sz=;", ";DS=;", entry->SizeText, 23))
        return false;

    // Size comes from the leading digits of the size text. For example, " 2048" gives Size 2048
    // and SizeText "2.0KB". A size of 0 leaves the raw text in place.
    const char* digits = entry->SizeText;
    while (*digits == ' ' || *digits == '\t')
        ++digits;
    uint32_t size = 0;
    while (isdigit(static_cast<unsigned char>(*digits))) {
        size = size * 10 + static_cast<uint32_t>(*digits - '0');
        ++digits;
    }
    entry->Size = size;
    if (size != 0)
        snprintf(entry->SizeText, sizeof entry->SizeText, "%.1fKB", size / 1024.0);

    // After the last TakeField the cursor sits on ";DS=;", so skipping its length lands on the
    // numbers.
    cursor += strlen(";DS=;");
    uint16_t* dateFields[] = {&entry->Date.year,   &entry->Date.month,  &entry->Date.dayOfWeek,
                              &entry->Date.day,    &entry->Date.hour,   &entry->Date.minute,
                              &entry->Date.second};
    // Once a number is missing, the remaining date fields and the state stay 0.
    bool more = true;
    for (uint16_t* field : dateFields) {
        unsigned long number = 0;
        if (more && TakeNumber(&cursor, &number))
            *field = static_cast<uint16_t>(number);
        else
            more = false;
    }
    unsigned long state = 0;
    if (more && TakeNumber(&cursor, &state))
        entry->State = static_cast<uint32_t>(state);
    // The parse succeeds only when ";En=;" follows the numbers that were read.
    return strstr(cursor, ";En=;") != nullptr;
}
