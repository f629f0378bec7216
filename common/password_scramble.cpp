// password_scramble.cpp: scrambling and unscrambling of stored passwords.
#include "common/password_scramble.h"

void ScramblePassword(const char* text, size_t length, uint8_t* out)
{
    for (size_t i = 0; i < length; ++i) {
        int c = static_cast<signed char>(text[i]);
        unsigned u = static_cast<unsigned char>(text[i]);
        // An arithmetic shift of the signed character: 0xF in the high nibble
        // for characters from 0x80 up.
        int high = c >= 0 ? (c >> 4) : ~((~c) >> 4);
        out[2 * i] = static_cast<uint8_t>((static_cast<int>((i + 0x61) << 4) | high) & 0xFF);
        out[2 * i + 1] = static_cast<uint8_t>(((u << 4) | (((i + 0x41) >> 4) & 0x0F)) & 0xFF);
    }
}

size_t UnscramblePassword(const uint8_t* data, size_t size, char* out)
{
    size_t length = size / 2;
    for (size_t k = 0; k < length; ++k)
        out[k] = static_cast<char>(((data[2 * k] << 4) | (data[2 * k + 1] >> 4)) & 0xFF);
    out[length] = '\0';
    return length;
}
