// fixed_text.cpp: truncating copies into fixed fields, and owned heap texts.
#include "common/fixed_text.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

size_t CopyTextN(char* dst, size_t capacity, const char* src, size_t length)
{
    if (dst == nullptr || capacity == 0)
        return 0;
    size_t n = 0;
    if (src != nullptr) {
        // Copying stops at length, at capacity less one, or at src's NUL, whichever comes first;
        // for example, "hello" with capacity 4 copies "hel" and returns 3.
        while (n < length && n + 1 < capacity && src[n] != '\0')
            ++n;
        memcpy(dst, src, n);
    }
    // This also runs for a null src, which leaves dst as an empty string.
    dst[n] = '\0';
    return n;
}

size_t CopyText(char* dst, size_t capacity, const char* src)
{
    // With a length of SIZE_MAX, only the capacity and src's own NUL limit the copy.
    return CopyTextN(dst, capacity, src, SIZE_MAX);
}

char* DuplicateText(const char* src)
{
    if (src == nullptr)
        return nullptr;
    size_t length = strlen(src);
    char* copy = static_cast<char*>(malloc(length + 1));
    if (copy != nullptr)
        memcpy(copy, src, length + 1);
    return copy;
}

bool SetOwnedText(char** field, const char* src)
{
    char* copy = nullptr;
    // An empty src gives a null field, not a heap copy of "".
    if (src != nullptr && src[0] != '\0') {
        copy = DuplicateText(src);
        if (copy == nullptr)
            return false;
    }
    // The old text is freed only once the copy has succeeded, so a failed copy leaves the field as
    // it was.
    free(*field);
    *field = copy;
    return true;
}
