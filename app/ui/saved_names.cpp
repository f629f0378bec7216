// saved_names.cpp: reading saved message file names and rebuilding them.
#include "app/ui/saved_names.h"

#include "common/fixed_text.h"

#include <cstdio>
#include <cstring>

namespace {

// A two-character field read as a decimal number: an optional sign and
// digits; without digits it reads as 0. Reading stops at the name's end.
int ReadField(const char* name, size_t* at)
{
    // At most two characters are taken, and at advances past them. The field is zero-filled, so a
    // name that ends early reads fewer digits. Reading stops at the first non-digit. Examples:
    // "07" gives 7, "-3" gives -3, "1a" gives 1, "ab" gives 0.
    char field[3] = {};
    for (int i = 0; i < 2 && name[*at] != '\0'; ++i)
        field[i] = name[(*at)++];
    int sign = 1;
    size_t i = 0;
    if (field[0] == '-' || field[0] == '+') {
        sign = field[0] == '-' ? -1 : 1;
        i = 1;
    }
    int value = 0;
    for (; i < 2 && field[i] >= '0' && field[i] <= '9'; ++i)
        value = value * 10 + (field[i] - '0');
    return sign * value;
}

void Skip(const char* name, size_t* at)
{
    // Steps over one separator character, whatever it is, unless the name has ended.
    if (name[*at] != '\0')
        ++*at;
}

bool IsExtensionAt(const char* text)
{
    // Each test fails on the terminator, so the comparison never reads past the end of the text.
    return text[0] == '.' && (text[1] == 'e' || text[1] == 'E') && (text[2] == 'm' || text[2] == 'M') &&
           (text[3] == 'l' || text[3] == 'L');
}

}  // namespace

void ReadSavedFileName(const char* name, MessageEntry* entry)
{
    if (entry == nullptr)
        return;
    memset(entry, 0, sizeof *entry);
    if (name == nullptr)
        return;
    size_t at = 0;
    if (name[0] == 'p' || name[0] == 'P') {
        entry->State = kSavedPartialState;
        at = 1;
    }
    int year = ReadField(name, &at);
    // Examples: "24" gives 2024, "99" gives 1999, and "-1", being below 99, gives 1999.
    year = year < 99 ? 2000 + year : year == 99 ? 1999 : year;
    entry->Date.year = uint16_t(year);
    entry->Date.month = uint16_t(ReadField(name, &at));
    entry->Date.day = uint16_t(ReadField(name, &at));
    Skip(name, &at);
    entry->Date.hour = uint16_t(ReadField(name, &at));
    entry->Date.minute = uint16_t(ReadField(name, &at));
    entry->Date.second = uint16_t(ReadField(name, &at));
    Skip(name, &at);

    const char* subject = name + at;
    const char* dash = strchr(subject, '-');
    // Example: for "240101-120000-Re-plan-abc.eml" the subject is "Re" and the id is "plan-abc".
    // Rebuilding them with a "-" between gives back the same name.
    const size_t subjectLength = dash != nullptr ? size_t(dash - subject) : strlen(subject);
    CopyTextN(entry->Subject, sizeof entry->Subject, subject, subjectLength);
    at += subjectLength;
    Skip(name, &at);

    const char* id = name + at;
    size_t idLength = 0;
    // The id runs up to the first ".eml", in any letter case, or to the end of the name.
    while (id[idLength] != '\0' && !IsExtensionAt(id + idLength))
        ++idLength;
    CopyTextN(entry->Uidl, sizeof entry->Uidl, id, idLength);
}

bool SavedFileName(const MessageEntry* entry, char* out, size_t capacity)
{
    if (entry == nullptr || out == nullptr || capacity == 0)
        return false;
    const DateTime& d = entry->Date;
    // year % 100 fills the two-digit field, so 2024 is written as "24". The subject is capped at
    // 129 characters.
    const int n = snprintf(out, capacity, "%s%02u%02u%02u-%02u%02u%02u-%.129s-%s.eml",
                           entry->State == kSavedPartialState ? "p" : "", unsigned(d.year % 100),
                           unsigned(d.month), unsigned(d.day), unsigned(d.hour), unsigned(d.minute),
                           unsigned(d.second), entry->Subject, entry->Uidl);
    // snprintf returns the length it wanted to write, so a result at or above capacity means the
    // name was cut.
    return n >= 0 && size_t(n) < capacity;
}

void SavedSizeText(uint32_t size, char* out, size_t capacity)
{
    if (out != nullptr && capacity > 0)
        snprintf(out, capacity, "%.1fKB", size / 1024.0);
}
