// Base64, quoted-printable and uuencode, and the charset tables.
#include "app/mime/uu_decode.h"
#include "common/mime_charset.h"
#include "common/mime_codecs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string B64(const std::string& bytes)
{
    char* text = Base64Encode(bytes.data(), ptrdiff_t(bytes.size()));
    std::string copy = text != nullptr ? text : "<null>";
    free(text);
    return copy;
}

using Decoder = long (*)(const char*, ptrdiff_t, unsigned char**);

std::string Decode(Decoder decoder, const std::string& text)
{
    unsigned char* out = nullptr;
    long n = decoder(text.data(), ptrdiff_t(text.size()), &out);
    if (n < 0)
        return "<fail>";
    std::string copy(reinterpret_cast<char*>(out), size_t(n));
    free(out);
    return copy;
}

TEST(Base64, LineBreaksEveryNineteenGroups)
{
    EXPECT_EQ(B64("Man"), "TWFu");
    EXPECT_EQ(B64("Ma"), "TWE=");
    EXPECT_EQ(B64("M"), "TQ==");
    std::string b57 = B64(std::string(57, 'x'));
    EXPECT_EQ(b57.size(), 76u);
    EXPECT_EQ(b57.find('\r'), std::string::npos);
    std::string b58 = B64(std::string(58, 'x'));
    EXPECT_EQ(b58.size(), 76u + 2 + 4);
    EXPECT_EQ(b58.substr(76, 2), "\r\n");
}

TEST(Base64, RoundTripOfAllByteValuesAndLengths)
{
    std::string bytes;
    for (int i = 0; i < 600; ++i)
        bytes += char((i * 37 + 11) & 0xFF);
    for (size_t n : {size_t(0), size_t(1), size_t(2), size_t(3), size_t(56), size_t(57), size_t(58),
                     size_t(114), size_t(600)}) {
        std::string part = bytes.substr(0, n);
        std::string text = n == 0 ? "" : B64(part);
        EXPECT_EQ(Decode(Base64Decode, text.empty() ? std::string("\r\n") : text), part) << n;
    }
}

TEST(Base64, ForgivingDecodes)
{
    struct Case {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"TWFu\r\nTWFu\r\n", "ManMan"},
        {"TWFu\nTWFu", "ManMan"},
        {"TW\r\nFu", "Man"},           // a line break inside a group
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"T===", ""},                  // three pads: nothing
        {"T!Fu", std::string("\x4c\x01\x6e", 3)},  // "!" counts as 0
        {"TWF", ""},                   // fewer than four characters: no group
        {"TWFuTWFu", "ManMan"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(Base64Decode, c.text), c.bytes) << c.text;
    unsigned char* out = nullptr;
    EXPECT_EQ(Base64Decode(nullptr, 0, &out), -1);
}

TEST(QuotedPrintable, EscapesSoftBreaksAndLiterals)
{
    struct Case {
        const char* text;
        const char* bytes;
    } cases[] = {
        {"=41", "A"},
        {"=4a=4A", "JJ"},
        {"a=\r\nb", "ab"},          // soft line break
        {"=4\n", "=4\n"},           // one digit and a line feed stay
        {"a=\nb", "a=\nb"},         // a bare line feed is no soft break
        {"=ZZ", "=ZZ"},
        {"x=", "x="},               // "=" at the very end
        {"x=4", "x=4"},             // one digit at the very end
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decode(QuotedPrintableDecode, c.text), c.bytes) << c.text;
    EXPECT_EQ(Decode(QuotedPrintableDecode, ""), "<fail>");
}

TEST(Uudecode, LinesAndLimits)
{
    // "Cat" is one line of 3 bytes; the grave-accent line ends the data.
    EXPECT_EQ(Decode(UuDecode, "#0V%T\r\n`\r\n"), "Cat");
    EXPECT_EQ(Decode(UuDecode, "#0V%T\r\n#0V%T\r\n \r\n#0V%T\r\n"), "CatCat");
    EXPECT_EQ(Decode(UuDecode, "\"0V%T\r\n"), "Ca");  // the line owes only 2 bytes
    // A length character that claims more than the range holds ends the data
    // without reading past it.
    EXPECT_EQ(Decode(UuDecode, "M0V%T"), "Cat");
    EXPECT_EQ(Decode(UuDecode, "M0V"), "");
}

TEST(Charsets, TablesAndNames)
{
    // KOI8-R "privet" (small letters) and the capital A.
    const char koi[] = "\xd0\xd2\xc9\xd7\xc5\xd4 \xe1";
    char out[16];
    Koi8rToWindows1251(out, sizeof out, koi, 0);
    EXPECT_STREQ(out, "\xef\xf0\xe8\xe2\xe5\xf2 \xc0");
    EXPECT_EQ(Koi8rToWindows1251Byte(0xA3), 0xB8);  // small io
    EXPECT_EQ(Koi8rToWindows1251Byte(0x80), '?');
    EXPECT_EQ(Koi8rToWindows1251Byte(0xBC), '+');
    // The reverse table inverts every byte the forward one makes above 0x7F.
    int counterparts = 0;
    for (int c = 0x80; c < 0x100; ++c) {
        unsigned char w = Koi8rToWindows1251Byte((unsigned char)c);
        if (w >= 0x80) {
            EXPECT_EQ(Windows1251ToKoi8rByte(w), c);
            ++counterparts;
        }
    }
    EXPECT_EQ(counterparts, 64 + 15);
    EXPECT_EQ(Windows1251ToKoi8rByte(0x98), '?');  // no counterpart: never 0
    Windows1251ToKoi8r(out, sizeof out, out, 0);
    EXPECT_STREQ(out, koi);
    // In place, cut to the capacity.
    char small[4] = "";
    EXPECT_EQ(Koi8rToWindows1251(small, sizeof small, koi, 0), 3u);
    EXPECT_EQ(Iso88592ToWindows1250Byte(0xA1), 0xA5);
    EXPECT_EQ(Iso88592ToWindows1250Byte(0xB9), 0x9A);
    EXPECT_EQ(Iso88592ToWindows1250Byte(0xE9), 0xE9);
    EXPECT_EQ(CharsetFromName("KOI8-R", 6), CharsetKoi8r);
    EXPECT_EQ(CharsetFromName("utf-8x", 6), CharsetUtf8);
    EXPECT_EQ(CharsetFromName("utf-", 4), CharsetOther);
    EXPECT_EQ(CharsetFromName("us-ascii", 8), CharsetOther);
    char name[8];
    EXPECT_EQ(MessageCharset("\r\nContent-Type: text/plain; charset=\"Windows-1251\"\r\n\r\n", name, sizeof name),
              CharsetWindows1251);
    EXPECT_STREQ(name, "Windows");  // cut to the capacity
}

} // namespace
