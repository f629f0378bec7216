// mime_search.cpp: the range search behind the MIME parser. Needles that begin
// with a character without case (CR, LF, "-") are found with memchr, which
// keeps boundary searches over large bodies fast.
#include "app/mime/mime_search.h"

#include "common/text_search.h"

#include <cstring>

namespace {
inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }
} // namespace

size_t FindInRange(const char* text, size_t from, size_t to, const char* needle, size_t n)
{
    if (text == nullptr || needle == nullptr || n == 0 || from >= to || to - from < n)
        return kNotFound;
    const char* last = text + (to - n);  // the last start position
    const char* p = text + from;
    char first = needle[0];
    if (!IsLetter(first)) {
        while (p <= last) {
            p = static_cast<const char*>(memchr(p, first, size_t(last - p) + 1));
            if (p == nullptr)
                return kNotFound;
            if (EqualNoCase(p + 1, needle + 1, n - 1))
                return size_t(p - text);
            ++p;
        }
        return kNotFound;
    }
    char lower = Lower(first);
    for (; p <= last; ++p) {
        if (Lower(*p) == lower && EqualNoCase(p, needle, n))
            return size_t(p - text);
    }
    return kNotFound;
}

size_t FindInRange(const char* text, size_t from, size_t to, const char* needle)
{
    return FindInRange(text, from, to, needle, needle != nullptr ? strlen(needle) : 0);
}
