// mime_charset.cpp: charset names and the three byte tables between the
// Cyrillic and Central European code pages the program handles.
#include "common/mime_charset.h"

#include "common/header_field.h"
#include "common/text_search.h"

#include <cstring>

namespace {

// Position in the Cyrillic alphabet (a = 0 ... ya = 31) of the KOI8-R letters
// at 0xC0..0xDF (small) and 0xE0..0xFF (capital), in KOI8-R order.
constexpr unsigned char kKoiLetterIndex[32] = {
    30, 0, 1, 22, 4, 5, 20, 3, 21, 8, 9, 10, 11, 12, 13, 14,
    15, 31, 16, 17, 18, 19, 6, 2, 28, 27, 7, 24, 29, 25, 23, 26,
};

// One byte remapping, from a source byte to its replacement.
struct Pair {
    unsigned char from;
    unsigned char to;
};

// KOI8-R pseudographics and signs with a Windows-1251 counterpart.
constexpr Pair kKoiSigns[] = {
    {0x81, 0xA6}, {0x83, 0xAC}, {0x8A, 0x2B}, {0x93, 0xAF}, {0x97, 0xA2}, {0x98, 0xBA},
    {0x99, 0xAA}, {0x9A, 0xA0}, {0x9B, 0xBF}, {0x9C, 0xB0}, {0x9D, 0xA4}, {0x9E, 0xB7},
    {0x9F, 0xA1}, {0xA3, 0xB8}, {0xB3, 0xA8}, {0xBC, 0x2B}, {0xBF, 0xB9},
};

constexpr Pair kIso2Changes[] = {
    {0xA1, 0xA5}, {0xA5, 0xBC}, {0xA6, 0x8C}, {0xA9, 0x8A}, {0xAB, 0x8D},
    {0xAC, 0x8F}, {0xAE, 0x8E}, {0xB1, 0xB9}, {0xB5, 0xBE}, {0xB6, 0x9C},
    {0xB7, 0xA1}, {0xB9, 0x9A}, {0xBB, 0x9D}, {0xBC, 0x9F}, {0xBE, 0x9E},
};

// The three 256-entry lookup tables, each indexed by the source byte.
struct Tables {
    unsigned char koiToWin[256];
    unsigned char winToKoi[256];
    unsigned char iso2ToWin[256];
};

constexpr Tables MakeTables()
{
    Tables t{};
    for (int i = 0; i < 256; ++i) {
        // High bytes start as "?" in both KOI8-R directions, so any byte not set below stays "?".
        // The ISO-8859-2 table starts as identity, and only the listed bytes change.
        t.koiToWin[i] = (i < 0x80) ? (unsigned char)i : (unsigned char)'?';
        t.winToKoi[i] = (i < 0x80) ? (unsigned char)i : (unsigned char)'?';
        t.iso2ToWin[i] = (unsigned char)i;
    }
    // Each letter is placed by its alphabet index with the case rows swapped. Example: an entry of
    // 5 at position i sends 0xC0 + i to 0xE5 and 0xE0 + i to 0xC5.
    for (int i = 0; i < 32; ++i) {
        t.koiToWin[0xC0 + i] = (unsigned char)(0xE0 + kKoiLetterIndex[i]);
        t.koiToWin[0xE0 + i] = (unsigned char)(0xC0 + kKoiLetterIndex[i]);
    }
    // The signs are applied after the letters. All their source bytes lie below 0xC0, so they
    // never overwrite a letter.
    for (const Pair& p : kKoiSigns)
        t.koiToWin[p.from] = p.to;
    // The reverse table is derived from the forward one, so only high bytes that map to high bytes
    // get a way back. Bytes that map below 0x80, such as the two mapped to "+", stay "?" in the
    // reverse direction. If two bytes map to the same target, the later one wins.
    for (int i = 0x80; i < 256; ++i) {
        unsigned char w = t.koiToWin[i];
        if (w >= 0x80)
            t.winToKoi[w] = (unsigned char)i;
    }
    for (const Pair& p : kIso2Changes)
        t.iso2ToWin[p.from] = p.to;
    return t;
}

// Being constexpr, the tables are built at compile time, so no startup order matters.
constexpr Tables kTables = MakeTables();

// Each input byte is read before its output slot is written, which is what lets the input and
// output be the same buffer.
size_t Convert(const unsigned char* table, char* out, size_t capacity, const char* in, ptrdiff_t length)
{
    // With zero capacity nothing is written, not even a terminator.
    if (out == nullptr || capacity == 0)
        return 0;
    if (in == nullptr) {
        out[0] = '\0';
        return 0;
    }
    size_t limit = capacity - 1;
    size_t n = 0;
    // Example: with capacity 4, input "abcdef" and length 0, three bytes and a terminator are
    // written and 3 is returned.
    while (n < limit && (length <= 0 || ptrdiff_t(n) < length) && in[n] != '\0') {
        out[n] = char(table[(unsigned char)in[n]]);
        ++n;
    }
    out[n] = '\0';
    return n;
}

} // namespace

unsigned char Koi8rToWindows1251Byte(unsigned char c) { return kTables.koiToWin[c]; }
unsigned char Windows1251ToKoi8rByte(unsigned char c) { return kTables.winToKoi[c]; }
unsigned char Iso88592ToWindows1250Byte(unsigned char c) { return kTables.iso2ToWin[c]; }

size_t Koi8rToWindows1251(char* out, size_t capacity, const char* in, ptrdiff_t length)
{
    return Convert(kTables.koiToWin, out, capacity, in, length);
}

size_t Windows1251ToKoi8r(char* out, size_t capacity, const char* in, ptrdiff_t length)
{
    return Convert(kTables.winToKoi, out, capacity, in, length);
}

size_t Iso88592ToWindows1250(char* out, size_t capacity, const char* in, ptrdiff_t length)
{
    return Convert(kTables.iso2ToWin, out, capacity, in, length);
}

CharsetCode CharsetFromName(const char* name, size_t length)
{
    if (name == nullptr)
        return CharsetNone;
    static const struct {
        const char* name;
        CharsetCode code;
    } kNames[] = {
        {"koi8-r", CharsetKoi8r}, {"windows-1251", CharsetWindows1251},
        {"iso-8859-2", CharsetIso88592}, {"iso-8859-5", CharsetIso88595}, {"utf-8", CharsetUtf8},
    };
    // The names are tried in table order and the first match wins. A name shorter than a known
    // name can never match that name, and one that matches none gives CharsetOther.
    for (const auto& known : kNames) {
        size_t n = strlen(known.name);
        if (length >= n && EqualNoCase(name, known.name, n))
            return known.code;
    }
    return CharsetOther;
}

CharsetCode ReadCharsetParameter(const char* value, const char* end, char* name, size_t capacity)
{
    if (value < end && *value == '"')
        ++value;
    const char* stop = value;
    // The scan also stops at an embedded NUL. The copied name may be shorter than the range
    // CharsetFromName compares.
    while (stop < end && *stop != '\0' && *stop != '"' && *stop != ';' && *stop != '\r' && *stop != '\n')
        ++stop;
    if (name != nullptr && capacity > 0) {
        size_t n = size_t(stop - value);
        if (n > capacity - 1)
            n = capacity - 1;
        memcpy(name, value, n);
        name[n] = '\0';
    }
    // The name is compared over the known names' lengths, which may reach past
    // its stop character but never past the end of the searched range.
    return CharsetFromName(value, size_t(end - value));
}

CharsetCode MessageCharset(const char* text, char* name, size_t capacity)
{
    if (name != nullptr && capacity > 0)
        name[0] = '\0';
    // The LF in the key means a Content-Type on the very first line of text is not found. The stop
    // marker keeps one in the body from counting.
    HeaderField field = FindHeaderField(text, "\r\n\r\n", "\nContent-Type:", nullptr);
    if (!field.found)
        return CharsetNone;
    const char* value = text + field.valueOffset;
    const char* end = value + field.valueLength;
    // The parameter is searched for only up to the end of the field's value, including its folded
    // lines.
    const char* at = FindTextNoCase(value, "charset=", end);
    if (at == nullptr)
        return CharsetNone;
    // Adding 8 skips the eight characters of "charset=".
    return ReadCharsetParameter(at + 8, end, name, capacity);
}
