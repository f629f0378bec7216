// portable_code_page.cpp: an ISO-8859-1 stand-in for the system code page,
// used where no system conversion is available (the platform-free tests).
#include "common/code_page.h"

namespace {

unsigned char Latin1FromUtf16(unsigned code)
{
    return code <= 0xFF ? (unsigned char)code : (unsigned char)'?';
}

// Decodes UTF-8 sequences; malformed bytes become "?" one by one.
size_t Latin1FromUtf8(char* text, size_t length)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    size_t o = 0;
    size_t i = 0;
    while (i < length) {
        unsigned c = in[i];
        if (c < 0x80) {
            text[o++] = char(c);
            ++i;
            continue;
        }
        int extra = (c >= 0xF0 && c < 0xF8) ? 3 : (c >= 0xE0) ? 2 : (c >= 0xC0) ? 1 : -1;
        unsigned code = extra == 3 ? (c & 7) : extra == 2 ? (c & 15) : (c & 31);
        bool ok = extra > 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + size_t(k) >= length || (in[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                code = (code << 6) | (in[i + k] & 0x3F);
        }
        if (!ok) {
            text[o++] = '?';
            ++i;
            continue;
        }
        text[o++] = char(Latin1FromUtf16(code));
        i += size_t(extra) + 1;
    }
    text[o] = '\0';
    return o;
}

constexpr AnsiCodePage kPortable = {Latin1FromUtf16, Latin1FromUtf8};

} // namespace

const AnsiCodePage* PortableCodePage()
{
    return &kPortable;
}
