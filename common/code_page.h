// code_page.h: the 8-bit code page that display text is converted to.
//
// The decoders need two conversions that only the system can do properly:
// one UTF-16 character (from an HTML character reference) to one byte, and
// UTF-8 text to 8-bit text. They reach them through this table, so that they
// stay free of the Windows API. SystemCodePage() is the one display text is
// shown in: the system's ANSI code page in the Windows build
// (system_code_page.cpp), the portable stand-in in the platform-free build.
// Bodies and header values are converted through the same table, so that a
// sender's name reads the same in the list, the preview and a filter rule.
#pragma once
#include <cstddef>

struct AnsiCodePage {
    // The byte for a UTF-16 character; the code page's replacement character
    // when it has none, 0 only for 0.
    unsigned char (*fromUtf16)(unsigned code);
    // Converts length bytes of UTF-8 text in place, terminates the result and
    // returns its length (never more than length).
    size_t (*fromUtf8)(char* text, size_t length);
};

// ISO-8859-1: characters up to 0xFF are themselves, others become "?".
const AnsiCodePage* PortableCodePage();

// The code page text is shown in (see above).
const AnsiCodePage* SystemCodePage();
