// header_field.cpp: header field search over raw, possibly malformed text.
#include "common/header_field.h"

#include "common/text_search.h"

#include <cstdlib>
#include <cstring>

namespace {

// Whether text at p begins with marker, without regard to letter case.
bool StartsWithNoCase(const char* p, const char* marker, size_t markerLength)
{
    return EqualNoCase(p, marker, markerLength);
}

} // namespace

HeaderField FindHeaderField(const char* text, const char* stopMarker, const char* key,
                            const char* endMarker)
{
    // A miss returns this field unchanged, so every failure gives found false and zero offsets.
    HeaderField field = {false, 0, 0, 0};
    if (text == nullptr || key == nullptr || key[0] == '\0')
        return field;
    size_t keyLength = strlen(key);
    size_t stopLength = (stopMarker != nullptr) ? strlen(stopMarker) : 0;

    const char* p = text;
    // The stop marker is tested before the key at each position. If both begin at the same place,
    // or the text begins with the stop marker, the search fails.
    for (; *p != '\0'; ++p) {
        if (stopLength > 0 && StartsWithNoCase(p, stopMarker, stopLength))
            return field;
        if (StartsWithNoCase(p, key, keyLength))
            break;
    }
    // Reaching the terminator means neither the stop marker nor the key matched. A key found at
    // the last character leaves p on that character, not on the terminator.
    if (*p == '\0')
        return field;

    const char* value = p + keyLength;
    const char* valueEnd = nullptr;
    if (endMarker != nullptr && endMarker[0] != '\0') {
        // This search is case-sensitive, unlike the key search. With no end marker after the key,
        // the value runs to the end of the text.
        const char* end = strstr(value, endMarker);
        valueEnd = end != nullptr ? end : value + strlen(value);
    } else {
        const char* lf = strchr(value, '\n');
        // A line feed followed by a blank or tab is a folded continuation, so the value runs on
        // past it. Example: in "a\r\n b\r\nX" the first LF is skipped because a space follows it,
        // and the value stops at the second LF.
        while (lf != nullptr && (lf[1] == ' ' || lf[1] == '\t'))
            lf = strchr(lf + 1, '\n');
        if (lf == nullptr) {
            valueEnd = value + strlen(value);
        } else {
            valueEnd = lf;
            // The valueEnd > value test keeps an empty value from looking at the byte before its
            // start.
            if (valueEnd > value && valueEnd[-1] == '\r')
                --valueEnd;
        }
    }
    field.found = true;
    field.keyOffset = size_t(p - text);
    field.valueOffset = size_t(value - text);
    field.valueLength = size_t(valueEnd - value);
    return field;
}

char* GetUnfoldedHeader(const char* text, const char* key)
{
    // The stop marker limits the search to the header block, so a key after the first blank line
    // is not found.
    HeaderField field = FindHeaderField(text, "\r\n\r\n", key, nullptr);
    if (!field.found)
        return nullptr;
    // Unfolding only drops characters or turns a CR LF pair into one space, so valueLength + 1
    // bytes always hold the result.
    char* copy = static_cast<char*>(malloc(field.valueLength + 1));
    if (copy == nullptr)
        return nullptr;

    const char* value = text + field.valueOffset;
    size_t i = 0;
    while (i < field.valueLength && (value[i] == ' ' || value[i] == '\t'))
        ++i;
    size_t out = 0;
    bool afterBreak = false;
    for (; i < field.valueLength; ++i) {
        char c = value[i];
        // Only a CR LF pair marks a fold. A lone LF, or a CR at the very end, is copied as it is.
        if (c == '\r' && i + 1 < field.valueLength && value[i + 1] == '\n') {
            afterBreak = true;
            ++i;
            continue;
        }
        if (afterBreak) {
            if (c == ' ' || c == '\t')
                continue;
            // The space is written only when a non-blank character follows. Example: "Hello\r\n
            // World" becomes "Hello World", and a break at the end of the value adds nothing.
            copy[out++] = ' ';
            afterBreak = false;
        }
        copy[out++] = c;
    }
    copy[out] = '\0';
    return copy;
}
