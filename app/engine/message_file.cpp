// message_file.cpp: the name rule of saved message files (platform-free).
#include "app/engine/message_file.h"

#include "common/fixed_text.h"
#include "common/header_value.h"
#include "common/text_search.h"

#include <cstdio>
#include <cstring>

namespace {

// Control characters, DEL and the characters Windows does not allow in file names.
bool Unsafe(unsigned char c)
{
    return c < 0x20 || c == 0x7F || strchr("\"\\/:*?<>|", c) != nullptr;
}

} // namespace

void MessageFileSubject(const char* replyText, char* out, size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return;
    char subject[64];
    GetHeaderValue(replyText != nullptr ? replyText : "", "\nSubject:", subject, sizeof subject);
    TrimBlanks(subject);
    // The subject is cut to 21 characters, then trimmed again so that a cut ending on blanks
    // leaves none.
    if (strlen(subject) > 21)
        subject[21] = '\0';
    TrimBlanks(subject);
    CopyText(out, capacity, subject);
}

void MessageFileName(const DateTime* date, const char* subject, const char* id, bool partial, char* out,
                     size_t capacity)
{
    if (out == nullptr || capacity == 0)
        return;
    DateTime d = {};
    if (date != nullptr && date->year != kNoDateYear)
        d = *date;
    else
        d.year = kNoDateYear;
    char trimmed[64];
    CopyText(trimmed, sizeof trimmed, subject);
    TrimBlanks(trimmed);
    // Holds 21 characters plus the terminator, the same limit MessageFileSubject applies.
    char cut[22];
    CopyText(cut, sizeof cut, trimmed);
    TrimBlanks(cut);
    char name[kMessageFileNameSize + 16];
    // Example: 2024-01-02 10:05:09, subject "Hi", id "abc" and partial give
    // "p240102-100509-Hi-abc.eml"; %.16s keeps at most 16 characters of the id.
    snprintf(name, sizeof name, "%s%02u%02u%02u-%02u%02u%02u-%s-%.16s.eml", partial ? "p" : "",
             unsigned(d.year % 100), unsigned(d.month % 100), unsigned(d.day % 100), unsigned(d.hour % 100),
             unsigned(d.minute % 100), unsigned(d.second % 100), cut, id != nullptr ? id : "");
    // Replacement starts at 14, past the "yymmdd-hhmmss-" prefix, which holds only digits and
    // dashes.
    for (size_t i = 14; i < sizeof name && name[i] != '\0'; ++i) {
        if (Unsafe((unsigned char)name[i]))
            name[i] = '_';
    }
    CopyText(out, capacity, name);
}
