// codecs.cpp: base64, quoted-printable, uuencode, the charset tables, MD5 and
// HMAC-MD5, each on the input as it is and on the input encoded here.
//
// Checks: the decoders never write more than their input's length and stop
// inside it; base64 encoding has the documented line layout and decodes back
// to the bytes; canonical base64 decodes as a plain reference decoder says;
// bytes quoted-printable and uuencoded here (with the line ends and length
// characters mail programs use) decode back; the conversions respect their
// capacity, work in place, and KOI8-R to Windows-1251 and back is the
// identity wherever the table has a counterpart; MD5 over any split of the
// input into updates is the one-shot digest, and HMAC-MD5 is RFC 2104 built
// from those MD5 steps.
#include "app/mime/uu_decode.h"
#include "common/md5.h"
#include "common/mime_charset.h"
#include "common/mime_codecs.h"
#include "fuzz/fuzz_check.h"

#include <cstring>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Decodes into a buffer of exactly the size the decoders promise to stay in.
template <typename Decode>
Bytes DecodeExactly(Decode decode, const std::string& text)
{
    unsigned char* out = static_cast<unsigned char*>(malloc(text.size() + 1));
    size_t n = decode(text.data(), text.size(), out);
    FUZZ_CHECK(n <= text.size());
    Bytes bytes(out, out + n);
    free(out);
    return bytes;
}

void CheckBase64(const uint8_t* data, size_t size)
{
    if (size == 0)
        return;
    char* encoded = Base64Encode(data, ptrdiff_t(size));
    FUZZ_CHECK(encoded != nullptr);
    std::string text = encoded;
    free(encoded);
    // Lines of 76 characters of the alphabet, CR LF between them, none at the end.
    size_t groups = (size + 2) / 3;
    FUZZ_CHECK(text.size() == groups * 4 + (groups - 1) / 19 * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        if (i % 78 == 76) {
            FUZZ_CHECK(text.compare(i, 2, "\r\n") == 0);
            ++i;
            continue;
        }
        char c = text[i];
        FUZZ_CHECK((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                   c == '/' || c == '=');
    }
    Bytes back = DecodeExactly(Base64DecodeInto, text);
    FUZZ_CHECK(back == Bytes(data, data + size));
    unsigned char* allocated = nullptr;
    FUZZ_CHECK(Base64Decode(text.c_str(), 0, &allocated) == long(size));
    FUZZ_CHECK(memcmp(allocated, data, size) == 0);
    free(allocated);
}

// The plain reading of base64 in the alphabet, without line breaks, with at
// most two "=" at the end of a whole number of groups.
bool ReferenceBase64(const std::string& text, Bytes* out)
{
    if (text.size() % 4 != 0)
        return false;
    size_t pads = 0;
    while (pads < text.size() && pads < 2 && text[text.size() - 1 - pads] == '=')
        ++pads;
    uint32_t bits = 0;
    int have = 0;
    for (size_t i = 0; i < text.size() - pads; ++i) {
        char c = text[i];
        int v = c >= 'A' && c <= 'Z'   ? c - 'A'
                : c >= 'a' && c <= 'z' ? c - 'a' + 26
                : c >= '0' && c <= '9' ? c - '0' + 52
                : c == '+'             ? 62
                : c == '/'             ? 63
                                       : -1;
        if (v < 0)
            return false;
        bits = (bits << 6) | uint32_t(v);
        have += 6;
        if (have >= 8) {
            have -= 8;
            out->push_back((unsigned char)(bits >> have));
        }
    }
    return true;
}

std::string QuotedPrintable(const uint8_t* data, size_t size, InputChoices& choice)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    size_t line = 0;
    bool lowerHex = choice.Below(2) == 0;
    for (size_t i = 0; i < size; ++i) {
        unsigned char c = data[i];
        std::string piece;
        if (c >= 33 && c <= 126 && c != '=') {
            piece = char(c);
        } else {
            piece = "=";
            piece += lowerHex ? char(tolower(kHex[c >> 4])) : kHex[c >> 4];
            piece += lowerHex ? char(tolower(kHex[c & 15])) : kHex[c & 15];
        }
        if (line + piece.size() > 75 || choice.Below(16) == 0) {
            out += "=\r\n";
            line = 0;
        }
        out += piece;
        line += piece.size();
    }
    return out;
}

std::string Uuencode(const uint8_t* data, size_t size, InputChoices& choice)
{
    // A zero six-bit value is written as a grave accent or as a blank.
    bool grave = choice.Below(2) == 0;
    const char* lineEnd = choice.Below(2) == 0 ? "\r\n" : "\n";
    auto put = [grave](unsigned v) { return char(v == 0 && grave ? '`' : ' ' + v); };
    std::string out;
    for (size_t at = 0; at < size; at += 45) {
        size_t n = size - at < 45 ? size - at : 45;
        out += put(unsigned(n));
        for (size_t g = 0; g < n; g += 3) {
            unsigned b0 = data[at + g];
            unsigned b1 = g + 1 < n ? data[at + g + 1] : 0;
            unsigned b2 = g + 2 < n ? data[at + g + 2] : 0;
            out += put(b0 >> 2);
            out += put(((b0 & 3) << 4) | (b1 >> 4));
            out += put(((b1 & 15) << 2) | (b2 >> 6));
            out += put(b2 & 63);
        }
        out += lineEnd;
    }
    out += "`";
    out += lineEnd;
    return out;
}

void CheckCharsets(const uint8_t* data, size_t size, InputChoices& choice)
{
    std::string text = InputText(data, size);
    size_t visible = strlen(text.c_str());
    using Convert = size_t (*)(char*, size_t, const char*, ptrdiff_t);
    using Byte = unsigned char (*)(unsigned char);
    const struct {
        Convert convert;
        Byte byte;
    } tables[] = {{Koi8rToWindows1251, Koi8rToWindows1251Byte},
                  {Windows1251ToKoi8r, Windows1251ToKoi8rByte},
                  {Iso88592ToWindows1250, Iso88592ToWindows1250Byte}};
    for (const auto& table : tables) {
        size_t capacity = 1 + choice.Below(uint32_t(size) + 2);
        ptrdiff_t length = ptrdiff_t(choice.Below(uint32_t(size) + 1));
        size_t limit = length > 0 ? size_t(length) : visible;
        if (limit > visible)
            limit = visible;
        if (limit > capacity - 1)
            limit = capacity - 1;
        char* out = static_cast<char*>(malloc(capacity));
        FUZZ_CHECK(table.convert(out, capacity, text.c_str(), length) == limit);
        FUZZ_CHECK(out[limit] == '\0');
        for (size_t i = 0; i < limit; ++i) {
            unsigned char c = (unsigned char)text[i];
            FUZZ_CHECK((unsigned char)out[i] == table.byte(c));
            if (c < 0x80)
                FUZZ_CHECK((unsigned char)out[i] == c);
        }
        // In place gives the same.
        std::string inPlace = text;
        inPlace.resize(capacity > size ? capacity : size + 1);
        FUZZ_CHECK(table.convert(&inPlace[0], capacity, inPlace.c_str(), length) == limit);
        FUZZ_CHECK(memcmp(inPlace.data(), out, limit + 1) == 0);
        free(out);
    }
    for (size_t i = 0; i < size; ++i) {
        unsigned char win = Koi8rToWindows1251Byte(data[i]);
        if (win >= 0x80)
            FUZZ_CHECK(Windows1251ToKoi8rByte(win) == data[i]);
    }
}

void CheckMd5(const uint8_t* data, size_t size, InputChoices& choice)
{
    uint8_t whole[16];
    Md5Context context;
    Md5Init(&context);
    Md5Update(&context, data, size);
    Md5Final(&context, whole);

    uint8_t pieces[16];
    Md5Init(&context);
    for (size_t at = 0; at < size;) {
        size_t n = 1 + choice.Below(uint32_t(size - at < 130 ? size - at : 130));
        Md5Update(&context, data + at, n);
        at += n;
        if (choice.Below(4) == 0)
            Md5Update(&context, data, 0);
    }
    Md5Final(&context, pieces);
    FUZZ_CHECK(memcmp(whole, pieces, 16) == 0);

    char hex[33];
    Md5ToHex(whole, hex);
    FUZZ_CHECK(strlen(hex) == 32);
    for (int i = 0; i < 16; ++i) {
        char two[3];
        snprintf(two, sizeof two, "%02x", whole[i]);
        FUZZ_CHECK(hex[2 * i] == two[0] && hex[2 * i + 1] == two[1]);
    }

    // HMAC-MD5 with a key taken from the input (longer than a block at times).
    size_t keyLength = choice.Below(uint32_t(size) + 1);
    const uint8_t* key = data;
    const uint8_t* message = data + keyLength;
    size_t messageLength = size - keyLength;
    uint8_t block[64] = {};
    if (keyLength > 64) {
        Md5Init(&context);
        Md5Update(&context, key, keyLength);
        Md5Final(&context, block);
    } else if (keyLength > 0) {
        memcpy(block, key, keyLength);
    }
    uint8_t pad[64];
    uint8_t inner[16];
    for (int i = 0; i < 64; ++i)
        pad[i] = block[i] ^ 0x36;
    Md5Init(&context);
    Md5Update(&context, pad, 64);
    Md5Update(&context, message, messageLength);
    Md5Final(&context, inner);
    uint8_t expected[16];
    for (int i = 0; i < 64; ++i)
        pad[i] = block[i] ^ 0x5C;
    Md5Init(&context);
    Md5Update(&context, pad, 64);
    Md5Update(&context, inner, 16);
    Md5Final(&context, expected);
    uint8_t hmac[16];
    HmacMd5(key, keyLength, message, messageLength, hmac);
    FUZZ_CHECK(memcmp(hmac, expected, 16) == 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    InputChoices choice(data, size);
    std::string text = InputText(data, size);

    // The input as encoded text: the decoders stay inside it, and their
    // allocating forms give the same bytes in a zero-filled buffer of the
    // input's length and one.
    Bytes qp = DecodeExactly(QuotedPrintableDecodeInto, text);
    Bytes uu = DecodeExactly(UuDecodeInto, text);
    Bytes decoded = DecodeExactly(Base64DecodeInto, text);
    if (size > 0) {
        using Allocating = long (*)(const char*, ptrdiff_t, unsigned char**);
        const std::pair<Allocating, const Bytes*> forms[] = {
            {QuotedPrintableDecode, &qp}, {UuDecode, &uu}, {Base64Decode, &decoded}};
        for (const auto& form : forms) {
            unsigned char* out = nullptr;
            long n = form.first(text.data(), ptrdiff_t(size), &out);
            FUZZ_CHECK(n == long(form.second->size()));
            FUZZ_CHECK(out != nullptr && (n == 0 || memcmp(out, form.second->data(), size_t(n)) == 0));
            for (size_t i = size_t(n); i <= size; ++i)
                FUZZ_CHECK(out[i] == 0);
            free(out);
        }
    }
    Bytes reference;
    if (ReferenceBase64(text, &reference))
        FUZZ_CHECK(decoded == reference);

    // The input as bytes, encoded here and decoded back.
    CheckBase64(data, size);
    Bytes original(data, data + size);
    FUZZ_CHECK(DecodeExactly(QuotedPrintableDecodeInto, QuotedPrintable(data, size, choice)) == original);
    FUZZ_CHECK(DecodeExactly(UuDecodeInto, Uuencode(data, size, choice)) == original);

    CheckCharsets(data, size, choice);
    CheckMd5(data, size, choice);
    return 0;
}
