// uu_decode.h: decoding of uuencoded data (the lines between "begin" and "end").
#pragma once
#include <cstddef>

// Each line starts with a length character ((c - 32) mod 64 bytes follow in
// groups of four characters); a length of 0 (a space or a grave accent) ends
// the data, and so does the end of the range. Carriage returns and line feeds
// between lines are skipped. Writes into out, which must hold length bytes;
// returns the number of bytes written. Never reads outside text[0, length).
size_t UuDecodeInto(const char* text, size_t length, unsigned char* out);

// A new buffer of length + 1 zero-filled bytes with the decoded data (free()
// it); returns the number of bytes, or -1 for a missing input or output
// pointer or no memory. A length of 0 or less means up to the terminator.
long UuDecode(const char* text, ptrdiff_t length, unsigned char** out);
