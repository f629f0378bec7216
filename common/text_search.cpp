// text_search.cpp: bounded case-insensitive search and blank trimming.
#include "common/text_search.h"

#include <cstring>

namespace {
// Only A to Z are folded; every other byte, including those above 127, is compared as it is.
inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }
} // namespace

bool EqualNoCase(const char* a, const char* b, unsigned long n)
{
    for (unsigned long i = 0; i < n; ++i) {
        if (Lower(a[i]) != Lower(b[i]))
            return false;
        // Tested after the comparison, so a terminator ends a match only where both strings end
        // together; a shorter b has already failed above.
        if (a[i] == '\0')
            return true;
    }
    return true;
}

const char* FindTextNoCase(const char* text, const char* needle, const char* end)
{
    if (text == nullptr || needle == nullptr || needle[0] == '\0')
        return nullptr;
    size_t needleLength = strlen(needle);
    if (end == nullptr)
        end = text + strlen(text);
    if (end < text || size_t(end - text) < needleLength)
        return nullptr;
    // The last start that leaves room for the whole needle: "Hello" with needle "LL" puts last at
    // index 3, and the loop returns index 2.
    const char* last = end - needleLength;
    char first = Lower(needle[0]);
    for (const char* p = text; p <= last; ++p) {
        // A terminator before end stops the search even when end lies further on.
        if (*p == '\0')
            return nullptr;
        if (Lower(*p) == first && EqualNoCase(p, needle, needleLength))
            return p;
    }
    return nullptr;
}

void TrimBlanks(char* text)
{
    if (text == nullptr)
        return;
    size_t length = strlen(text);
    while (length > 0 && (text[length - 1] == ' ' || text[length - 1] == '\t'))
        --length;
    size_t start = 0;
    while (start < length && (text[start] == ' ' || text[start] == '\t'))
        ++start;
    // For "  ab\t" the length falls to 4 and start rises to 2, so "ab" moves to the front and the
    // terminator goes at index 2.
    memmove(text, text + start, length - start);
    text[length - start] = '\0';
}
