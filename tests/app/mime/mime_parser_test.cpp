// The MIME parser: where parts and attachments are found, blind spots
// included, and that hostile structure stays bounded.
#include "app/mime/mime_message.h"

#include "support/test_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Parsed {
    MimeMessage* message;
    explicit Parsed(const std::string& text) : message(ParseMessage(text.data(), text.size())) {}
    ~Parsed() { ReleaseMessage(message); }
    std::string Body(const MimePart* p) const { return std::string(message->text + p->bodyOffset, p->bodyLength); }
    std::vector<MimePart*> Parts() const
    {
        std::vector<MimePart*> list;
        for (MimePart* p = message->parts; p != nullptr; p = p->next)
            list.push_back(p);
        return list;
    }
    std::vector<MimePart*> Attachments() const
    {
        std::vector<MimePart*> list;
        for (MimePart* p = NextAttachment(message, nullptr); p != nullptr; p = NextAttachment(message, p))
            list.push_back(p);
        return list;
    }
};

TEST(ParseMessage, PlainMessageBodyEndsAtTheTerminator)
{
    Parsed m(Crlf("+OK 120 octets\nFrom: a\nSubject: hi\n\nline one\nline two\n.\n"));
    ASSERT_NE(m.message, nullptr);
    auto parts = m.Parts();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->info.kind, KindNone);
    EXPECT_EQ(m.Body(parts[0]), "line one\r\nline two");
    EXPECT_TRUE(m.Attachments().empty());
    EXPECT_EQ(FindPart(m.message, WantPlainText), parts[0]);
    EXPECT_EQ(GetContentFlags(m.message), 0u);

    Parsed empty("");
    ASSERT_NE(empty.message, nullptr);
    EXPECT_EQ(empty.message->text, nullptr);
    EXPECT_EQ(empty.Parts().size(), 1u);
}

TEST(ParseMessage, SinglePartWithANameBecomesAnAttachment)
{
    Parsed m(Crlf("+OK\nSubject: x\nContent-Type: text/plain; name=\"a.txt\"\n\nhello\n.\n"));
    auto attachments = m.Attachments();
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_STREQ(attachments[0]->fileName, "a.txt");
    EXPECT_EQ(attachments[0]->info.kind, KindAttachment);
    EXPECT_EQ(m.Body(attachments[0]), "hello");
    // The head part stays empty, and is what plain text falls back to.
    MimePart* head = m.message->parts;
    EXPECT_EQ(head->next, nullptr);
    EXPECT_EQ(FindPart(m.message, WantPlainText), head);
    EXPECT_EQ(head->info.kind, KindNone);
    EXPECT_EQ(GetContentFlags(m.message), unsigned(ContentHasAttachments));
}

TEST(ParseMessage, TransferEncodingBeforeContentTypeStillCounts)
{
    Parsed m(Crlf("+OK\nContent-Transfer-Encoding: base64\nContent-Type: text/plain; charset=koi8-r\n\n"
                  "aGVsbG8=\n.\n"));
    MimePart* head = m.message->parts;
    EXPECT_EQ(head->info.kind, KindText);
    EXPECT_EQ(head->info.encoding, EncodingBase64);
    EXPECT_EQ(head->info.charset, CharsetKoi8r);
    EXPECT_STREQ(head->info.charsetName, "koi8-r");
    EXPECT_STREQ(head->info.contentType, "text/plain");
    EXPECT_EQ(m.Body(head), "aGVsbG8=");
}

TEST(ParseMessage, NestedMultipartsInDocumentOrder)
{
    Parsed m(Crlf("+OK\nSubject: s\nContent-Type: multipart/mixed; boundary=\"outer\"\n\npreamble\n"
                  "--outer\nContent-Type: multipart/alternative; boundary=inner\n\n"
                  "--inner\nContent-Type: text/plain; charset=utf-8\n\nplain text\n"
                  "--inner\nContent-Type: text/html\nContent-Transfer-Encoding: quoted-printable\n\n<p>x</p>\n"
                  "--inner--\n"
                  "--outer\nContent-Type: image/gif; name=one.gif\nContent-Transfer-Encoding: base64\n\nR0lG\n"
                  "--outer\nContent-Type: application/octet-stream\n"
                  "Content-Disposition: attachment; filename=\"two words.bin\"\n\nAAAA\n"
                  "--outer--\n.\n"));
    auto parts = m.Parts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0]->info.kind, KindText);
    EXPECT_EQ(parts[0]->info.charset, CharsetUtf8);
    EXPECT_EQ(m.Body(parts[0]), "plain text");
    EXPECT_EQ(parts[1]->info.kind, KindHtml);
    EXPECT_EQ(parts[1]->info.encoding, EncodingQuotedPrintable);
    EXPECT_EQ(m.Body(parts[1]), "<p>x</p>");
    auto attachments = m.Attachments();
    ASSERT_EQ(attachments.size(), 2u);
    EXPECT_STREQ(attachments[0]->fileName, "one.gif");
    EXPECT_EQ(attachments[0]->info.encoding, EncodingBase64);
    EXPECT_EQ(m.Body(attachments[0]), "R0lG");
    EXPECT_STREQ(attachments[1]->fileName, "two words.bin");
    EXPECT_EQ(m.Body(attachments[1]), "AAAA");
    EXPECT_EQ(GetContentFlags(m.message), unsigned(ContentHasHtml | ContentHasText | ContentHasAttachments));
    EXPECT_EQ(FindPart(m.message, WantHtmlText), parts[1]);
    EXPECT_EQ(FindPart(m.message, KindAttachment), nullptr);
    PartInfo info;
    ASSERT_EQ(GetPartInfo(m.message, WantHtmlText, &info), ST_OK);
    EXPECT_STREQ(info.contentType, "text/html");
    ASSERT_EQ(GetPartInfo(m.message, KindMultipart, &info), ST_OK);
    EXPECT_STREQ(info.contentType, "multipart/mixed");  // no such part: the message's own
    EXPECT_EQ(GetPartInfo(nullptr, WantHtmlText, &info), ST_BAD_ARGUMENT);
}

TEST(ParseMessage, ClosingDelimiterEndsItsSection)
{
    // Neither the blank line after a closing delimiter nor the epilogue makes
    // a part, and the enclosing section's next part is found once, whole.
    Parsed m(Crlf("+OK\nContent-Type: multipart/mixed; boundary=outer\n\n"
                  "--outer\nContent-Type: multipart/alternative; boundary=inner\n\n"
                  "--inner\nContent-Type: text/plain\n\ntext\n--inner--\n\n"
                  "--outer\nContent-Type: image/gif; name=one.gif\n\nGIF\n--outer--\n\nepilogue\n.\n"));
    auto parts = m.Parts();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(m.Body(parts[0]), "text");
    auto attachments = m.Attachments();
    ASSERT_EQ(attachments.size(), 1u);
    EXPECT_EQ(m.Body(attachments[0]), "GIF");
}

TEST(ParseMessage, BoundaryForms)
{
    const char* forms[] = {
        "boundary=abc;", "boundary=\"abc\"", "boundary= \"abc\" ", "BOUNDARY=abc", "boundary=\"abc\";",
    };
    for (const char* form : forms) {
        Parsed m(Crlf(std::string("+OK\nContent-Type: multipart/mixed;\n ") + form +
                      "\n\n--abc\nContent-Type: text/plain\n\nfirst\n--abc\nContent-Type: text/html\n\n"
                      "second\n--abc--\n.\n"));
        auto parts = m.Parts();
        ASSERT_EQ(parts.size(), 2u) << form;
        EXPECT_EQ(m.Body(parts[0]), "first") << form;
        EXPECT_EQ(m.Body(parts[1]), "second") << form;
    }
    // A further parameter on the boundary's line becomes part of it.
    Parsed m(Crlf("+OK\nContent-Type: multipart/mixed; boundary=abc; x=y\n\n--abc\n"
                  "Content-Type: text/html\n\nbody\n--abc--\n.\n"));
    EXPECT_NE(m.message->parts->info.kind, KindHtml);
}

TEST(ParseMessage, BoundaryThatNeverOccursGivesTheWholeBody)
{
    Parsed m(Crlf("+OK\nContent-Type: multipart/mixed; boundary=zzz\n\n--abc\nContent-Type: text/html\n\n"
                  "body\n.\n"));
    auto parts = m.Parts();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(m.Body(parts[0]), "--abc\r\nContent-Type: text/html\r\n\r\nbody");
}

TEST(ParseMessage, UuencodedBlocksAreCutOutOfTheFirstTextPart)
{
    Parsed m(Crlf("+OK\nSubject: pics\n\nHere they are.\nbegin 644 pic.jpg\n#0V%T\n`\nend\n"
                  "begin 600 second.txt\n\"0V%T\n`\nend\nBye.\n.\n"));
    auto parts = m.Parts();
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(m.Body(parts[0]), "Here they are.");
    auto attachments = m.Attachments();
    ASSERT_EQ(attachments.size(), 2u);
    // Reverse order of position.
    EXPECT_STREQ(attachments[0]->fileName, "second.txt");
    EXPECT_STREQ(attachments[1]->fileName, "pic.jpg");
    EXPECT_EQ(attachments[1]->info.encoding, EncodingUuencode);
    EXPECT_EQ(attachments[1]->headerLength, 0u);
    EXPECT_EQ(m.Body(attachments[1]), "#0V%T\r\n`");
    // A begin line without a mode or without an end is text.
    Parsed plain(Crlf("+OK\n\nhi\nbegin here\nend\nbegin 644 x\n.\n"));
    EXPECT_TRUE(plain.Attachments().empty());
}

TEST(ParseMessage, MalformedEndsStayInsideTheText)
{
    const char* texts[] = {
        "+OK\nContent-Type: multipart/mixed; boundary=b\n\n--b",
        "+OK\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: text/plain",
        "+OK\nContent-Type: multipart/mixed; boundary=\"\n\n--b\n",
        "+OK\nContent-Type: multipart/mixed; boundary=b\n\n--b\n\n",
        "+OK\nContent-Type: text/plain; name=\"",
        "+OK\nContent-Type:",
        "+OK\n\nbegin 644 x\n",
        "+OK\n\nbegin 644 x\nM\nend",
        "Content-Type: text/plain\n\n",
    };
    for (const char* text : texts) {
        std::string crlf = Crlf(text);
        Parsed m(crlf);
        ASSERT_NE(m.message, nullptr) << text;
        for (MimePart* p : m.Parts())
            EXPECT_LE(uint64_t(p->bodyOffset) + p->bodyLength, m.message->length) << text;
        for (MimePart* p : m.Attachments())
            EXPECT_LE(uint64_t(p->bodyOffset) + p->bodyLength, m.message->length) << text;
    }
}

// No byte of the text lies in the bodies of two records. The one exception is
// the head part of a multipart that held no text part: it shows the whole
// body, attachments included, as the message's text.
void ExpectDisjointBodies(const Parsed& m, const std::string& label)
{
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    for (MimePart* p : m.Attachments())
        spans.push_back({p->bodyOffset, p->bodyOffset + p->bodyLength});
    const char* blank = strstr(m.message->text, "\r\n\r\n");
    for (MimePart* p : m.Parts()) {
        bool wholeBody = p == m.message->parts && p->next == nullptr && blank != nullptr &&
                         p->bodyOffset == uint32_t(blank + 4 - m.message->text);
        if (!wholeBody)
            spans.push_back({p->bodyOffset, p->bodyOffset + p->bodyLength});
    }
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        EXPECT_LE(spans[i - 1].second, spans[i].first) << label;
}

TEST(ParseMessage, APartEndsAtTheFirstDelimiterOfAnyEnclosingBoundary)
{
    // Attachment "one" used to run on over "--a" to the end, holding "two".
    const std::string unclosed =
        "+OK\r\nContent-Type: multipart/mixed; boundary=a\r\n\r\n\r\n--a\r\n"
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n\r\n--b\r\n"
        "Content-Type: application/x; name=one\r\n\r\nAAAA\r\n--a\r\n"
        "Content-Type: application/x; name=two\r\n\r\nBBBB\r\n--a--\r\n";
    struct Case {
        const char* label;
        std::string text;
        std::vector<std::string> parts;        // bodies, in list order
        std::vector<std::string> attachments;  // file name and body
    } cases[] = {
        {"inner multipart without its next or closing delimiter",
         unclosed,
         {unclosed.substr(unclosed.find("\r\n\r\n") + 4)},  // no text part: the whole body
         {"one", "AAAA", "two", "BBBB"}},
        {"inner boundary that begins with the outer one",
         Crlf("+OK\nContent-Type: multipart/mixed; boundary=a\n\n--a\n"
              "Content-Type: multipart/alternative; boundary=ab\n\n--ab\nContent-Type: text/plain\n\nplain\n"
              "--ab\nContent-Type: text/html\n\nhtml\n--ab--\n"
              "--a\nContent-Type: image/gif; name=g.gif\n\nGIF\n--a--\n.\n"),
         {"plain", "html"},
         {"g.gif", "GIF"}},
        {"a part whose header runs into the next delimiter makes nothing",
         Crlf("+OK\nContent-Type: multipart/mixed; boundary=a\n\n--a\n"
              "Content-Type: application/x; name=cut\n--a\nContent-Type: text/plain\n\ntext\n"
              "--a\nContent-Type: application/x; name=next\n\nNEXT\n--a--\n.\n"),
         {"text"},
         {"next", "NEXT"}},
        {"a uuencoded block holds no other begin line",
         Crlf("+OK\n\ntext\nbegin 644 broken.bin\nnever ended\nbegin 644 whole.bin\n#0V%T\n`\nend\n.\n"),
         {"text\r\nbegin 644 broken.bin\r\nnever ended"},
         {"whole.bin", "#0V%T\r\n`"}},
    };
    for (const Case& c : cases) {
        Parsed m(c.text);
        std::vector<std::string> parts, attachments;
        for (MimePart* p : m.Parts())
            parts.push_back(m.Body(p));
        for (MimePart* p : m.Attachments()) {
            attachments.push_back(p->fileName != nullptr ? p->fileName : "");
            attachments.push_back(m.Body(p));
        }
        EXPECT_EQ(parts, c.parts) << c.label;
        EXPECT_EQ(attachments, c.attachments) << c.label;
        ExpectDisjointBodies(m, c.label);
    }
}

std::string Repeat(const std::string& piece, int count)
{
    std::string out;
    out.reserve(piece.size() * size_t(count));
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

TEST(ParseMessage, HostileStructureStaysBounded)
{
    using Clock = std::chrono::steady_clock;
    auto start = Clock::now();

    // Nesting: the limit, one past it, and far past it.
    auto nestedMessage = [](int levels) {
        // Boundaries "b0x", "b1x", ... so that none is the start of another.
        std::string deep = "+OK\r\nContent-Type: multipart/mixed; boundary=b0x\r\n\r\n";
        for (int i = 1; i < levels; ++i)
            deep += "--b" + std::to_string(i - 1) + "x\r\nContent-Type: multipart/mixed; boundary=b" +
                    std::to_string(i) + "x\r\n\r\n";
        deep += "--b" + std::to_string(levels - 1) + "x\r\nContent-Type: text/plain\r\n\r\ninnermost\r\n.\r\n";
        return deep;
    };
    Parsed atLimit(nestedMessage(kMaxMimeDepth));
    MimePart* text = FindPart(atLimit.message, KindText);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(atLimit.Body(text), "innermost\r\n.\r\n");  // no delimiter of its own follows
    Parsed pastLimit(nestedMessage(kMaxMimeDepth + 1));
    EXPECT_EQ(FindPart(pastLimit.message, KindText), nullptr);
    EXPECT_EQ(pastLimit.message->parts->info.kind, KindMultipart);
    Parsed farPast(nestedMessage(300));
    ASSERT_NE(farPast.message, nullptr);

    // More parts than the cap.
    Parsed many("+OK\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n" +
                Repeat("--b\r\nContent-Type: application/x; name=a\r\n\r\nx\r\n", 12000) + "--b--\r\n");
    EXPECT_EQ(many.Attachments().size(), size_t(kMaxMimeParts));

    // Every part repeats the enclosing boundary: taken as leaves, once each.
    Parsed repeated("+OK\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n" +
                    Repeat("--b\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\nx\r\n", 3000) + "--b--\r\n");
    EXPECT_EQ(repeated.Parts().size(), 3000u);

    // Many "begin" lines and no "end": one search for the end marker.
    Parsed begins("+OK\r\n\r\n" + Repeat("begin 644 f\r\nMMMM\r\n", 200000) + ".\r\n");
    EXPECT_TRUE(begins.Attachments().empty());
    // Many blocks that all share one far end marker: a block holds no other
    // "begin" line, so only the last one is a block.
    Parsed shared("+OK\r\n\r\ntext\r\n" + Repeat("begin 644 f\r\n#0V%T\r\n", 5000) + "end\r\n.\r\n");
    ASSERT_EQ(shared.Attachments().size(), 1u);
    EXPECT_EQ(shared.Body(shared.Attachments()[0]), "#0V%T");

    // Many parts searching boundaries across about 8 MB of padding: were each
    // search to cross it again, this would be minutes of work.
    const std::string padding = Repeat("padding padding padding padding padding padding padding\r\n", 140000);
    const std::string top = "+OK\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
    const std::string attachment = "--b\r\nContent-Type: application/x; name=a\r\n\r\nx\r\n";
    auto multipart = [](const std::string& boundary) {
        return "--b\r\nContent-Type: multipart/mixed; boundary=" + boundary + "\r\n\r\n";
    };
    {
        // Sibling parts that each declare a boundary found nowhere.
        std::string text = top;
        for (int i = 0; i < 9000; ++i)
            text += multipart("f" + std::to_string(i));
        Parsed m(text + attachment + padding + "--b--\r\n.\r\n");
        auto attachments = m.Attachments();
        ASSERT_EQ(attachments.size(), 1u);
        EXPECT_EQ(m.Body(attachments[0]), "x\r\n" + padding.substr(0, padding.size() - 2));
    }
    {
        // Sibling parts that all declare one boundary, which occurs once, far
        // behind them: each ends at the next delimiter of the enclosing
        // boundary, so only the last one reaches it, and finds its part once.
        std::string text = top + Repeat(multipart("Z"), 4000) + padding +
                           "--Z\r\nContent-Type: text/plain\r\n\r\nz\r\n--Z--\r\n--b--\r\n.\r\n";
        Parsed m(text);
        auto parts = m.Parts();
        ASSERT_EQ(parts.size(), 1u);
        EXPECT_EQ(m.Body(parts[0]), "z");
    }
    {
        // Every section entered counts toward the cap, records or not: the
        // attachment behind 12,000 empty multipart sections is not reached.
        std::string text = top;
        for (int i = 0; i < 12000; ++i)
            text += multipart("f" + std::to_string(i));
        Parsed m(text + attachment + "--b--\r\n.\r\n");
        EXPECT_TRUE(m.Attachments().empty());
        EXPECT_EQ(m.message->parseStatus, ST_OK);
    }
    {
        // Sibling parts before a header block that never ends: none of them
        // reaches past the next delimiter into that block, and the block,
        // read once, makes nothing.
        Parsed m(top + Repeat(attachment + multipart("Z"), 5000) + "--Z\r\n" + padding);
        auto attachments = m.Attachments();
        ASSERT_EQ(attachments.size(), 5000u);
        EXPECT_EQ(m.Body(attachments.back()), "x");
    }

    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    EXPECT_LT(seconds, 30.0);
}

} // namespace
