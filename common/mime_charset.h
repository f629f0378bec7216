// mime_charset.h: the character sets a message can declare, and the byte
// tables that turn KOI8-R and ISO-8859-2 text into the Windows code pages the
// program shows (and Windows-1251 back into KOI8-R for sending).
//
// Bytes below 0x80 are never changed by any table.
#pragma once
#include <cstddef>
#include <cstdint>

enum CharsetCode : uint32_t {
    CharsetNone = 0,  // no charset parameter
    CharsetWindows1251 = 4,
    CharsetKoi8r = 5,
    CharsetIso88592 = 6,
    CharsetIso88595 = 7,
    CharsetUtf8 = 8,
    CharsetOther = 96,
};

// The code of a charset name, compared without regard to case and only over
// the length of each known name ("utf-8x" is still utf-8). A null name gives
// CharsetNone.
CharsetCode CharsetFromName(const char* name, size_t length);

// Reads the value of a "charset=" parameter at value (just after the "="):
// one leading double quote is skipped, and the name is copied up to a double
// quote, ";", carriage return, line feed or end (at most capacity - 1
// characters) into name when given. Returns the code of the name.
CharsetCode ReadCharsetParameter(const char* value, const char* end, char* name, size_t capacity);

// The charset declared by the Content-Type field of the header block of text
// (the message's own), with its name; CharsetNone (name empty) without one.
CharsetCode MessageCharset(const char* text, char* name, size_t capacity);

// Byte-by-byte conversions until length (0 or less: to the terminator), the
// output capacity less one, or the input's terminator; the output is always
// terminated when capacity > 0. Output and input may be the same buffer.
// Return the number of bytes written.
size_t Koi8rToWindows1251(char* out, size_t capacity, const char* in, ptrdiff_t length);
size_t Iso88592ToWindows1250(char* out, size_t capacity, const char* in, ptrdiff_t length);
// A Windows-1251 byte without a KOI8-R counterpart becomes "?", so the result
// stays a terminated text.
size_t Windows1251ToKoi8r(char* out, size_t capacity, const char* in, ptrdiff_t length);

// Single-byte forms of the tables above.
unsigned char Koi8rToWindows1251Byte(unsigned char c);
unsigned char Windows1251ToKoi8rByte(unsigned char c);
unsigned char Iso88592ToWindows1250Byte(unsigned char c);
