// Malformed messages made by cutting and corrupting a well-formed one: every
// operation on them must stay inside its buffers (the native build runs this
// under AddressSanitizer) and every record must lie inside the text.
#include "app/mime/html_text.h"
#include "app/mime/message_text.h"
#include "common/header_value.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// One well-formed message that holds each construct the parser handles: encoded words in Subject,
// nested multiparts, quoted-printable with a soft line break, a uuencoded block inside the text
// part, base64 HTML, a message/rfc822 part and a base64 attachment.
const char kSeed[] =
    "+OK\r\nReceived: by x; Tue, 10 Dec 2002 14:03:01 -0500\r\nSubject: =?koi8-r?B?0NLJ18XU?= and =?utf-8?Q?a_b?=\r\n"
    "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n"
    "Content-Type: multipart/alternative; boundary=b2\r\n\r\n--b2\r\n"
    "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n"
    "caf=C3=A9 =\r\nsoft\r\nbegin 644 x.bin\r\n#0V%T\r\n`\r\nend\r\n--b2\r\n"
    "Content-Type: text/html; charset=koi8-r\r\nContent-Transfer-Encoding: base64\r\n\r\n"
    "PGI+JiMxNjk7JmFtcDs8L2I+\r\n--b2--\r\n--b1\r\n"
    "Content-Type: message/rfc822\r\n\r\nSubject: inner\r\n\r\nhi\r\n--b1\r\n"
    "Content-Type: application/x; name=\"a.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\nTWFuTWE=\r\n"
    "--b1--\r\n.\r\n";

// Runs every reader over one text. Most results are ignored; the test asserts only that
// attachments do not overlap, that each record lies within the text, and that decoding never grows
// a body.
void Exercise(const std::string& text)
{
    MimeMessage* m = ParseMessage(text.data(), text.size());
    ASSERT_NE(m, nullptr);
    // No byte belongs to two attachments.
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    for (MimePart* p = m->attachments; p != nullptr; p = p->next)
        spans.push_back({p->bodyOffset, p->bodyOffset + p->bodyLength});
    // After sorting by start offset, an overlap can only show between neighbours, so checking
    // adjacent pairs is enough.
    std::sort(spans.begin(), spans.end());
    for (size_t i = 1; i < spans.size(); ++i)
        ASSERT_LE(spans[i - 1].second, spans[i].first);
    for (MimePart* list : {m->parts, m->attachments}) {
        for (MimePart* p = list; p != nullptr; p = p->next) {
            // Widening to 64 bits keeps offset plus length from wrapping in 32 bits and slipping
            // past the check.
            ASSERT_LE(uint64_t(p->bodyOffset) + p->bodyLength, m->length);
            ASSERT_LE(uint64_t(p->headerOffset) + p->headerLength, m->length);
            unsigned char* bytes = nullptr;
            size_t count = 0;
            if (DecodeAttachment(p, &bytes, &count) == ST_OK) {
                // For every encoding, the decoded bytes are never more than the encoded body they
                // come from.
                EXPECT_LE(count, size_t(p->bodyLength));
                free(bytes);
            }
            char name[32];
            if (list == m->attachments)
                GetAttachmentName(p, name, sizeof name);
        }
    }
    for (uint32_t want : {uint32_t(WantPlainText), uint32_t(WantHtmlText), uint32_t(KindHtml)}) {
        char* display = nullptr;
        if (GetMessageTextWith(m, want, PortableCodePage(), &display, nullptr) == ST_OK)
            free(display);
    }
    // The 40-byte buffer is shorter than the seed's Subject, so the header lookup must truncate.
    char value[40];
    GetMessageHeaderValue(m, "\nSubject:", value, sizeof value);
    ReleaseMessage(m);
    std::string html = text;
    // The copy is converted in place. The output capacity counts the string's terminating NUL, one
    // more than the source length.
    HtmlToTextWith(&html[0], html.size() + 1, html.c_str(), ptrdiff_t(html.size()), PortableCodePage());
}

TEST(Robustness, CutAndCorruptedMessages)
{
    std::string seed = kSeed;
    // Every prefix: boundaries, encoded words and uuencoded lines cut off at
    // every position.
    for (size_t n = 1; n <= seed.size(); ++n)
        Exercise(seed.substr(0, n));
    // Random corruption with the characters that steer the parser.
    const char steer[] = "\r\n-=?\"<>&#;:M` bB";
    // An xorshift32 generator with a fixed seed, so every run makes the same 3000 corrupted texts.
    uint32_t x = 2463534242u;
    for (int round = 0; round < 3000; ++round) {
        std::string text = seed;
        // Each round applies 1 to 8 edits.
        int edits = 1 + int(x % 8);
        for (int e = 0; e < edits; ++e) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            size_t at = x % text.size();
            // The three edits are: overwrite one byte with a steering character, erase 1 to 16
            // bytes, or insert a copy of 1 to 40 bytes taken from elsewhere in the text.
            switch ((x >> 8) % 3) {
            case 0: text[at] = steer[(x >> 12) % (sizeof steer - 1)]; break;
            case 1: text.erase(at, 1 + (x >> 16) % 16); break;
            default: text.insert(at, text.substr((x >> 20) % text.size(), 1 + (x >> 4) % 40)); break;
            }
            // Keeping the text non-empty keeps the next "x % text.size()" from dividing by zero.
            if (text.empty())
                text = "x";
        }
        Exercise(text);
    }
}

} // namespace
