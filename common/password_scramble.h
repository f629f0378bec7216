// password_scramble.h: the reversible scrambling of stored passwords.
//
// Passwords are kept in the store and in profile files scrambled, so that they
// cannot be read at a glance. This is obfuscation only, not protection: anyone
// who knows the layout undoes it. Each character c at position i becomes two
// bytes:
//   byte 2i     = ((i + 0x61) << 4 | (signed char)c >> 4) & 0xFF
//   byte 2i + 1 = (c << 4 | ((i + 0x41) >> 4) & 0x0F) & 0xFF
// and a pair (a, b) gives back (a << 4 | b >> 4) & 0xFF.
// Example: "abc" <-> 16 14 26 24 36 34.
#pragma once
#include <cstddef>
#include <cstdint>

// Scrambles length characters of text into out, which must hold 2 * length bytes.
void ScramblePassword(const char* text, size_t length, uint8_t* out);

// Unscrambles size bytes into out, which must hold size / 2 + 1 characters;
// an unpaired last byte is ignored. Returns the text's length.
size_t UnscramblePassword(const uint8_t* data, size_t size, char* out);
