// Header values as shown: RFC 2047 words, charsets and folding.
#include "common/header_value.h"

#include "common/code_page.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string Value(const std::string& headers, const char* key = "\nSubject:", size_t capacity = 256)
{
    std::string text = "+OK\r\n" + headers + "\r\n\r\nbody";
    std::string out(capacity, '#');
    StatusCode status = GetHeaderValue(text.c_str(), key, &out[0], capacity);
    if (status != ST_OK)
        return status == ST_NOT_FOUND ? "<not found>" : "<error>";
    return out.c_str();
}

TEST(GetHeaderValue, EncodedWordsAndTheBlanksAroundThem)
{
    struct Case {
        const char* headers;
        const char* value;
    } cases[] = {
        {"Subject: plain text", "plain text"},
        {"Subject: Re: =?iso-8859-1?Q?caf=E9?=", "Re: caf\xe9"},
        {"Subject: =?utf-8?B?SGVsbG8=?= =?utf-8?B?V29ybGQ=?=", "HelloWorld"},   // adjacent words join
        {"Subject: =?us-ascii?Q?one?= and =?us-ascii?Q?two?=", "oneand two"},   // as the program does
        {"Subject: =?us-ascii?Q?one?= tail", "one tail"},
        {"Subject: =?us-ascii?q?a_b?=", "a b"},                                  // "_" is a blank in Q
        {"Subject: =?us-ascii?X?abc?=", "=?us-ascii?X?abc?="},                  // unknown encoding: raw
        {"Subject: =?us-ascii?B?QUJD", "ABC"},                                   // unterminated word
        {"Subject: =?us-ascii?B?", "=?us-ascii?B?"},                            // nothing to decode
        {"Subject: =?", "=?"},
        {"Subject: a =?=?utf-8?Q?b?= c", "a =?b c"},                              // "=?" restarts the word
        {"Subject: first\r\n second\r\n\tthird", "first second third"},
        {"Subject: =?utf-8?Q?x?=\r\n =?utf-8?Q?y?=", "xy"},
        {"Subject:", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(c.headers), c.value) << c.headers;
    EXPECT_EQ(Value("From: a"), "<not found>");
}

TEST(GetHeaderValue, CyrillicSubjects)
{
    // "privet" in KOI8-R, base64 in an encoded word, comes out in Windows-1251.
    EXPECT_EQ(Value("Subject: =?koi8-r?B?0NLJ18XU?="), "\xef\xf0\xe8\xe2\xe5\xf2");
    // Quoted-printable in windows-1251 is decoded and left as it is.
    EXPECT_EQ(Value("Subject: =?windows-1251?Q?=EF=F0=E8?="), "\xef\xf0\xe8");
    // Raw 8-bit text takes the message's charset.
    EXPECT_EQ(Value("Content-Type: text/plain; charset=koi8-r\r\nSubject: \xd0\xd2"), "\xef\xf0");
}

// UTF-8 text as the display code page shows it, converted as bodies are
// (common/code_page.h): natively ISO-8859-1, under Wine the ANSI code page.
std::string Shown(std::string utf8)
{
    utf8.resize(SystemCodePage()->fromUtf8(&utf8[0], utf8.size()));
    return utf8;
}

TEST(GetHeaderValue, Utf8TextInTheDisplayCodePage)
{
    struct Case {
        const char* headers;
        std::string value;
    } cases[] = {
        {"Subject: =?utf-8?B?w6k=?=", Shown("\xc3\xa9")},
        {"Subject: Re: =?UTF-8?Q?caf=C3=A9_cr=C3=A8me?=", "Re: " + Shown("caf\xc3\xa9 cr\xc3\xa8me")},
        {"Subject: =?utf-8?B?0L8=?=", Shown("\xd0\xbf")},
        // One character's bytes split over two words, with folding between.
        {"Subject: =?utf-8?Q?caf=C3?=\r\n =?utf-8?Q?=A9!?=", Shown("caf\xc3\xa9!")},
        // Split, but plain text between: neither half is a character.
        {"Subject: =?utf-8?Q?a=C3?= x =?utf-8?Q?=A9?=", "a" + Shown("\xc3") + "x " + Shown("\xa9")},
        {"Subject: =?utf-8?Q?=C3?=", Shown("\xc3")},
        // A UTF-8 word next to a KOI8-R one.
        {"Subject: =?utf-8?Q?=C3=A9?= =?koi8-r?B?0NI=?=", Shown("\xc3\xa9") + "\xef\xf0"},
        // Raw text of a UTF-8 message.
        {"Content-Type: text/plain; charset=utf-8\r\nSubject: caf\xc3\xa9", Shown("caf\xc3\xa9")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Value(c.headers), c.value) << c.headers;
    // The replacement for a lone byte is one character, not the byte itself.
    EXPECT_EQ(Shown("\xc3").size(), 1u);
    EXPECT_NE(Shown("\xc3"), "\xc3");
    // The buffer holds characters, not UTF-8 bytes: four two-byte characters
    // fit into five bytes.
    EXPECT_EQ(Value("Subject: =?utf-8?Q?=C3=A9=C3=A9=C3=A9=C3=A9?=", "\nSubject:", 5),
              Shown("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9"));
}

TEST(GetHeaderValue, CutsToTheBufferAndAllocates)
{
    EXPECT_EQ(Value("Subject: 0123456789", "\nSubject:", 5), "0123");
    EXPECT_EQ(Value("Subject: =?us-ascii?Q?0123456789?=", "\nSubject:", 5), "0123");
    EXPECT_EQ(Value("Subject: 0123456789 =?us-ascii?Q?x?=", "\nSubject:", 5), "0123");
    char one[1] = {'#'};
    EXPECT_EQ(GetHeaderValue("\r\nSubject: x\r\n\r\n", "\nSubject:", one, 1), ST_OK);
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(GetHeaderValue("x", "\nSubject:", nullptr, 5), ST_BAD_ARGUMENT);

    char* value = nullptr;
    size_t size = 0;
    ASSERT_EQ(GetHeaderValueAlloc("+OK\r\nSubject: =?utf-8?Q?a?= =?utf-8?Q?b?=\r\n\r\n", "\nSUBJECT:", &value,
                                  &size),
              ST_OK);
    EXPECT_STREQ(value, "ab");
    EXPECT_GT(size, 2u);
    free(value);
    // The text after a long encoded word is kept: the new buffer never fills up.
    const std::string a60(60, 'a');
    const std::string word = "=?utf-8?Q?" + a60 + "?=";
    struct {
        std::string raw, decoded;
    } longWords[] = {
        {word + " tail", a60 + " tail"},
        {word + " " + word + " and more", a60 + a60 + " and more"},
    };
    for (const auto& c : longWords) {
        std::string text = "+OK\r\nSubject: " + c.raw + "\r\n\r\n";
        ASSERT_EQ(GetHeaderValueAlloc(text.c_str(), "\nSubject:", &value, &size), ST_OK);
        EXPECT_EQ(value, c.decoded);
        EXPECT_LE(c.decoded.size() + 1, size);
        free(value);
    }
    EXPECT_EQ(GetHeaderValueAlloc("+OK\r\n\r\nSubject: body", "\nSubject:", &value, &size), ST_NOT_FOUND);
}

} // namespace
