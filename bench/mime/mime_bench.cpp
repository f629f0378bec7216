// mime_bench.cpp: times the MIME parser, the decoders and header extraction
// on a generated message of about 20 MB (a 15 MB base64 attachment, a 1 MB
// uuencoded block in the text, quoted-printable HTML and many headers), and
// on the same message four times as large. Header extraction looks up every
// field of the message's header by name. Last, the naming of every attachment
// of a message with 2,000 and with 8,000 of them.
//
//   pw_bench_mime [BASE64_FILE [ROUNDS]]
//
// Prints MB/s for each step and the ratio of the time for 4x the input to the
// time for 1x (linear work gives about 4). The two sizes are timed in turns,
// ROUNDS times each (default 9), so that a change in the machine's load hits
// both alike; the ratio is given from the best times (what the work itself
// costs; the first touch of fresh memory, very slow in some virtual machines,
// and other programs only ever add to a time) and from the medians. With
// BASE64_FILE, the base64 body of the 1x message is written there for
// comparison with other decoders.
#include "app/mime/message_text.h"
#include "app/mime/mime_message.h"
#include "common/header_value.h"
#include "common/mime_codecs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kMB = 1000000;

std::string Base64Body(size_t encodedBytes)
{
    size_t raw = encodedBytes / 78 * 57;
    std::string bytes(raw, '\0');
    uint32_t x = 12345;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 24);
    }
    char* text = Base64Encode(bytes.data(), ptrdiff_t(bytes.size()));
    std::string body = text;
    free(text);
    return body;
}

std::string UuBlock(size_t encodedBytes)
{
    std::string block = "begin 644 data.bin\r\n";
    // Lines of 45 bytes: "M" and 60 characters.
    std::string line = "M";
    for (int i = 0; i < 60; ++i)
        line += char('!' + (i * 7) % 64);
    line += "\r\n";
    while (block.size() < encodedBytes)
        block += line;
    block += "`\r\nend\r\n";
    return block;
}

std::string Message(int scale, std::string* base64Out)
{
    std::string m = "+OK message follows\r\n";
    for (int i = 0; i < 40; ++i)
        m += "Received: from relay" + std::to_string(i) + " by mx; Tue, 10 Dec 2002 14:03:01 -0500\r\n";
    m += "From: =?koi8-r?B?0NLJ18XU?= <a@example.org>\r\nTo: b@example.org\r\n"
         "Subject: =?utf-8?Q?Quarterly_report?= and =?utf-8?B?ZGF0YQ==?=\r\nDate: Tue, 10 Dec 2002 14:03:01 -0500\r\n"
         "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"outer\"\r\n\r\n";
    m += "--outer\r\nContent-Type: text/plain; charset=koi8-r\r\n\r\nThe data follows.\r\n";
    for (int i = 0; i < scale; ++i)
        m += UuBlock(1 * kMB);
    m += "Regards\r\n";
    m += "--outer\r\nContent-Type: text/html; charset=iso-8859-2\r\nContent-Transfer-Encoding: quoted-printable\r\n\r\n";
    std::string html = "<p>Line with =E9 and =\r\nsoft break &amp; entity</p>\r\n";
    for (size_t n = 0; n < 4 * kMB * size_t(scale); n += html.size())
        m += html;
    std::string base64 = Base64Body(15 * kMB * size_t(scale));
    if (base64Out != nullptr)
        *base64Out = base64;
    m += "--outer\r\nContent-Type: application/octet-stream; name=\"big.bin\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n" + base64 + "\r\n--outer--\r\n.\r\n";
    return m;
}

struct Times {
    double parse, decode, headers, base64;
};

double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The key of every field of the message's header ("\nName:"), in order.
std::vector<std::string> HeaderKeys(const std::string& text)
{
    std::vector<std::string> keys;
    size_t headerEnd = text.find("\r\n\r\n");
    for (size_t line = text.find('\n'); line != std::string::npos && line < headerEnd;
         line = text.find('\n', line + 1)) {
        size_t colon = text.find(':', line);
        if (colon != std::string::npos && colon < headerEnd && text[line + 1] != ' ' && text[line + 1] != '\t')
            keys.push_back(text.substr(line, colon + 1 - line));
    }
    return keys;
}

// One round of every step on text.
Times MeasureOnce(const std::string& text, const std::string& base64, const std::vector<std::string>& keys,
                  std::vector<unsigned char>& out)
{
    Times t = {};
    auto start = Clock::now();
    MimeMessage* m = ParseMessage(text.data(), text.size());
    t.parse = Seconds(start);

    start = Clock::now();
    size_t decoded = 0;
    for (MimePart* p = NextAttachment(m, nullptr); p != nullptr; p = NextAttachment(m, p)) {
        unsigned char* bytes = nullptr;
        size_t count = 0;
        if (DecodeAttachment(p, &bytes, &count) == ST_OK)
            decoded += count;
        free(bytes);
    }
    char* display = nullptr;
    size_t size = 0;
    for (uint32_t want : {uint32_t(WantPlainText), uint32_t(KindHtml)}) {
        if (GetMessageTextWith(m, want, PortableCodePage(), &display, &size) == ST_OK)
            decoded += strlen(display);
        free(display);
    }
    t.decode = Seconds(start);

    start = Clock::now();
    char value[1024];
    for (int i = 0; i < 20; ++i) {
        for (const std::string& key : keys)
            GetHeaderValue(text.c_str(), key.c_str(), value, sizeof value);
    }
    t.headers = Seconds(start);
    ReleaseMessage(m);

    start = Clock::now();
    decoded += Base64DecodeInto(base64.data(), base64.size(), out.data());
    t.base64 = Seconds(start);
    if (decoded == 0)
        fprintf(stderr, "nothing decoded\n");
    return t;
}

// A message of count small attachments without names.
std::string ManyAttachments(int count)
{
    std::string m = "+OK\r\nContent-Type: multipart/mixed; boundary=b\r\n\r\n";
    for (int i = 0; i < count; ++i)
        m += "--b\r\nContent-Type: application/octet-stream\r\n\r\nx\r\n";
    return m + "--b--\r\n.\r\n";
}

// Parses text and names every attachment, as saving them all does; the
// seconds the naming took.
double NameEveryAttachment(const std::string& text)
{
    MimeMessage* m = ParseMessage(text.data(), text.size());
    auto start = Clock::now();
    char name[64];
    size_t named = 0;
    for (MimePart* p = NextAttachment(m, nullptr); p != nullptr; p = NextAttachment(m, p))
        named += GetAttachmentName(p, name, sizeof name) != nullptr;
    double seconds = Seconds(start);
    ReleaseMessage(m);
    if (named == 0)
        fprintf(stderr, "nothing named\n");
    return seconds;
}

struct Summary {
    double best, median;
};

Summary Summarize(const std::vector<Times>& rounds, double Times::*step)
{
    std::vector<double> values;
    for (const Times& t : rounds)
        values.push_back(t.*step);
    std::sort(values.begin(), values.end());
    size_t n = values.size();
    double median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {values.front(), median};
}

} // namespace

int main(int argc, char** argv)
{
    std::string base64One, base64Four;
    std::string one = Message(1, &base64One);
    std::string four = Message(4, &base64Four);
    if (argc > 1) {
        FILE* f = fopen(argv[1], "wb");
        if (f == nullptr || fwrite(base64One.data(), 1, base64One.size(), f) != base64One.size()) {
            fprintf(stderr, "cannot write %s\n", argv[1]);
            return 1;
        }
        fclose(f);
    }
    int rounds = argc > 2 ? atoi(argv[2]) : 9;
    if (rounds < 1)
        rounds = 1;
    std::vector<std::string> keysOne = HeaderKeys(one), keysFour = HeaderKeys(four);
    std::vector<unsigned char> outOne(base64One.size()), outFour(base64Four.size());
    std::vector<Times> t1, t4;
    for (int round = 0; round < rounds; ++round) {
        t1.push_back(MeasureOnce(one, base64One, keysOne, outOne));
        t4.push_back(MeasureOnce(four, base64Four, keysFour, outFour));
    }

    double mb1 = double(one.size()) / 1e6, mb4 = double(four.size()) / 1e6;
    printf("message: %.1f MB (1x), %.1f MB (4x); base64 body %.1f MB (1x); %d rounds of each, in turns\n", mb1,
           mb4, double(base64One.size()) / 1e6, rounds);
    printf("%-26s %15s %15s %12s %14s\n", "", "best (1x)", "best (4x)", "4x/1x best", "4x/1x median");
    auto row = [&](const char* step, double Times::*field, double mbA, double mbB) {
        Summary a = Summarize(t1, field), b = Summarize(t4, field);
        printf("%-26s %10.1f MB/s %10.1f MB/s %12.2f %14.2f\n", step, mbA / a.best, mbB / b.best, b.best / a.best,
               b.median / a.median);
    };
    row("parse", &Times::parse, mb1, mb4);
    row("decode every attachment", &Times::decode, mb1, mb4);
    row("every header value x20", &Times::headers, mb1, mb4);
    row("base64 decode alone", &Times::base64, double(base64One.size()) / 1e6, double(base64Four.size()) / 1e6);
    printf("(the header values: both messages have the same header, so this step does not depend on the\n"
           " body's size and its ratio is about 1; its MB/s are counted over the whole message)\n");

    // Naming every attachment of 2,000 and of 8,000 (the part cap is 10,000):
    // linear work gives a ratio near 4, work per attachment that grows with
    // their number near 16.
    std::string few = ManyAttachments(2000), many = ManyAttachments(8000);
    double bestFew = 1e9, bestMany = 1e9;
    for (int round = 0; round < rounds; ++round) {
        bestFew = std::min(bestFew, NameEveryAttachment(few));
        bestMany = std::min(bestMany, NameEveryAttachment(many));
    }
    printf("%-26s %10.0f /ms    %10.0f /ms    %12.2f   (4x the attachments)\n", "name every attachment",
           2000 / (bestFew * 1e3), 8000 / (bestMany * 1e3), bestMany / bestFew);
    printf("base64_decode_seconds_1x %.4f\n", Summarize(t1, &Times::base64).best);
    return 0;
}
