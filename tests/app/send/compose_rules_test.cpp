// The compose window's and the address book picker's text rules: subject
// prefixes, quoting, the draft header, what an opened file holds, header
// fields fit to send, and the picker's address rows.
#include "app/send/compose_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The prefix matches in any letter case but only as a whole, trailing blank included, so Re:Hello
// and RE each get one. A null subject counts as empty.
TEST(ComposeRules, SubjectPrefixIsAddedOnceWhateverItsLetterCase)
{
    struct Case {
        const char* subject;
        const char* prefix;
        const char* expected;
    };
    const Case cases[] = {
        {"Hello", "RE: ", "RE: Hello"},
        {"RE: Hello", "RE: ", "RE: Hello"},
        {"re: hello", "RE: ", "re: hello"},
        {"Re:Hello", "RE: ", "RE: Re:Hello"},  // only the whole prefix counts
        {"Fw: x", "FW: ", "Fw: x"},
        {"x", "FW: ", "FW: x"},
        {"", "RE: ", "RE: "},
        {nullptr, "FW: ", "FW: "},
        {"RE", "RE: ", "RE: RE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PrefixedSubject(c.subject, c.prefix), c.expected) << (c.subject ? c.subject : "(null)");
}

TEST(ComposeRules, QuotingMarksEveryLineTheEmptyAndTheLastIncluded)
{
    EXPECT_EQ(QuotedReply("one\r\n\r\ntwo"), "> one\r\n> \r\n> two");
    // The trailing newline leaves an empty last line, which is quoted too; lone LFs come back as
    // CRLF.
    EXPECT_EQ(QuotedReply("one\ntwo\n"), "> one\r\n> two\r\n> ");
    EXPECT_EQ(QuotedReply(""), "> ");
    EXPECT_EQ(QuotedReply(nullptr), "> ");
    // An existing CRLF stays as it is and is not doubled, while each lone LF gets a CR.
    EXPECT_EQ(WithCrlf("a\nb\r\nc\n"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(WithCrlf("\n"), "\r\n");
}

TEST(ComposeRules, TheLeadingHeaderBlockGetsALineBreakInFront)
{
    const std::string mail = "Subject: a\r\nFrom: b\r\n\r\nbody\r\n\r\nmore";
    // The block runs through the first empty line, that line included, and the body after it is
    // left out. With no empty line the whole text is returned.
    EXPECT_EQ(LeadingHeaderBlock(mail.c_str(), mail.size()), "\r\nSubject: a\r\nFrom: b\r\n\r\n");
    // 13 is the length of Subject: only, so all of it is the block.
    EXPECT_EQ(LeadingHeaderBlock("Subject: only", 13), "\r\nSubject: only");
    EXPECT_EQ(LeadingHeaderBlock(nullptr, 0), "\r\n");
}

TEST(ComposeRules, DraftHeaderHoldsCopiesOnlyWhenGiven)
{
    // The arguments are To, CC, BCC and Subject. To and Subject lines always appear, CC and BCC
    // only when neither empty nor null, and the header ends with X-Unsent and an empty line.
    EXPECT_EQ(DraftHeader("bob@example.org", "", nullptr, "Plans"),
              "From:\r\nTo: bob@example.org\r\nSubject: Plans\r\nX-Unsent: 1\r\n\r\n");
    EXPECT_EQ(DraftHeader("a@x", "c@x", "b@x", ""),
              "From:\r\nTo: a@x\r\nCC: c@x\r\nBCC: b@x\r\nSubject: \r\nX-Unsent: 1\r\n\r\n");
    EXPECT_EQ(DraftHeader(nullptr, nullptr, nullptr, nullptr), "From:\r\nTo: \r\nSubject: \r\nX-Unsent: 1\r\n\r\n");
}

TEST(ComposeRules, AnOpenedFileHasAHeaderOnlyWhenItLooksLikeMail)
{
    struct Case {
        const char* text;
        bool hasHeader, draft, mime;
        size_t bodyOffset;
    };
    // The appended body text is 4 characters, so the body starts 4 bytes before the end.
    const std::string draft = DraftHeader("a@x", "", "", "S") + "text";
    // Offsets count bytes through the empty line: 12 + 26 + 2 = 40 for the Content-Type case, and
    // 11 + 15 + 9 + 2 = 37 with the folded line. A lowercase x-unsent still marks a draft, and a
    // Content-Type field marks mime.
    const Case cases[] = {
        {draft.c_str(), true, true, false, draft.size() - 4},
        {"Subject: x\r\nContent-Type: text/plain\r\n\r\nbody", true, false, true, 40},
        {"From: a@x\r\nSubject: long\r\n folded\r\n\r\nbody", true, false, false, 37},
        {"x-unsent: 1\r\n\r\n", true, true, false, 15},
        // Plain text: no field of mail, a line without a colon, no empty line,
        // an empty first line, a folded first line.
        {"Note: buy milk\r\n\r\nand bread", false, false, false, 0},
        {"Subject: x\r\nDear Bob,\r\n\r\ntext", false, false, false, 0},
        {"Subject: x\r\nno empty line follows", false, false, false, 0},
        {"\r\nSubject: x\r\n\r\n", false, false, false, 0},
        {" Subject: x\r\n\r\n", false, false, false, 0},
        {"Sub ject: x\r\n\r\n", false, false, false, 0},
        {"", false, false, false, 0},
    };
    for (const Case& c : cases) {
        const OpenedFile file = ReadOpenedFile(c.text);
        EXPECT_EQ(file.hasHeader, c.hasHeader) << c.text;
        EXPECT_EQ(file.draft, c.draft) << c.text;
        EXPECT_EQ(file.mime, c.mime) << c.text;
        EXPECT_EQ(file.bodyOffset, c.bodyOffset) << c.text;
    }
    EXPECT_FALSE(ReadOpenedFile(nullptr).hasHeader);
}

TEST(ComposeRules, HeaderFieldsRefuseControlCharactersButTab)
{
    EXPECT_FALSE(HasHeaderControlCharacter("Plans for \xe9t\xe9\tand more"));
    EXPECT_FALSE(HasHeaderControlCharacter(nullptr));
    // CR, LF and the other control bytes tried here, DEL among them, are refused, since a line
    // break would start a new header line. Tab and a byte such as 0xE9 are allowed, and null is
    // not refused.
    for (const char* bad : {"a\r\nRCPT TO:<x@y>", "a\nb", "a\rb", "a\x01", "a\x7f", "\x1b[0m"})
        EXPECT_TRUE(HasHeaderControlCharacter(bad)) << bad;
}

TEST(ComposeRules, AddressPiecesKeepFieldOrderDropPiecesWithoutAtAndRespectQuotes)
{
    using Pieces = std::vector<std::string>;
    // Commas and semicolons split, blanks around pieces are trimmed, and a piece without @, such
    // as junk, is dropped.
    EXPECT_EQ(AddressFieldPieces("b@x.org, junk;  a@x.org  "), (Pieces{"b@x.org", "a@x.org"}));
    EXPECT_EQ(AddressFieldPieces("\"Smith, Ann\" <ann@x.org>; bob@y.org"),
              (Pieces{"\"Smith, Ann\" <ann@x.org>", "bob@y.org"}));
    // Separators inside a quoted name do not split, and a backslash-escaped quote does not end the
    // name.
    EXPECT_EQ(AddressFieldPieces("\"Ann \\\"A, B\\\" Smith\" <ann@x.org>, c@x"),
              (Pieces{"\"Ann \\\"A, B\\\" Smith\" <ann@x.org>", "c@x"}));
    EXPECT_EQ(AddressFieldPieces(",,;\t"), Pieces{});
    EXPECT_EQ(AddressFieldPieces(nullptr), Pieces{});
}

TEST(ComposeRules, AddressRowsQuoteTheNameAndReadBackWhole)
{
    EXPECT_EQ(AddressRow("Ann", "ann@x.org"), "\"Ann\" <ann@x.org>");
    EXPECT_EQ(AddressRow("", "ann@x.org"), "<ann@x.org>");
    EXPECT_EQ(AddressRow(nullptr, "ann@x.org"), "<ann@x.org>");
    // Quotes and backslashes in the name are escaped with a backslash, so the row reads back as
    // one piece.
    const std::string odd = AddressRow("Ann \"A, B\" \\ Smith", "ann@x.org");
    EXPECT_EQ(odd, "\"Ann \\\"A, B\\\" \\\\ Smith\" <ann@x.org>");
    // A field written from rows reads back as the same rows.
    const std::vector<std::string> rows = {odd, "\"Smith, Bob\" <bob@y.org>", "<c@z.org>"};
    EXPECT_EQ(AddressFieldPieces(JoinAddressRows(rows).c_str()), rows);
    // Empty rows are skipped, and the rest are joined with a comma and a blank.
    EXPECT_EQ(JoinAddressRows({"", "a@x", "", "b@x"}), "a@x, b@x");
    EXPECT_EQ(JoinAddressRows({}), "");
}

}  // namespace
