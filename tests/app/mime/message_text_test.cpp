// Display text, HTML reduction, attachment names and attachment bytes.
#include "app/mime/html_text.h"
#include "app/mime/message_text.h"
#include "app/mime/mime_composer.h"

#include "support/test_files.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The HTML is reduced in place: input and output share one buffer, and the appended NUL gives the
// capacity room for a terminator.
std::string Html(const std::string& html)
{
    std::string buffer = html;
    buffer.push_back('\0');
    // The length passed excludes that NUL, so only the HTML itself is read.
    HtmlToTextWith(&buffer[0], buffer.size(), buffer.data(), ptrdiff_t(html.size()), PortableCodePage());
    return buffer.c_str();
}

// Numeric entities read at most 23 digits: a longer number yields "?" and the 24th digit onward
// stays as text; a code point outside the code page also gives "?".
TEST(HtmlToText, TagsEntitiesAndBlankLines)
{
    struct Case {
        const char* html;
        const char* text;
    } cases[] = {
        {"<p>a&amp;nbsp;b</p>", "a&nbsp;b"},
        {"a&nbsp;b", "ab"},
        {"a&NBSP b", "a b"},
        {"&lt;tag&gt; &quot;q&quot; &amp;", "<tag> \"q\" &"},
        {"&#169;", "\xa9"},
        {"&#65;&#66", "AB"},
        {"&#0;x", "x"},
        {"&#12345678901234567890123;", "?"},          // 23 digits: no character, no overflow
        {"&#123456789012345678901234;", "?4;"},       // the 24th digit is text
        {"&#9731;", "?"},                             // not in the code page
        {"&#65601;", "?"},                            // past UTF-16: no character, not 0x41 cut to 16 bits
        {"&unknown; & x", "&unknown; & x"},
        {"a\n\n\n\nb", "a\n\nb"},
        {"a\n \t\r\n\n\nb", "a\n \t\r\nb"},
        {"\n\n\nb", "\nb"},
        {"a\n&amp;\n\n\nb", "a\n&\n\nb"},
        {"<unterminated", ""},
        {"&", "&"},
        {"&#", "&#"},
    };
    // Four line ends between "a" and "b" become two; in "a\n \t\r\n\n\nb" the line of blanks
    // already stands as the empty line, so the line ends after it go; at the start three become
    // one.
    for (const Case& c : cases)
        EXPECT_EQ(Html(c.html), c.text) << c.html;
    // Cut to the capacity.
    char small[4];
    // A length of 0 still converts "abcdef", so the source is then read up to its NUL; a capacity
    // of 4 keeps "abc" plus the terminator, and 3 is returned.
    EXPECT_EQ(HtmlToTextWith(small, sizeof small, "abcdef", 0, PortableCodePage()), 3u);
    EXPECT_STREQ(small, "abc");
}

std::string Text(const std::string& message, uint32_t want, StatusCode* status = nullptr, size_t* size = nullptr)
{
    MimeMessage* m = ParseMessage(message.data(), message.size());
    char* text = nullptr;
    size_t n = 0;
    StatusCode s = GetMessageTextWith(m, want, PortableCodePage(), &text, &n);
    if (status != nullptr)
        *status = s;
    if (size != nullptr)
        *size = n;
    // The text is copied before it is freed and the message released.
    std::string copy = text != nullptr ? text : "<none>";
    free(text);
    ReleaseMessage(m);
    return copy;
}

TEST(GetMessageText, DecodesConvertsAndReducesHtml)
{
    size_t size = 0;
    EXPECT_EQ(Text(Crlf("+OK\nSubject: x\n\nplain\n.\n"), WantPlainText, nullptr, &size), "plain");
    // The undecoded body "plain" reports 6: its five bytes plus the terminator.
    EXPECT_EQ(size, 6u);  // an undecoded body counts its terminator
    // "Y2Fmw6k=" decodes to "caf" and the UTF-8 bytes C3 A9, which become the single byte E9 in
    // the portable code page.
    EXPECT_EQ(Text(Crlf("+OK\nContent-Type: text/plain; charset=utf-8\nContent-Transfer-Encoding: base64\n\n"
                        "Y2Fmw6k=\n.\n"),
                   WantPlainText, nullptr, &size),
              "caf\xe9");
    EXPECT_EQ(size, 5u);
    // The "=" at a line end is a soft break joining "=D0=D2" and "=C9"; the KOI8-R bytes D0 D2 C9
    // then become Windows-1251 EF F0 E8.
    EXPECT_EQ(Text(Crlf("+OK\nContent-Type: text/plain; charset=koi8-r\nContent-Transfer-Encoding: "
                        "quoted-printable\n\n=D0=D2=\n=C9\n.\n"),
                   WantPlainText),
              "\xef\xf0\xe8");
    // ISO-8859-2 A1 maps to Windows-1250 A5.
    EXPECT_EQ(Text(Crlf("+OK\nContent-Type: text/plain; charset=iso-8859-2\n\n\xa1\n.\n"), WantPlainText), "\xa5");
    std::string html = Crlf("+OK\nContent-Type: text/html\n\n<b>bold</b>&amp;\n.\n");
    // Both plain-text requests reduce an HTML-only body; KindHtml returns the markup as it stands,
    // and KindText finds no text part.
    EXPECT_EQ(Text(html, WantPlainText), "bold&");
    EXPECT_EQ(Text(html, WantHtmlText), "bold&");
    EXPECT_EQ(Text(html, KindHtml), "<b>bold</b>&amp;");
    StatusCode status = ST_OK;
    Text(html, KindText, &status);
    EXPECT_EQ(status, ST_NOT_FOUND);
    EXPECT_EQ(GetMessageTextWith(nullptr, WantPlainText, PortableCodePage(), nullptr, nullptr), ST_BAD_ARGUMENT);
}

// The text part "hi" is not an attachment, so the embedded message comes first and is named from
// its own Subject plus ".eml".
TEST(Attachments, NamesAreGeneratedKeptAndAlwaysBare)
{
    std::string text = Crlf(
        "+OK\nContent-Type: multipart/mixed; boundary=b\n\n"
        "--b\nContent-Type: text/plain\n\nhi\n"
        "--b\nContent-Type: message/rfc822\n\nSubject: Hello\nFrom: x\n\nbody\n"
        "--b\nContent-Type: application/pdf; name=\"..\\\\..\\\\Windows\\\\evil.exe\"\n"
        "Content-Transfer-Encoding: base64\n\nTWFu\n"
        "--b\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: quoted-printable\n"
        "Content-Disposition: attachment\n\na=3Db\n"
        "--b\nContent-Type: image/png; name=\"C:a<b>|?*.png\"\n\nraw\n"
        "--b--\n.\n");
    MimeMessage* m = ParseMessage(text.data(), text.size());
    ASSERT_NE(m, nullptr);
    char name[64];
    MimePart* first = NextAttachment(m, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(GetAttachmentName(first, name, sizeof name), "Hello.eml");
    MimePart* second = NextAttachment(m, first);
    // The backslash path parts are dropped and only "evil.exe" remains.
    EXPECT_STREQ(GetAttachmentName(second, name, sizeof name), "evil.exe");
    MimePart* third = NextAttachment(m, second);
    // A part without a name (the disposition carries no filename) is an
    // attachment only by its type.
    EXPECT_STREQ(GetAttachmentName(third, name, sizeof name), "ath00003.dat");
    // The generated name, from the part's third place in the list, is kept in the part's fileName.
    EXPECT_STREQ(third->fileName, "ath00003.dat");
    MimePart* fourth = NextAttachment(m, third);
    // The drive prefix "C:" and the characters <, >, |, ? and * are dropped, leaving "ab.png".
    EXPECT_STREQ(GetAttachmentName(fourth, name, sizeof name), "ab.png");
    char tiny[4];
    // A 4-byte buffer keeps three characters of "Hello.eml" and the terminator.
    EXPECT_STREQ(GetAttachmentName(first, tiny, sizeof tiny), "Hel");

    unsigned char* bytes = nullptr;
    size_t count = 0;
    ASSERT_EQ(DecodeAttachment(second, &bytes, &count), ST_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), count), "Man");
    free(bytes);
    ASSERT_EQ(DecodeAttachment(third, &bytes, &count), ST_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), count), "a=b");
    free(bytes);
    // The fourth part has no transfer encoding, and DecodeAttachment reports ST_BAD_ENCODING for
    // it.
    EXPECT_EQ(DecodeAttachment(fourth, &bytes, &count), ST_BAD_ENCODING);
    // A body that does not lie inside the text cannot be decoded.
    second->bodyLength = m->length;
    // A body length equal to the whole message, counted from the body's start, runs past the end
    // of the text; the call fails and leaves bytes null.
    EXPECT_EQ(DecodeAttachment(second, &bytes, &count), ST_SERVER_ERROR);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(GetAttachmentName(nullptr, name, sizeof name), nullptr);
    ReleaseMessage(m);
}

TEST(Attachments, PositionalNamesFollowTheListAsItChanges)
{
    // Unnamed and unusably named attachments are named by their place in the
    // list, however many there are, in whatever order they are asked for, and
    // after the list changed.
    const int count = 3000;
    std::string text = "+OK\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
    for (int i = 0; i < count; ++i)
        text += i % 2 == 0 ? "--b\r\nContent-Type: application/x\r\n\r\nx\r\n"
                           : "--b\r\nContent-Type: application/x; name=\"???\"\r\n\r\nx\r\n";
    text += "--b--\r\n";
    MimeMessage* m = ParseMessage(text.data(), text.size());
    ASSERT_NE(m, nullptr);
    std::vector<MimePart*> list;
    for (MimePart* p = NextAttachment(m, nullptr); p != nullptr; p = NextAttachment(m, p))
        list.push_back(p);
    ASSERT_EQ(list.size(), size_t(count));
    char name[32];
    char expected[32];
    // Odd places are asked for from the last backwards, the name being the 1-based place i + 1, so
    // the names do not depend on the order of asking.
    for (int i = count - 1; i >= 1; i -= 2) {
        snprintf(expected, sizeof expected, "ath%05d.dat", i + 1);
        EXPECT_STREQ(GetAttachmentName(list[size_t(i)], name, sizeof name), expected);
    }
    // Stopping before count - 2 leaves that part unnamed until after the insert at the head.
    for (int i = 0; i < count - 2; i += 2) {
        snprintf(expected, sizeof expected, "ath%05d.dat", i + 1);
        EXPECT_STREQ(GetAttachmentName(list[size_t(i)], name, sizeof name), expected);
    }
    // A record added at the head moves the ones behind it; names already
    // made stay as they were.
    MimePart* added = nullptr;
    // The added part takes place 1, and every part behind it moves back by one.
    ASSERT_EQ(AddAttachment(m, "y", 1, nullptr, &added), ST_OK);
    EXPECT_STREQ(GetAttachmentName(added, name, sizeof name), "ath00001.dat");
    EXPECT_STREQ(GetAttachmentName(list[count - 2], name, sizeof name), "ath03000.dat");
    EXPECT_STREQ(GetAttachmentName(list[count - 1], name, sizeof name), "ath03001.dat");  // "???" again
    EXPECT_STREQ(GetAttachmentName(list[0], name, sizeof name), "ath00001.dat");
    ASSERT_EQ(RemoveAttachment(added), ST_OK);
    EXPECT_STREQ(GetAttachmentName(list[count - 1], name, sizeof name), "ath03000.dat");
    ReleaseMessage(m);
}

TEST(Attachments, AnEmbeddedMessagesSubjectIsTakenFromItsOwnHeader)
{
    // The embedded message has no Subject and no blank line: the Subject of
    // the part after it is not its name.
    std::string text = Crlf("+OK\nContent-Type: multipart/mixed; boundary=b\n\n"
                            "--b\nContent-Type: message/rfc822\n\nFrom: x\n"
                            "--b\nContent-Type: message/rfc822\n\nSubject: Second\n\nbody\n--b--\n.\n");
    MimeMessage* m = ParseMessage(text.data(), text.size());
    ASSERT_NE(m, nullptr);
    MimePart* first = NextAttachment(m, nullptr);
    ASSERT_NE(first, nullptr);
    char name[64];
    // With no Subject in its own header the first embedded message gets an empty subject before
    // ".eml"; the next part's "Subject: Second" is not taken.
    EXPECT_STREQ(GetAttachmentName(first, name, sizeof name), ".eml");
    EXPECT_STREQ(GetAttachmentName(NextAttachment(m, first), name, sizeof name), "Second.eml");
    ReleaseMessage(m);
}

// A dot run that a removed character stood between goes too: "x.<>..y.txt" loses "<>", leaving
// "x...y.txt", whose run of dots is dropped to give "xy.txt".
TEST(SafeFileName, StripsEverythingThatLeavesTheFolder)
{
    struct Case {
        const char* name;
        const char* safe;
    } cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../etc/passwd", "passwd"},
        {"..\\..\\boot.ini", "boot.ini"},
        {"C:\\Windows\\system.ini", "system.ini"},
        {"D:autoexec.bat", "autoexec.bat"},
        {"..", ""},
        {"a..b", "ab"},
        // The rule holds for the name written: dots that a removed character
        // stood between form a run too.
        {"a.?.b", "ab"},
        {"CON.?.txt", "CONtxt"},
        {"x.<>..y.txt", "xy.txt"},
        {"tab\there", "tabhere"},
        {"q\"u*o?t<e>s|:.txt", "quotes.txt"},
        {"trailing. . ", "trailing"},
        {"", ""},
        // Device names become files.
        {"CON", "_CON"},
        {"nul.txt", "_nul.txt"},
        {"Com1.tar.gz", "_Com1.tar.gz"},
        {"lpt9", "_lpt9"},
        {"aux .log", "_aux .log"},
        {"..\\prn", "_prn"},
        {"con:", "_con"},
        {"nul.", "_nul"},
        {"CONOUT$", "_CONOUT$"},
        {"COM10.txt", "COM10.txt"},
        {"console.txt", "console.txt"},
        {"nullable", "nullable"},
    };
    // CON, NUL, COM1, LPT9, AUX, PRN and CONOUT$ get a leading "_" even with an extension, a
    // trailing blank or a colon; COM10, console and nullable are not device names and stay as they
    // are.
    for (const Case& c : cases) {
        char out[64];
        // SafeFileName returns the length it wrote, which must equal the expected name's length.
        EXPECT_EQ(SafeFileName(c.name, out, sizeof out), strlen(c.safe)) << c.name;
        EXPECT_STREQ(out, c.safe) << c.name;
    }
    // The prefix fits into the capacity; a cut that leaves a device name is caught too.
    char small[4];
    // The "_" counts against the capacity, so "con.txt" in 4 bytes becomes "_co".
    EXPECT_EQ(SafeFileName("con.txt", small, sizeof small), 3u);
    EXPECT_STREQ(small, "_co");
    // Cutting "AUXILIARY" to three characters would leave the device name "AUX", so the prefix
    // goes on and "_AU" remains.
    EXPECT_EQ(SafeFileName("AUXILIARY", small, sizeof small), 3u);
    EXPECT_STREQ(small, "_AU");
    char nine[9];
    // Nine bytes would hold "_CONIN$.", but the trailing dot is dropped, leaving 7 characters.
    EXPECT_EQ(SafeFileName("CONIN$.txt", nine, sizeof nine), 7u);  // not "_CONIN$."
    EXPECT_STREQ(nine, "_CONIN$");
}

} // namespace
