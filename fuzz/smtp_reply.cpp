// smtp_reply.cpp: what the SMTP client reads from a server and how it writes
// a message, each against a plain reference written from its description:
// where a reply ends (for every cut of the input), the methods and the
// STARTTLS extension of an EHLO reply, positive replies and the words of a refusal, the recipient tokens,
// the report's sender and returned text; and the DATA writer, whose output,
// in any cut and buffer size, reads back as its input once the stuffing is
// undone and holds no line of a single dot.
#include "app/engine/reply_end.h"
#include "app/send/smtp_text.h"
#include "app/send/user_unknown_text.h"
#include "fuzz/fuzz_check.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; }

std::string Lowered(std::string text)
{
    for (char& c : text)
        c = Lower(c);
    return text;
}

// A whole reply: it ends with CR LF, and its last line (after the last line
// feed before that CR LF) is at most three characters long or has no "-" as
// its fourth.
bool ReferenceEnded(const std::string& data)
{
    if (data.size() < 2 || data.compare(data.size() - 2, 2, "\r\n") != 0)
        return false;
    const std::string body = data.substr(0, data.size() - 2);
    const size_t lineFeed = body.rfind('\n');
    const std::string last = lineFeed == std::string::npos ? body : body.substr(lineFeed + 1);
    return last.size() <= 3 || last[3] != '-';
}

uint32_t ReferenceAuth(const std::string& reply)
{
    const std::string lower = Lowered(reply);
    uint32_t methods = 0;
    for (size_t at = lower.find("250-auth"); at != std::string::npos; at = lower.find("250-auth", at + 1)) {
        size_t from = at + 8;
        size_t end = lower.find("\r\n", from);
        std::string rest = lower.substr(from, end == std::string::npos ? std::string::npos : end - from);
        if (rest.find("cram-md5") != std::string::npos)
            methods |= AuthCramMd5;
        if (rest.find("login") != std::string::npos)
            methods |= AuthLogin;
        if (rest.find("plain") != std::string::npos)
            methods |= AuthPlain;
    }
    return methods;
}

// Whether a line after the first, once its code and the "-" or blank behind
// it are cut off, begins with the word STARTTLS, in any letter case, ended
// by a blank, a CR or the line's end.
bool ReferenceStartTls(const std::string& reply)
{
    size_t lineFeed = reply.find('\n');
    while (lineFeed != std::string::npos) {
        const size_t start = lineFeed + 1;
        lineFeed = reply.find('\n', start);
        const std::string line = reply.substr(start, lineFeed == std::string::npos ? std::string::npos
                                                                                    : lineFeed - start);
        if (line.size() < 4 || (line[3] != '-' && line[3] != ' '))
            continue;
        const std::string rest = line.substr(4);
        if (Lowered(rest.substr(0, rest.find_first_of(" \r"))) == "starttls")
            return true;
    }
    return false;
}

bool ReferencePositive(const std::string& reply)
{
    return reply.size() >= 5 && (reply[3] == ' ' || reply[3] == '-') && reply[0] >= '1' && reply[0] <= '3';
}

std::vector<std::string> ReferenceRecipients(const std::string& list)
{
    std::vector<std::string> found;
    std::string token;
    for (size_t i = 0; i <= list.size(); ++i) {
        const char c = i < list.size() ? list[i] : '<';
        if (c == '<' || c == '>' || c == ',' || c == ';' || c == ' ' || c == '\t') {
            if (token.find('@') != std::string::npos && token.find('"') == std::string::npos)
                found.push_back(token);
            token.clear();
        } else {
            token += c;
        }
    }
    return found;
}

std::string Unstuffed(const std::string& data)
{
    std::string out;
    bool lineStart = true;
    for (char c : data) {
        if (!(lineStart && c == '.'))
            out += c;
        lineStart = c == '\n';
    }
    return out;
}

bool HasLoneDotLine(const std::string& data)
{
    size_t start = 0;
    while (start <= data.size()) {
        size_t end = data.find('\n', start);
        std::string line = data.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line == "." && end != std::string::npos)
            return true;
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return false;
}

struct Gathered {
    std::string data;
    static int Sink(void* context, const char* bytes, uint32_t length)
    {
        static_cast<Gathered*>(context)->data.append(bytes, length);
        return 0;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 4096)
        return 0;
    const std::string input = InputText(data, size);
    const std::string visible = input.c_str();
    InputChoices choice(data, size);

    // The end test, at every length: the reader asks it after each piece.
    for (size_t length = 0; length <= size; ++length)
        FUZZ_CHECK(ReplyEnded(REPLY_SMTP, input.data(), uint32_t(length)) == ReferenceEnded(input.substr(0, length)));

    FUZZ_CHECK(ParseAuthMethods(visible.c_str()) == ReferenceAuth(visible));
    FUZZ_CHECK(EhloOffers(visible.c_str(), "STARTTLS") == ReferenceStartTls(visible));
    for (int error : {0, 10060})
        FUZZ_CHECK(IsPositiveReply(error, visible.c_str()) == (error == 0 && ReferencePositive(visible)));
    char words[64];
    const bool usual = visible.size() >= 5 && (visible[3] == ' ' || visible[3] == '-');
    FUZZ_CHECK(RefusalWords(visible.c_str(), words, sizeof words) == usual);
    if (usual) {
        std::string rest = visible.substr(4);
        while (!rest.empty() && (rest.back() == '\r' || rest.back() == '\n'))
            rest.pop_back();
        FUZZ_CHECK(rest.compare(0, sizeof words - 1, words) == 0);
        FUZZ_CHECK(strlen(words) == std::min(rest.size(), sizeof words - 1));
    } else {
        FUZZ_CHECK(words[0] == '\0');
    }

    std::vector<std::string> recipients;
    const char* cursor = visible.c_str();
    const char* address = nullptr;
    size_t length = 0;
    while (NextRecipient(&cursor, &address, &length))
        recipients.emplace_back(address, length);
    FUZZ_CHECK(recipients == ReferenceRecipients(visible));

    // The report's sender is an address that can go into a command.
    char sender[128];
    if (ReportSender(visible.c_str(), sender, sizeof sender) == ST_OK) {
        FUZZ_CHECK(strchr(sender, '@') != nullptr && strchr(sender, '"') == nullptr);
        FUZZ_CHECK(IsSafeHeaderText(sender));
        FUZZ_CHECK(strpbrk(sender, "<>,; \t") == nullptr);
    }
    // A returned POP3 reply, stuffed again by the writer, is the server's
    // text without its status line and terminator.
    char* returned = ReturnedMessageText(visible.c_str());
    FUZZ_CHECK(returned != nullptr);
    const std::string terminator = "\r\n.\r\n";
    if (visible.size() < 5 || visible.compare(visible.size() - 5, 5, terminator) != 0)
        FUZZ_CHECK(visible == returned);
    else
        FUZZ_CHECK(strlen(returned) <= visible.size() - 3);
    free(returned);

    // The DATA writer, in pieces and buffer sizes drawn from the input.
    Gathered out;
    DataWriter writer;
    FUZZ_CHECK(DataWriterOpen(&writer, Gathered::Sink, &out, 1 + choice.Below(64)));
    for (size_t at = 0; at < size;) {
        size_t piece = 1 + choice.Below(16);
        if (piece > size - at)
            piece = size - at;
        DataWrite(&writer, input.data() + at, piece);
        at += piece;
    }
    FUZZ_CHECK(DataFlush(&writer) == 0);
    DataWriterClose(&writer);
    FUZZ_CHECK(Unstuffed(out.data) == input);
    FUZZ_CHECK(!HasLoneDotLine(out.data));
    FUZZ_CHECK(out.data.find("\r\n.\r\n") == std::string::npos);
    return 0;
}
