// The SMTP client's text rules: which methods and extensions an EHLO reply
// offers, which replies are positive and what a refusal says, the recipient
// tokens, what may go into a command or header line, the Date header, and
// the DATA writer's dot-stuffing however the text is cut into writes.
#include "app/send/smtp_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Each case pairs an EHLO reply with the AUTH method bits it must yield. Only "250-" continuation
// lines count, so an AUTH on the final "250 " line gives 0. The keyword may take a space or "=" in
// any letter case, and the methods on one line are ORed together. Repeated "250-AUTH " words on
// one line still yield just PLAIN. An unknown method such as GSSAPI adds no bit, even when the
// text lacks its closing CRLF.
TEST(SmtpText, AuthMethodsAreTakenFromContinuationLinesOnly)
{
    struct Case {
        const char* reply;
        uint32_t methods;
    } cases[] = {
        {"250-mail.example.org\r\n250-AUTH LOGIN PLAIN\r\n250 HELP\r\n", AuthLogin | AuthPlain},
        {"250-mail.example.org\r\n250-AUTH CRAM-MD5 LOGIN\r\n250 HELP\r\n", AuthCramMd5 | AuthLogin},
        {"250-mail.example.org\r\n250 AUTH LOGIN\r\n", 0},
        {"250-mail.example.org\r\n250-auth=login\r\n250 OK\r\n", AuthLogin},
        {"250-AUTH PLAIN\r\n250-AUTH=CRAM-MD5\r\n250 OK\r\n", AuthPlain | AuthCramMd5},
        {"250-mail.example.org\r\n250-SIZE 100\r\n250 LOGIN PLAIN\r\n", 0},
        {"250-AUTH\r\n250 CRAM-MD5\r\n", 0},
        {"250-AUTH 250-AUTH 250-AUTH PLAIN\r\n250 OK\r\n", AuthPlain},
        {"250-AUTH GSSAPI", 0},
        {"", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseAuthMethods(c.reply), c.methods) << c.reply;
    // A null reply must give no methods rather than be read.
    EXPECT_EQ(ParseAuthMethods(nullptr), 0u);
}

// STARTTLS counts only as an extension's keyword: on a line after the one
// that names the server, whole, in any letter case, on a continuation line
// or the last one. A server named so, a longer keyword, the word among an
// extension's parameters, or a line too short for a code that the next line
// would complete do not offer it.
TEST(SmtpText, AnEhloReplyOffersAnExtensionByItsKeyword)
{
    struct Case {
        const char* reply;
        bool offered;
    } cases[] = {
        {"250-mail.example.org\r\n250-PIPELINING\r\n250-STARTTLS\r\n250 HELP\r\n", true},
        {"250-mail.example.org\r\n250 starttls\r\n", true},
        {"250-mail.example.org\r\n250-StartTLS now\r\n250 OK\r\n", true},
        {"250-mail.example.org\n250 STARTTLS", true},
        {"250-mail.example.org\r\n250 HELP\r\n", false},
        {"250 STARTTLS\r\n", false},
        {"250-mail.example.org\r\n250-STARTTLSX\r\n250 HELP\r\n", false},
        {"250-mail.example.org\r\n250-X-STARTTLS\r\n250 HELP\r\n", false},
        {"250-mail.example.org\r\n250-AUTH STARTTLS\r\n250 HELP\r\n", false},
        {"250-mail.example.org\r\n250-START\r\n250 HELP\r\n", false},
        {"250-mail.example.org\r\n250STARTTLS\r\n", false},
        {"250-mail.example.org\r\n.\r\n-STARTTLS\r\n", false},  // a short line's code does not run on
        {"", false},
    };
    // The keyword is passed in, so the same check serves any extension and not STARTTLS alone.
    for (const Case& c : cases)
        EXPECT_EQ(EhloOffers(c.reply, "STARTTLS"), c.offered) << c.reply;
    EXPECT_FALSE(EhloOffers(nullptr, "STARTTLS"));
}

// IsPositiveReply and RefusalWords are checked on the same replies. A usual reply is three digits
// and then a space or hyphen. The words start after that separator and stop before the final CRLF,
// so a multi-line reply keeps its inner CRLF and the next line's code. Error 10060 makes even "250
// OK" not positive, yet its words are still read.
TEST(SmtpText, PositiveRepliesAndTheWordsOfARefusal)
{
    struct Case {
        int error;
        const char* reply;
        bool positive;
        const char* words;  // null: not a reply of the usual form
    } cases[] = {
        {0, "250 OK\r\n", true, "OK"},
        {0, "354 Go ahead\r\n", true, "Go ahead"},
        {0, "334 VXNlcm5hbWU6\r\n", true, "VXNlcm5hbWU6"},
        {0, "250-first\r\n250 second\r\n", true, "first\r\n250 second"},
        {0, "550 5.1.1 User unknown\r\n", false, "5.1.1 User unknown"},
        {0, "421-closing\r\n421 now\r\n", false, "closing\r\n421 now"},
        {0, "250\r\n", false, nullptr},
        {0, "2500 x\r\n", false, nullptr},
        {0, "25", false, nullptr},
        {0, "", false, nullptr},
        {10060, "250 OK\r\n", false, "OK"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(IsPositiveReply(c.error, c.reply), c.positive) << c.reply;
        // The buffer is prefilled so that a reply of the wrong form must be seen to clear it to an
        // empty string.
        char words[64] = "left over";
        EXPECT_EQ(RefusalWords(c.reply, words, sizeof words), c.words != nullptr) << c.reply;
        EXPECT_STREQ(words, c.words != nullptr ? c.words : "") << c.reply;
    }
    EXPECT_FALSE(IsPositiveReply(0, nullptr));
    // A six-byte buffer holds five characters and the terminator, so "mailbox full" is cut to
    // "mailb" and the call still returns true.
    char cut[6];
    EXPECT_TRUE(RefusalWords("550 mailbox full\r\n", cut, sizeof cut));
    EXPECT_STREQ(cut, "mailb");
}

// NextRecipient advances the cursor on each call and points address and length into the list
// itself, so each token is copied before the next call. The loop ends on the first false return.
std::vector<std::string> Recipients(const char* list)
{
    std::vector<std::string> found;
    const char* cursor = list;
    const char* address = nullptr;
    size_t length = 0;
    while (NextRecipient(&cursor, &address, &length))
        found.emplace_back(address, length);
    return found;
}

// Commas, semicolons, spaces, tabs and angle brackets separate the tokens. A token without "@" is
// dropped, and so is any token with a quote, even when it also has an "@". A lone "@" still
// counts. A null list gives nothing.
TEST(SmtpText, RecipientsAreTheTokensWithAnAtSignAndNoQuote)
{
    using List = std::vector<std::string>;
    struct Case {
        const char* list;
        List addresses;
    } cases[] = {
        {"\"Joe, Jr\" <joe@example.org>, ann@example.org; friends", {"joe@example.org", "ann@example.org"}},
        {"a@x.org;b@y.org,,c@z.org  d@w.org", {"a@x.org", "b@y.org", "c@z.org", "d@w.org"}},
        {"<a@x.org>\t<b@y.org>", {"a@x.org", "b@y.org"}},
        {"\"odd@name\"@x.org, plain@x.org", {"plain@x.org"}},
        {"nobody here", {}},
        {"", {}},
        {"@", {"@"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Recipients(c.list), c.addresses) << c.list;
    EXPECT_EQ(Recipients(nullptr), List{});
}

// CR, LF, the other control bytes and DEL make text unsafe, since a CRLF would start a new header
// line such as Bcc. Tab and bytes above 0x7F are allowed. Empty and null text are both safe.
TEST(SmtpText, OnlyTextWithoutControlCharactersButTheTabIsSafe)
{
    struct Case {
        const char* text;
        bool safe;
    } cases[] = {
        {"Plain subject", true}, {"tab\tinside", true}, {"8-bit \xC4\xE0", true}, {"", true},
        {"a\r\nBcc: x@y", false}, {"line\nfeed", false}, {"carriage\rreturn", false},
        {"bell\x07", false},     {"delete\x7F", false}, {"\x1B[0m", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSafeHeaderText(c.text), c.safe) << c.text;
    EXPECT_TRUE(IsSafeHeaderText(nullptr));
}

// struct tm counts years from 1900 and months from zero, so tm_year 103 and tm_mon 2 give March
// 2003. The offset is in minutes east of UTC: 330 gives +0530, and -30 gives -0030, keeping the
// sign even with zero hours.
TEST(SmtpText, TheDateHeaderCarriesTheZoneOffset)
{
    struct tm local = {};
    local.tm_year = 103;
    local.tm_mon = 2;
    local.tm_mday = 4;
    local.tm_wday = 2;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 7;
    struct Case {
        int offset;
        const char* text;
    } cases[] = {
        {180, "Tue, 04 Mar 2003 09:05:07 +0300"},  {-300, "Tue, 04 Mar 2003 09:05:07 -0500"},
        {330, "Tue, 04 Mar 2003 09:05:07 +0530"},  {-210, "Tue, 04 Mar 2003 09:05:07 -0330"},
        {0, "Tue, 04 Mar 2003 09:05:07 +0000"},    {-30, "Tue, 04 Mar 2003 09:05:07 -0030"},
        {14 * 60, "Tue, 04 Mar 2003 09:05:07 +1400"},
    };
    char text[64];
    for (const Case& c : cases) {
        FormatDateText(local, c.offset, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.offset;
    }
    // 31 Dec 2003 fell on a Wednesday, yet the expected "Sun" shows that the day name is taken
    // from tm_wday as given, not worked out from the date.
    local.tm_wday = 0;
    local.tm_mon = 11;
    local.tm_mday = 31;
    local.tm_hour = 23;
    FormatDateText(local, 60, text, sizeof text);
    EXPECT_STREQ(text, "Sun, 31 Dec 2003 23:05:07 +0100");
    // A capacity of 9 leaves room for eight characters and the terminator.
    FormatDateText(local, 60, text, 9);
    EXPECT_STREQ(text, "Sun, 31 ");
}

#ifndef _WIN32
// The current time in the C library's zone: the offset follows TZ.
TEST(SmtpText, TheCurrentDateFollowsTheLocalZone)
{
    // TZ is changed for the whole process, so its old value is kept and restored for the tests
    // that follow.
    const char* saved = getenv("TZ");
    std::string old = saved != nullptr ? saved : "";
    struct Case {
        const char* tz;
        const char* ending;
    } cases[] = {{"UTC0", " +0000"}, {"XXX-3", " +0300"}, {"XXX5", " -0500"}, {"XXX-5:30", " +0530"}};
    for (const Case& c : cases) {
        setenv("TZ", c.tz, 1);
        tzset();
        char text[64];
        FormatDateHeader(text, sizeof text);
        std::string date = text;
        // This guards the substr below, which would throw on a string shorter than six characters.
        ASSERT_GE(date.size(), 6u);
        EXPECT_EQ(date.substr(date.size() - 6), c.ending) << c.tz << ": " << date;
    }
    if (saved != nullptr)
        setenv("TZ", old.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}
#endif

// Collects what the writer hands on, in pieces; fails from a given piece on.
struct Collector {
    std::string data;
    std::vector<uint32_t> pieces;
    // The largest size_t means the sink never fails unless a test lowers this.
    size_t failFrom = size_t(-1);
    static int Sink(void* context, const char* bytes, uint32_t length)
    {
        Collector* self = static_cast<Collector*>(context);
        // The piece that fails is neither appended nor counted, so data holds only what was
        // accepted.
        if (self->pieces.size() >= self->failFrom)
            return 10054;
        self->data.append(bytes, length);
        self->pieces.push_back(length);
        return 0;
    }
};

// Every piece goes through one writer with the given buffer capacity. The flush must return 0, and
// the result is all the sink received.
std::string Stuffed(const std::vector<std::string>& writes, uint32_t capacity)
{
    Collector out;
    DataWriter writer;
    EXPECT_TRUE(DataWriterOpen(&writer, Collector::Sink, &out, capacity));
    for (const std::string& piece : writes)
        DataWrite(&writer, piece.data(), piece.size());
    EXPECT_EQ(DataFlush(&writer), 0);
    DataWriterClose(&writer);
    return out.data;
}

// A line starts at the beginning of the text or after an LF, whether bare or after CR. A bare CR
// does not start a line, and "." alone becomes "..".
TEST(SmtpText, EveryLineThatBeginsWithADotGetsOneMoreInAnyCut)
{
    struct Case {
        const char* text;
        const char* sent;
    } cases[] = {
        {".hidden\r\nplain\r\n.\r\n..two\r\n", "..hidden\r\nplain\r\n..\r\n...two\r\n"},
        {"text.\r\nend .\r\n", "text.\r\nend .\r\n"},
        {"bare\n.after a line feed\n.\n", "bare\n..after a line feed\n..\n"},
        {"bare\r.not a line start", "bare\r.not a line start"},
        {".", ".."},
        {"\r\n.\r\n", "\r\n..\r\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::string text = c.text;
        // Capacities of 1, 3 and 4096, with one write or one write per byte, must all give the
        // same output. So the state of being at a line start has to survive both write boundaries
        // and buffer flushes.
        for (uint32_t capacity : {1u, 3u, 4096u}) {
            EXPECT_EQ(Stuffed({text}, capacity), c.sent) << c.text << " capacity " << capacity;
            std::vector<std::string> bytes;
            for (char ch : text)
                bytes.emplace_back(1, ch);
            EXPECT_EQ(Stuffed(bytes, capacity), c.sent) << c.text << " byte by byte, capacity " << capacity;
        }
    }
}

TEST(SmtpText, TheWriterSendsLargePiecesAndKeepsItsFirstFailure)
{
    Collector out;
    DataWriter writer;
    ASSERT_TRUE(DataWriterOpen(&writer, Collector::Sink, &out, 1000));
    // Each of the 100 lines is 78 bytes plus CRLF, or 8000 bytes. The raw end adds 5 bytes, making
    // the 8005 checked below.
    const std::string line(78, 'x');
    for (int i = 0; i < 100; ++i) {
        DataWrite(&writer, line.data(), line.size());
        DataWrite(&writer, "\r\n", 2);
    }
    // The end is written as it is: its dot is not doubled.
    DataWriteRaw(&writer, "\r\n.\r\n", 5);
    EXPECT_EQ(DataFlush(&writer), 0);
    DataWriterClose(&writer);
    EXPECT_EQ(out.data.size(), 100u * 80u + 5u);
    // The last seven bytes are the final line's CRLF and then the terminator. Its dot follows a
    // line break but is not doubled, because DataWriteRaw skips stuffing.
    EXPECT_EQ(out.data.substr(out.data.size() - 7), "\r\n\r\n.\r\n");
    // With capacity 1000, 8005 bytes go out as eight full pieces of 1000 and a last piece of 5.
    ASSERT_EQ(out.pieces.size(), 9u);
    for (size_t i = 0; i + 1 < out.pieces.size(); ++i)
        EXPECT_EQ(out.pieces[i], 1000u);

    // With capacity 10 the first two pieces of 10 bytes are accepted, and the third gets 10054.
    // The writer records the error, its flush returns it, and no more bytes reach the sink.
    Collector failing;
    failing.failFrom = 2;
    ASSERT_TRUE(DataWriterOpen(&writer, Collector::Sink, &failing, 10));
    const std::string text(100, 'y');
    DataWrite(&writer, text.data(), text.size());
    EXPECT_EQ(writer.error, 10054);
    EXPECT_EQ(DataFlush(&writer), 10054);
    DataWriterClose(&writer);
    EXPECT_EQ(failing.data, std::string(20, 'y'));
}

}  // namespace
