// message.cpp: a whole message parsed and walked through every accessor and
// decoder: parts and part info, the display text in each request mode,
// attachment names at small capacities, every record decoded, header values
// into exact-size buffers, and the HTML reducer on the raw text.
//
// Beside memory safety it checks what holds for any input: every record lies
// inside the text, no byte belongs to the bodies of two records (the head
// part of a multipart without a text part excepted: alone in its list, it
// shows the whole body),
// so the decoded bytes of all attachments together never exceed the message;
// FindPart, GetPartInfo and GetContentFlags agree with the lists; decoded
// and display texts are never longer than their bodies; attachment names are
// bare, safe file names that fit their buffers and stay the same when asked
// again.
#include "app/mime/html_text.h"
#include "app/mime/message_text.h"
#include "app/mime/mime_message.h"
#include "fuzz/fuzz_check.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

bool InList(const MimePart* list, const MimePart* record)
{
    for (const MimePart* p = list; p != nullptr; p = p->next) {
        if (p == record)
            return true;
    }
    return false;
}

// A name that is safe inside any folder: no path, no character Windows
// refuses, no "..", no device, no blank in front, no dot or blank at the end.
void CheckBareName(const char* name, size_t capacity)
{
    size_t n = strlen(name);
    FUZZ_CHECK(n < capacity);
    FUZZ_CHECK(capacity < 2 || n > 0);
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)name[i];
        FUZZ_CHECK(c >= 0x20 && c != 0x7F);
        FUZZ_CHECK(strchr("\\/:*?\"<>|", c) == nullptr);
    }
    FUZZ_CHECK(strstr(name, "..") == nullptr);
    if (n > 0) {
        FUZZ_CHECK(name[0] != ' ');
        FUZZ_CHECK(name[n - 1] != '.' && name[n - 1] != ' ');
        FUZZ_CHECK(!IsDeviceStem(name));
    }
}

void CheckNames(MimePart* record)
{
    for (size_t capacity : {size_t(1), size_t(2), size_t(3), size_t(5), size_t(9), size_t(14), size_t(260)}) {
        char* buffer = static_cast<char*>(malloc(capacity));
        char* again = static_cast<char*>(malloc(capacity));
        char* name = GetAttachmentName(record, buffer, capacity);
        if (name != nullptr) {
            FUZZ_CHECK(name == buffer);
            CheckBareName(name, capacity);
            FUZZ_CHECK(GetAttachmentName(record, again, capacity) == again);
            FUZZ_CHECK(strcmp(buffer, again) == 0);
        }
        free(buffer);
        free(again);
    }
}

void CheckDisplayText(const MimeMessage* m)
{
    for (uint32_t want : {uint32_t(WantPlainText), uint32_t(WantHtmlText), uint32_t(KindHtml), uint32_t(KindText),
                          uint32_t(KindNone), uint32_t(KindMultipart)}) {
        MimePart* part = FindPart(m, want);
        char* text = nullptr;
        size_t size = 0;
        StatusCode status = GetMessageTextWith(m, want, PortableCodePage(), &text, &size);
        if (part == nullptr) {
            FUZZ_CHECK(status == ST_NOT_FOUND && text == nullptr);
            continue;
        }
        FUZZ_CHECK(status == ST_OK && text != nullptr);
        FUZZ_CHECK(strlen(text) <= part->bodyLength);
        FUZZ_CHECK(size <= size_t(part->bodyLength) + 1);
        free(text);
    }
}

void CheckFindPart(const MimeMessage* m)
{
    for (uint32_t want : {uint32_t(KindNone), uint32_t(KindMultipart), uint32_t(KindText), uint32_t(KindHtml),
                          uint32_t(KindAttachment), uint32_t(WantPlainText), uint32_t(WantHtmlText)}) {
        MimePart* part = FindPart(m, want);
        PartInfo info = {};
        FUZZ_CHECK(GetPartInfo(m, want, &info) == ST_OK);  // want 0 copies nothing
        const PartInfo& expected = part != nullptr ? part->info : m->info;
        if (want != 0)
            FUZZ_CHECK(memcmp(&info, &expected, sizeof info) == 0);
        if (part == nullptr)
            continue;
        FUZZ_CHECK(InList(m->parts, part));
        if (want == WantPlainText)
            FUZZ_CHECK(part->info.kind == KindText || part->info.kind == KindHtml || part->info.kind == KindNone);
        else if (want == WantHtmlText)
            FUZZ_CHECK(part->info.kind == KindHtml || part->info.kind == KindText || part->info.kind == KindNone);
        else
            FUZZ_CHECK(part->info.kind == want);
    }
    uint32_t flags = 0;
    for (const MimePart* p = m->parts; p != nullptr; p = p->next) {
        if (p->info.kind == KindHtml)
            flags |= ContentHasHtml;
        if (p->info.kind == KindText)
            flags |= ContentHasText;
    }
    if (m->attachments != nullptr)
        flags |= ContentHasAttachments;
    FUZZ_CHECK(GetContentFlags(m) == flags);
}

void CheckHeaderValues(const MimeMessage* m)
{
    for (const char* key : {"\nSubject:", "\nFrom:", "\nContent-Type:"}) {
        for (size_t capacity : {size_t(1), size_t(2), size_t(7), size_t(40), size_t(300)}) {
            char* value = static_cast<char*>(malloc(capacity));
            StatusCode status = GetMessageHeaderValue(m, key, value, capacity);
            FUZZ_CHECK(status == ST_OK || status == ST_NOT_FOUND);
            FUZZ_CHECK(strlen(value) < capacity);
            free(value);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A length of 0 reads to the terminator, so the text handed in has one.
    std::string input = InputText(data, size);
    MimeMessage* m = ParseMessage(input.c_str(), size);
    if (m == nullptr)
        return 0;
    FUZZ_CHECK(m->parts != nullptr);
    FUZZ_CHECK(m->parseStatus == ST_OK);
    FUZZ_CHECK(m->length == (m->text != nullptr ? size : 0));
    uint32_t rawLength = 0;
    const char* raw = RawMessageText(m, &rawLength);
    FUZZ_CHECK(raw == m->text && rawLength == m->length);
    FUZZ_CHECK(raw == nullptr || (memcmp(raw, data, size) == 0 && raw[size] == '\0'));

    // Where the records lie.
    size_t blank = input.find("\r\n\r\n");  // NULs in the text included
    std::vector<std::pair<uint64_t, uint64_t>> bodies;
    uint64_t attachmentBytes = 0;
    size_t attachments = 0;
    for (MimePart* list : {m->parts, m->attachments}) {
        for (MimePart* p = list; p != nullptr; p = p->next) {
            FUZZ_CHECK(p->owner == m);
            FUZZ_CHECK(uint64_t(p->bodyOffset) + p->bodyLength <= m->length);
            FUZZ_CHECK(uint64_t(p->headerOffset) + p->headerLength <= m->length);
            bool wholeBody = p == m->parts && p->next == nullptr && blank != std::string::npos &&
                             p->bodyOffset == blank + 4;
            if (!wholeBody && p->bodyLength > 0)
                bodies.push_back({p->bodyOffset, uint64_t(p->bodyOffset) + p->bodyLength});
            if (list == m->attachments) {
                FUZZ_CHECK(p->info.kind == KindAttachment);
                attachmentBytes += p->bodyLength;
                ++attachments;
            }
        }
    }
    std::sort(bodies.begin(), bodies.end());
    for (size_t i = 1; i < bodies.size(); ++i)
        FUZZ_CHECK(bodies[i - 1].second <= bodies[i].first);
    FUZZ_CHECK(attachmentBytes <= m->length);
    size_t walked = 0;
    for (MimePart* p = NextAttachment(m, nullptr); p != nullptr; p = NextAttachment(m, p))
        ++walked;
    FUZZ_CHECK(walked == attachments);

    CheckFindPart(m);
    CheckDisplayText(m);
    CheckHeaderValues(m);

    // Every record decoded and named; the decoded bytes of all attachments
    // together stay within the message.
    uint64_t decodedBytes = 0;
    for (MimePart* list : {m->attachments, m->parts}) {
        for (MimePart* p = list; p != nullptr; p = p->next) {
            unsigned char* bytes = nullptr;
            size_t count = 0;
            StatusCode status = DecodeAttachment(p, &bytes, &count);
            uint32_t e = p->info.encoding;
            bool decodable = e == EncodingBase64 || e == EncodingQuotedPrintable || e == EncodingUuencode;
            FUZZ_CHECK(status == (decodable ? ST_OK : ST_BAD_ENCODING));
            if (status == ST_OK) {
                FUZZ_CHECK(count <= p->bodyLength);
                if (list == m->attachments)
                    decodedBytes += count;
            }
            free(bytes);
            if (list == m->attachments)
                CheckNames(p);
        }
    }
    FUZZ_CHECK(decodedBytes <= m->length);
    ReleaseMessage(m);

    // The HTML reducer on the raw text, in place and into a small buffer.
    if (size == 0)
        return 0;
    std::string html = input;
    size_t n = HtmlToTextWith(&html[0], html.size() + 1, html.c_str(), ptrdiff_t(html.size()), PortableCodePage());
    FUZZ_CHECK(n <= size && html[n] == '\0');
    char* small = static_cast<char*>(malloc(9));
    n = HtmlToTextWith(small, 9, reinterpret_cast<const char*>(data), ptrdiff_t(size), PortableCodePage());
    FUZZ_CHECK(n <= 8 && small[n] == '\0');
    free(small);
    return 0;
}
