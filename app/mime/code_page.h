// code_page.h: the 8-bit code page that display text is converted to.
//
// The decoders need two conversions that only the system can do properly:
// one UTF-16 character (from an HTML character reference) to one byte, and
// UTF-8 text to 8-bit text. They reach them through this table, so that they
// stay free of the Windows API: the program uses SystemCodePage() (the ANSI
// code page, system_text.cpp), platform-free tests use PortableCodePage().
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

// The system's ANSI code page (Windows build only).
const AnsiCodePage* SystemCodePage();
