// uu_decode.cpp: uudecoding that trusts no length character: a line that
// claims more bytes than the range holds ends the data.
#include "app/mime/uu_decode.h"

#include <cstdlib>
#include <cstring>

size_t UuDecodeInto(const char* text, size_t length, unsigned char* out)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    unsigned char* o = out;
    size_t i = 0;
    for (;;) {
        // Line breaks are skipped before each length character, so a trailing CR or LF reaches the
        // range end instead of being read as a length.
        while (i < length && (in[i] == '\r' || in[i] == '\n'))
            ++i;
        if (i >= length)
            break;
        // For example, 'M' (77) gives (77 - 32) & 63 = 45 bytes, which is 15 groups of four
        // characters.
        unsigned n = (in[i] - 32u) & 63u;
        if (n == 0)
            break;
        ++i;
        // This rounds up. For n = 4 there are two groups, and only 1 of the second group's 3 bytes
        // is written.
        unsigned groups = (n + 2) / 3;
        for (unsigned g = 0; g < groups && n > 0; ++g) {
            // A group that would run past length stops decoding and keeps the bytes already
            // written.
            if (i + 4 > length)
                return size_t(o - out);
            unsigned c0 = (in[i] - 32u) & 63u, c1 = (in[i + 1] - 32u) & 63u;
            unsigned c2 = (in[i + 2] - 32u) & 63u, c3 = (in[i + 3] - 32u) & 63u;
            unsigned char bytes[3] = {(unsigned char)((c0 << 2) | (c1 >> 4)),
                                      (unsigned char)((c1 << 4) | (c2 >> 2)),
                                      (unsigned char)((c2 << 6) | c3)};
            unsigned take = n < 3 ? n : 3;
            for (unsigned k = 0; k < take; ++k)
                *o++ = bytes[k];
            n -= take;
            i += 4;
        }
    }
    return size_t(o - out);
}

long UuDecode(const char* text, ptrdiff_t length, unsigned char** out)
{
    if (text == nullptr || out == nullptr)
        return -1;
    *out = nullptr;
    // Each four characters yield at most three bytes, so n + 1 zeroed bytes hold the output plus a
    // trailing zero.
    size_t n = length > 0 ? size_t(length) : strlen(text);
    unsigned char* buffer = static_cast<unsigned char*>(calloc(n + 1, 1));
    if (buffer == nullptr)
        return -1;
    size_t written = UuDecodeInto(text, n, buffer);
    *out = buffer;
    return long(written);
}
