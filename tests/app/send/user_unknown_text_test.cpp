// The "User unknown" report's text: the whole report for a header block as a
// POP3 server returns it and fixed made-up values, byte for byte; the sender
// and the relay taken from the header; the returned text freed of the POP3
// reply's form; the made-up values in their ranges; and the refusals.
#include "app/send/user_unknown_text.h"

#include "common/status_code.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {

// Wraps ReturnedMessageText so each case compares a std::string: the C buffer is copied and then
// freed, and a null result becomes "<null>", so a failure shows as a distinct mismatch instead of
// building a string from a null pointer. The nullptr case expects "", so that input must yield an
// empty, non-null buffer.
std::string Returned(const char* text)
{
    char* returned = ReturnedMessageText(text);
    std::string result = returned != nullptr ? returned : "<null>";
    free(returned);
    return result;
}

// The report as ReturnUserUnknown builds it, without its clock and generator.
StatusCode Report(const char* retrieved, const char* ownAddress, std::string* text)
{
    // The POP3 form is stripped first, so the sender and relay are read from the same text that
    // the report later embeds.
    const std::string returned = Returned(retrieved);
    char sender[256], host[256], arrival[256];
    // A refusal from ReportSender comes back unchanged, so callers see ST_NOT_FOUND or
    // ST_BAD_ARGUMENT from the sender lookup itself.
    StatusCode found = ReportSender(returned.c_str(), sender, sizeof sender);
    if (found != ST_OK)
        return found;
    // Only a false result is an error. A header with no "Received: from" line still passes with an
    // empty host and arrival, and the second test relies on that.
    if (!ReceivedFrom(returned.c_str(), host, sizeof host, arrival, sizeof arrival))
        return ST_BAD_ARGUMENT;
    // With these values, letters plus idNumber give "KQD43187" in the Message-Id and the boundary.
    // The messageIdNumber 2234 follows the date stamp in the Message-Id. The boundary is
    // "KQD43187." followed by 12345 and 90012 written back to back, giving "KQD43187.1234590012".
    const ReportRandom random = {"KQD", 43187, 2234, 12345, 90012};
    // The date text fills both Date and Last-Attempt-Date, and the compact stamp after it is the
    // prefix of the Message-Id's local part.
    const ReportInput input = {ownAddress, sender, "Tue, 10 Dec 2002 14:03:01 -0500", "20021210", random,
                               host, arrival, returned.c_str()};
    // built starts as null, so a build that leaves it null gives an empty *text; the refusal test
    // checks for that.
    char* built = nullptr;
    StatusCode result = BuildUserUnknownReport(input, &built);
    *text = built != nullptr ? built : "";
    free(built);
    return result;
}

// The reply to "TOP 1 1": a Return-Path on the first line, two relays, and a
// body line whose dot the server doubled.
const char kTopReply[] =
    "+OK\r\n"
    "Return-Path: <alice@sender.example>\r\n"
    "Received: from relay.example.net (relay [10.0.0.1])\r\n"
    "\tby mx.example.com; Tue, 10 Dec 2002 13:59:00 -0500\r\n"
    "Received: from alice-pc by relay.example.net; Tue, 10 Dec 2002 13:58:00 -0500\r\n"
    "From: Alice <alice@sender.example>\r\n"
    "Subject: Hi\r\n"
    "\r\n"
    "..dotted first line\r\n"
    ".\r\n";

// The whole report is compared byte for byte. It shows how each input lands: the daemon address
// takes the domain of the own address, the sender goes into To inside angle brackets, and the own
// address's local part appears in the transcript line. The returned header comes last, without the
// POP3 status line, the terminator or the doubled dot.
TEST(UserUnknownText, TheWholeReportForAHeaderBlockAndFixedValues)
{
    std::string text;
    // ASSERT stops the test here, so a refused build is never compared as if it were a report.
    ASSERT_EQ(Report(kTopReply, "bob@example.com", &text), ST_OK);
    const std::string boundary = "KQD43187.1234590012/mail.example.com";
    const std::string expected =
        "Date: Tue, 10 Dec 2002 14:03:01 -0500\r\n"
        "From: Mail Delivery Subsystem <MAILER-DAEMON@example.com>\r\n"
        "Message-Id: <200212102234.KQD43187@mail.example.com>\r\n"
        "To: <alice@sender.example>\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/report; report-type=delivery-status;\r\n"
        "        boundary=\"" + boundary + "\"\r\n"
        "Content-Transfer-Encoding: 8bit\r\n"
        "Subject: Returned mail: User unknown\r\n"
        "Auto-Submitted: auto-generated (failure)\r\n"
        "\r\n"
        "This is a MIME-encapsulated message\r\n"
        "\r\n"
        "--" + boundary + "\r\n"
        "\r\n"
        "The original message was received at  Tue, 10 Dec 2002 13:59:00 -0500\r\n"
        "from relay.example.net\r\n"
        "\r\n"
        "   ----- The following addresses had permanent fatal errors -----\r\n"
        "<bob@example.com>\r\n"
        "    (reason: 550 <bob@example.com>... User unknown)\r\n"
        "\r\n"
        "   ----- Transcript of session follows -----\r\n"
        "mail.local: unknown name: bob\r\n"
        "550 <bob@example.com>... User unknown)\r\n"
        "\r\n"
        "--" + boundary + "\r\n"
        "Content-Type: message/delivery-status\r\n"
        "\r\n"
        "Reporting-MTA: dns; mail.example.com\r\n"
        "Received-From-MTA: DNS; relay.example.net\r\n"
        "Arrival-Date:  Tue, 10 Dec 2002 13:59:00 -0500\r\n"
        "\r\n"
        "Final-Recipient: RFC822; <bob@example.com>\r\n"
        "Action: failed\r\n"
        "Status: 5.1.1\r\n"
        "Last-Attempt-Date: Tue, 10 Dec 2002 14:03:01 -0500\r\n"
        "\r\n"
        "--" + boundary + "\r\n"
        "Content-Type: message/partial\r\n"
        "\r\n"
        "Return-Path: <alice@sender.example>\r\n"
        "Received: from relay.example.net (relay [10.0.0.1])\r\n"
        "\tby mx.example.com; Tue, 10 Dec 2002 13:59:00 -0500\r\n"
        "Received: from alice-pc by relay.example.net; Tue, 10 Dec 2002 13:58:00 -0500\r\n"
        "From: Alice <alice@sender.example>\r\n"
        "Subject: Hi\r\n"
        "\r\n"
        ".dotted first line\r\n"
        "\r\n"
        "--" + boundary + "--\r\n";
    // The arrival value keeps its leading space, which is why "received at" and "Arrival-Date:"
    // are each followed by two spaces in the expected text.
    EXPECT_EQ(text, expected);
}

// With no Received line the report is still built: the host and arrival slots stay empty, leaving
// bare "at ", "from ", "DNS; " and "Arrival-Date: " lines.
TEST(UserUnknownText, WithoutAReceivedLineTheRelayPartsStayEmpty)
{
    std::string text;
    ASSERT_EQ(Report("+OK\r\nFrom: ann@sender.example\r\n\r\n.\r\n", "bob@example.com", &text), ST_OK);
    EXPECT_NE(text.find("\r\nThe original message was received at \r\nfrom \r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nReceived-From-MTA: DNS; \r\nArrival-Date: \r\n"), std::string::npos) << text;
    // A From value with no angle brackets still comes out bracketed in To.
    EXPECT_NE(text.find("\r\nTo: <ann@sender.example>\r\n"), std::string::npos) << text;
}

// The cases show the order of precedence. Return-Path wins even when it is not the first field,
// Reply-To beats From, and a quoted display name containing a comma or an encoded-word display
// name does not hide the address. An empty Return-Path, or a From without '@', finds nothing.
TEST(UserUnknownText, TheSenderComesFromReturnPathReplyToOrFrom)
{
    struct Case {
        const char* header;
        StatusCode status;
        const char* sender;
    } cases[] = {
        {"Return-Path: <rp@x.org>\r\nReply-To: rt@x.org\r\nFrom: f@x.org\r\n", ST_OK, "rp@x.org"},
        {"Received: from a\r\nReturn-Path: <rp@x.org>\r\nFrom: f@x.org\r\n", ST_OK, "rp@x.org"},
        {"Subject: s\r\nReply-To: \"Team, Sales\" <rt@x.org>\r\nFrom: f@x.org\r\n", ST_OK, "rt@x.org"},
        {"Subject: s\r\nFrom: Frank <f@x.org>\r\n", ST_OK, "f@x.org"},
        {"Subject: s\r\nFrom: =?us-ascii?Q?Frank?= <f@x.org>\r\n", ST_OK, "f@x.org"},
        // A bounce names no return path: nothing goes back.
        {"Return-Path: <>\r\nFrom: f@x.org\r\n", ST_NOT_FOUND, ""},
        {"Subject: s\r\nFrom: nobody\r\n", ST_NOT_FOUND, ""},
        {"Subject: no sender\r\n", ST_NOT_FOUND, ""},
        // An encoded word that decodes to a line break would add header
        // fields (or commands) of its own.
        {"Subject: s\r\nFrom: =?us-ascii?Q?x@y.org=0ABcc:_victim@z.org?=\r\n", ST_BAD_ARGUMENT, "x@y.org\nBcc:"},
        {"Subject: s\r\nReturn-Path: =?us-ascii?Q?<x@y.org=0D>?=\r\n", ST_BAD_ARGUMENT, "x@y.org\r"},
    };
    for (const Case& c : cases) {
        char sender[128];
        // The buffer is checked on refusals as well: on ST_NOT_FOUND it must be empty, and in the
        // line-break cases it holds the text given for that case.
        EXPECT_EQ(ReportSender(c.header, sender, sizeof sender), c.status) << c.header;
        EXPECT_STREQ(sender, c.sender) << c.header;
    }
    // An address is never cut to the buffer: a cut one names someone else.
    char small[10];
    EXPECT_EQ(ReportSender("From: abc@example.org\r\n", small, sizeof small), ST_BAD_ARGUMENT);
    EXPECT_EQ(ReportSender("From: ab@cd.org\r\n", small, sizeof small), ST_OK);
}

// The host is the word after "from" on the first Received line only, and the arrival is everything
// after that line's ';', leading space included.
TEST(UserUnknownText, TheRelayIsTheTopmostReceivedFromLine)
{
    char host[64], arrival[64];
    EXPECT_TRUE(ReceivedFrom("Received: from top.example (x) by y; Mon, 1 Jan 2001 00:00:00 +0000\r\n"
                             "Received: from lower.example by z; Sun, 31 Dec 2000 23:59:00 +0000\r\n",
                             host, sizeof host, arrival, sizeof arrival));
    EXPECT_STREQ(host, "top.example");
    EXPECT_STREQ(arrival, " Mon, 1 Jan 2001 00:00:00 +0000");
    // A topmost Received line with no "from" is not an error: both outputs are cleared to empty
    // and the call returns true.
    EXPECT_TRUE(ReceivedFrom("Received: by local.example\r\nFrom: a@b\r\n", host, sizeof host, arrival,
                             sizeof arrival));
    EXPECT_STREQ(host, "");
    EXPECT_STREQ(arrival, "");
    // An encoded word in the date part that decodes to a line break makes the whole call fail
    // rather than pass a broken line through.
    EXPECT_FALSE(ReceivedFrom("Received: from h by y; =?us-ascii?Q?now=0AX-Evil:_1?=\r\n", host, sizeof host,
                              arrival, sizeof arrival));
}

// The cases show that a status line (full "+OK ...", just its tail, or a bare line feed) is
// dropped, a leading dot is removed from lines that start with one, and the final ".\r\n" is cut.
// Text that does not end with that terminator is returned exactly as given, doubled dots included.
TEST(UserUnknownText, AReturnedPop3ReplyLosesItsStatusLineTerminatorAndStuffing)
{
    struct Case {
        const char* text;
        const char* returned;
    } cases[] = {
        {"+OK 120 octets\r\nSubject: a\r\n\r\n..x\r\n...\r\n.\r\n", "Subject: a\r\n\r\n.x\r\n..\r\n"},
        // The session hands over the text after "+OK".
        {"\nReturn-Path: <a@b>\r\nSubject: a\r\n\r\n.\r\n", "Return-Path: <a@b>\r\nSubject: a\r\n\r\n"},
        {" 57 octets\r\nSubject: a\r\n\r\n.\r\n", "Subject: a\r\n\r\n"},
        {"Subject: a\r\n\r\n.\r\n", "Subject: a\r\n\r\n"},
        {"+OK\r\n.\r\n", ""},
        // A saved message is no POP3 reply: it goes as it is.
        {"Subject: a\r\n\r\n..as saved\r\n", "Subject: a\r\n\r\n..as saved\r\n"},
        {"", ""},
    };
    // Each case's input is printed on failure, so the row at fault is easy to find.
    for (const Case& c : cases)
        EXPECT_EQ(Returned(c.text), c.returned) << c.text;
    EXPECT_EQ(Returned(nullptr), "");
}

// Draws from 200000 consecutive seeds and tracks the smallest and largest value of each number
// field, plus the letters of each draw.
TEST(UserUnknownText, TheMadeUpValuesStayInTheirRanges)
{
    // Both bounds start from a real draw, not from zero or the type's maximum, so the min and max
    // only ever hold values the generator produced.
    ReportRandom low = DrawReportRandom(1), high = low;
    for (uint32_t seed = 0; seed < 200000; ++seed) {
        const ReportRandom r = DrawReportRandom(seed);
        for (int i = 0; i < 3; ++i) {
            ASSERT_GE(r.letters[i], 'A');
            ASSERT_LE(r.letters[i], 'Y');
        }
        // The letters field is a NUL-terminated three-letter string, and each letter must lie
        // between 'A' and 'Y'.
        ASSERT_EQ(r.letters[3], '\0');
        // letters is set to "" because only the numeric fields are aggregated.
        low = {"", std::min(low.idNumber, r.idNumber), std::min(low.messageIdNumber, r.messageIdNumber),
               std::min(low.boundaryFirst, r.boundaryFirst), std::min(low.boundarySecond, r.boundarySecond)};
        high = {"", std::max(high.idNumber, r.idNumber), std::max(high.messageIdNumber, r.messageIdNumber),
                std::max(high.boundaryFirst, r.boundaryFirst), std::max(high.boundarySecond, r.boundarySecond)};
    }
    EXPECT_GE(low.idNumber, 17821u);
    EXPECT_LE(high.idNumber, 99998u);
    EXPECT_GE(low.messageIdNumber, 2234u);
    EXPECT_LE(high.messageIdNumber, 99998u);
    EXPECT_GE(low.boundaryFirst, 10000u);
    EXPECT_LE(high.boundaryFirst, 99998u);
    EXPECT_GE(low.boundarySecond, 90000u);
    EXPECT_LE(high.boundarySecond, 99998u);
    // Spread over the ranges, not stuck at one end.
    EXPECT_LT(low.idNumber, 18000u);
    EXPECT_GT(high.idNumber, 99800u);
    EXPECT_LT(low.boundarySecond, 90100u);
    EXPECT_GT(high.boundarySecond, 99900u);
}

TEST(UserUnknownText, AnAddressWithoutAtSignOrAnUnsafeValueBuildsNothing)
{
    std::string text;
    // An own address without '@' gives ST_NOT_READY, and the output is empty.
    EXPECT_EQ(Report(kTopReply, "bob", &text), ST_NOT_READY);
    EXPECT_EQ(text, "");
    // A line break inside the own address gives ST_BAD_ARGUMENT. Because text is reused from the
    // previous call, its emptiness here shows it was overwritten, not left over.
    EXPECT_EQ(Report(kTopReply, "bob@exa\r\nmple.com", &text), ST_BAD_ARGUMENT);
    EXPECT_EQ(text, "");
}

}  // namespace
