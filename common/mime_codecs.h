// mime_codecs.h: base64 (both ways) and quoted-printable decoding, as mail
// bodies and encoded header words use them.
//
// Decoders never reject bad input: invalid base64 characters count as 0 and
// invalid quoted-printable escapes pass through. Every decoder stays inside the
// given range. A length of 0 or less means "up to the terminator".
#pragma once
#include <cstddef>

// Base64 of data (RFC 2045 alphabet, "=" padding), in lines of 76 characters
// separated by CR LF, with no line break at the end. A new terminated text
// (free() it), or null when memory ran out or data is null.
char* Base64Encode(const void* data, ptrdiff_t length);

// Decodes base64 into a new buffer of length + 1 zero-filled bytes (free() it).
// Carriage returns and line feeds are skipped; other characters outside the
// alphabet count as 0; a group of four yields three bytes less its "=" signs.
// Returns the number of bytes, or -1 for a missing input or output pointer or
// when memory ran out.
long Base64Decode(const char* text, ptrdiff_t length, unsigned char** out);

// Decodes quoted-printable into a new buffer of length + 1 zero-filled bytes.
// "=" CR LF is a soft line break; "=" and two hexadecimal digits give a byte;
// any other "=" is copied with what follows. Stops at the length or the
// terminator. Returns the number of bytes, or -1 for an empty or missing input,
// a missing output pointer or no memory.
long QuotedPrintableDecode(const char* text, ptrdiff_t length, unsigned char** out);

// The cores of the two decoders: decode length bytes of text (no terminator
// test for base64) into out, which must hold at least length bytes. Return the
// number of bytes written.
size_t Base64DecodeInto(const char* text, size_t length, unsigned char* out);
size_t QuotedPrintableDecodeInto(const char* text, size_t length, unsigned char* out);
