// mime_codecs.cpp: base64 and quoted-printable, tuned for large attachment
// bodies (a 76-character line decodes through the four-character fast path).
#include "common/mime_codecs.h"

#include <cstdlib>
#include <cstring>

namespace {

// The index of each character is its 6-bit value.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// 0..63 alphabet, kPad "=", kBreak CR or LF, kOther anything else (value 0).
constexpr unsigned char kPad = 64;
constexpr unsigned char kBreak = 65;
constexpr unsigned char kOther = 66;

struct DecodeTable {
    unsigned char value[256];
};

// Every byte starts as kOther. The alphabet, "=", CR and LF are then overwritten with their codes.
constexpr DecodeTable MakeDecodeTable()
{
    DecodeTable t{};
    for (int i = 0; i < 256; ++i)
        t.value[i] = kOther;
    for (int i = 0; i < 64; ++i)
        t.value[(unsigned char)kAlphabet[i]] = (unsigned char)i;
    t.value[(unsigned char)'='] = kPad;
    t.value[(unsigned char)'\r'] = kBreak;
    t.value[(unsigned char)'\n'] = kBreak;
    return t;
}

constexpr DecodeTable kDecode = MakeDecodeTable();

// A positive length is used as given. Zero or less measures up to the terminator, so binary data
// passed that way stops at its first NUL byte.
size_t Measure(const char* text, ptrdiff_t length)
{
    return length > 0 ? size_t(length) : strlen(text);
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

char* Base64Encode(const void* data, ptrdiff_t length)
{
    if (data == nullptr)
        return nullptr;
    const unsigned char* in = static_cast<const unsigned char*>(data);
    size_t n = Measure(static_cast<const char*>(data), length);
    // Three input bytes become four characters, with the last group padded, and each 76 characters
    // are followed by CR LF. Example: n = 100 gives 34 groups, 136 characters and 136 / 76 = 1
    // break, for 136 + 2 + 1 = 139 bytes.
    size_t groups = (n + 2) / 3;
    size_t size = groups * 4 + (groups * 4 / 76) * 2 + 1;
    char* out = static_cast<char*>(malloc(size));
    if (out == nullptr)
        return nullptr;
    char* o = out;
    for (size_t g = 0; g < groups; ++g) {
        // After every 19 groups (76 characters) a line break is written, but never before the
        // first group.
        if (g > 0 && g % 19 == 0) {
            *o++ = '\r';
            *o++ = '\n';
        }
        size_t i = g * 3;
        unsigned b0 = in[i];
        // Bytes beyond n count as zero. "=" then replaces each character that would carry only
        // those zero bits.
        unsigned b1 = (i + 1 < n) ? in[i + 1] : 0;
        unsigned b2 = (i + 2 < n) ? in[i + 2] : 0;
        *o++ = kAlphabet[b0 >> 2];
        *o++ = kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
        *o++ = (i + 1 < n) ? kAlphabet[((b1 & 15) << 2) | (b2 >> 6)] : '=';
        *o++ = (i + 2 < n) ? kAlphabet[b2 & 63] : '=';
    }
    *o = '\0';
    return out;
}

size_t Base64DecodeInto(const char* text, size_t length, unsigned char* out)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(text);
    // The group budget comes from the raw length, which includes line breaks. For that reason,
    // every four break characters skipped use up one group.
    size_t groupsLeft = length / 4;
    size_t breaks = 0;
    size_t i = 0;
    unsigned char* o = out;
    while (i < length && groupsLeft > 0) {
        // The fast path: four alphabet characters in a row.
        if (i + 4 <= length) {
            unsigned v0 = kDecode.value[in[i]], v1 = kDecode.value[in[i + 1]];
            unsigned v2 = kDecode.value[in[i + 2]], v3 = kDecode.value[in[i + 3]];
            // Pad, break and other codes are all 64 or more, so any of them in the OR sends the
            // group to the slow path.
            if ((v0 | v1 | v2 | v3) < 64) {
                // Example: "TWFu" gives the values 19, 22, 5 and 46, which decode to the bytes
                // 0x4D, 0x61 and 0x6E.
                unsigned bits = (v0 << 18) | (v1 << 12) | (v2 << 6) | v3;
                o[0] = (unsigned char)(bits >> 16);
                o[1] = (unsigned char)(bits >> 8);
                o[2] = (unsigned char)bits;
                o += 3;
                i += 4;
                --groupsLeft;
                continue;
            }
        }
        // A break at a group boundary is skipped on its own, without starting a group.
        if (kDecode.value[in[i]] == kBreak) {
            ++i;
            if (++breaks == 4) {
                breaks = 0;
                --groupsLeft;
            }
            continue;
        }
        // A group that holds padding, odd characters or a line break: its
        // four characters are gathered one by one, breaks skipped as above.
        unsigned bits = 0;
        int taken = 0;
        int pads = 0;
        while (taken < 4) {
            if (i >= length) {
                // The range ends inside the group: the rest counts as padding.
                bits <<= 6 * (4 - taken);
                pads += 4 - taken;
                break;
            }
            unsigned v = kDecode.value[in[i++]];
            if (v == kBreak) {
                if (++breaks == 4) {
                    breaks = 0;
                    if (groupsLeft > 1)
                        --groupsLeft;
                }
                continue;
            }
            if (v == kPad) {
                ++pads;
                v = 0;
            } else if (v == kOther) {
                // Other characters decode as zero bits but still fill a place in the group.
                v = 0;
            }
            bits = (bits << 6) | v;
            ++taken;
        }
        // One pad gives two bytes, two pads give one byte, and three or four give none. Example:
        // "TQ==" decodes to the single byte 0x4D.
        if (pads < 3) {
            unsigned char bytes[3] = {(unsigned char)(bits >> 16), (unsigned char)(bits >> 8),
                                      (unsigned char)bits};
            for (int k = 0; k < 3 - pads; ++k)
                *o++ = bytes[k];
        }
        --groupsLeft;
    }
    // Every byte written follows at least one consumed character, so the output never needs more
    // than length bytes.
    return size_t(o - out);
}

long Base64Decode(const char* text, ptrdiff_t length, unsigned char** out)
{
    if (text == nullptr || out == nullptr)
        return -1;
    *out = nullptr;
    size_t n = Measure(text, length);
    // The extra zero byte leaves the decoded data terminated. The caller frees the buffer.
    unsigned char* buffer = static_cast<unsigned char*>(calloc(n + 1, 1));
    if (buffer == nullptr)
        return -1;
    size_t written = Base64DecodeInto(text, n, buffer);
    *out = buffer;
    // -1 means only null arguments or no memory. Empty input gives 0 with a one-byte buffer.
    return long(written);
}

size_t QuotedPrintableDecodeInto(const char* text, size_t length, unsigned char* out)
{
    unsigned char* o = out;
    size_t i = 0;
    while (i < length && text[i] != '\0') {
        // Everything before the next "=" is copied unchanged, and a NUL inside that run ends the
        // decoding.
        const char* run = static_cast<const char*>(memchr(text + i, '=', length - i));
        size_t plainEnd = run != nullptr ? size_t(run - text) : length;
        while (i < plainEnd) {
            if (text[i] == '\0')
                return size_t(o - out);
            *o++ = (unsigned char)text[i++];
        }
        if (i >= length)
            break;
        // text[i] is "=".
        if (i + 2 < length && text[i + 1] == '\r' && text[i + 2] == '\n') {
            i += 3;
            continue;
        }
        int high = (i + 1 < length) ? HexValue(text[i + 1]) : -1;
        int low = (high >= 0 && i + 2 < length) ? HexValue(text[i + 2]) : -1;
        // Digits of either letter case are accepted. Example: "=4d" gives the byte 0x4D.
        if (high >= 0 && low >= 0) {
            *o++ = (unsigned char)(high * 16 + low);
            i += 3;
            continue;
        }
        // Not an escape: "=", the one digit if there was one, and the next
        // character, all as they are.
        *o++ = '=';
        ++i;
        if (high >= 0) {
            *o++ = (unsigned char)text[i++];
        }
        if (i < length && text[i] != '\0')
            *o++ = (unsigned char)text[i++];
    }
    return size_t(o - out);
}

long QuotedPrintableDecode(const char* text, ptrdiff_t length, unsigned char** out)
{
    if (text == nullptr || out == nullptr)
        return -1;
    *out = nullptr;
    size_t n = Measure(text, length);
    // Unlike Base64Decode, empty input returns -1 here, with nothing allocated.
    if (n == 0)
        return -1;
    // The decoded text is never longer than its input, so n + 1 bytes hold it and its terminator.
    unsigned char* buffer = static_cast<unsigned char*>(calloc(n + 1, 1));
    if (buffer == nullptr)
        return -1;
    size_t written = QuotedPrintableDecodeInto(text, n, buffer);
    *out = buffer;
    return long(written);
}
