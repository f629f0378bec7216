// user_unknown_text.cpp: the "User unknown" report's values and text.
#include "app/send/user_unknown_text.h"

#include "app/send/smtp_text.h"
#include "common/fixed_text.h"
#include "common/header_value.h"
#include "common/small_random.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

namespace {

// Whether the line [line, end) begins as a header field: a name of visible
// characters other than the colon, then a colon.
bool IsHeaderFieldLine(const char* line, const char* end)
{
    const char* p = line;
    while (p < end && *p > ' ' && *p < 0x7F && *p != ':')
        ++p;
    return p > line && p < end && *p == ':';
}

} // namespace

ReportRandom DrawReportRandom(uint32_t seed)
{
    SmallRandom random = SmallRandom::Seeded(seed);
    ReportRandom values = {};
    for (int i = 0; i < 3; ++i)
        values.letters[i] = char(random.From('A', 25));
    values.idNumber = random.From(17821, 82178);
    values.messageIdNumber = random.From(2234, 97765);
    values.boundaryFirst = random.From(10000, 89999);
    values.boundarySecond = random.From(90000, 9999);
    return values;
}

StatusCode BuildUserUnknownReport(const ReportInput& input, char** text)
{
    *text = nullptr;
    const char* own = input.ownAddress != nullptr ? input.ownAddress : "";
    // The at sign splits own into the local part, which only the transcript line uses, and the
    // domain, which goes into the From, Message-Id, boundary and Reporting-MTA; without an at sign
    // nothing is built and *text stays null.
    const char* at = strchr(own, '@');
    if (at == nullptr)
        return ST_NOT_READY;
    const char* host = input.host != nullptr ? input.host : "";
    const char* arrival = input.arrival != nullptr ? input.arrival : "";
    // Every value that lands in a header or status line is checked before anything is built, so a
    // line break in, say, the sender cannot add header lines of its own; returned is left out
    // because it goes in as the body of the last part.
    for (const char* value : {own, input.sender, input.date, input.day, host, arrival}) {
        if (!IsSafeHeaderText(value))
            return ST_BAD_ARGUMENT;
    }
    try {
        const std::string local(own, size_t(at - own));
        const std::string domain(at + 1);
        const std::string date = input.date != nullptr ? input.date : "";
        const ReportRandom& r = input.random;
        char id[32], messageId[64], numbers[32];
        // With letters "QKD" and idNumber 43120, id is "QKD43120"; "%.3s" reads at most the three
        // letters.
        snprintf(id, sizeof id, "%.3s%u", r.letters, unsigned(r.idNumber));
        // messageId is day, then messageIdNumber, a dot and id, so it changes with both the day
        // and the draw.
        snprintf(messageId, sizeof messageId, "%s%u.%s", input.day != nullptr ? input.day : "",
                 unsigned(r.messageIdNumber), id);
        snprintf(numbers, sizeof numbers, "%u%u", unsigned(r.boundaryFirst), unsigned(r.boundarySecond));
        // The boundary is id, a dot, both boundary numbers run together, "/mail." and the domain,
        // e.g. "QKD43120." then "5501291234", then "/mail." and the domain.
        const std::string boundary = std::string(id) + "." + numbers + "/mail." + domain;

        std::string t;
        const char* returned = input.returned != nullptr ? input.returned : "";
        // Reserving the fixed part's 4096 bytes plus the returned text keeps the appends from
        // reallocating the string again and again.
        t.reserve(4096 + strlen(returned));
        t += "Date: " + date + "\r\n";
        t += "From: Mail Delivery Subsystem <MAILER-DAEMON@" + domain + ">\r\n";
        t += "Message-Id: <" + std::string(messageId) + "@mail." + domain + ">\r\n";
        t += "To: <" + std::string(input.sender != nullptr ? input.sender : "") + ">\r\n";
        t += "MIME-Version: 1.0\r\nContent-Type: multipart/report; report-type=delivery-status;\r\n";
        t += "        boundary=\"" + boundary + "\"\r\n";
        t += "Content-Transfer-Encoding: 8bit\r\nSubject: Returned mail: User unknown\r\n"
             "Auto-Submitted: auto-generated (failure)\r\n\r\n";
        // The body has three parts: a readable notice, the delivery-status fields and the returned
        // text as message/partial; the closing delimiter ends with "--".
        t += "This is a MIME-encapsulated message\r\n\r\n--" + boundary + "\r\n";
        t += "\r\nThe original message was received at " + std::string(arrival) + "\r\n";
        t += "from " + std::string(host) + "\r\n";
        t += "\r\n   ----- The following addresses had permanent fatal errors -----\r\n";
        t += "<" + std::string(own) + ">\r\n";
        t += "    (reason: 550 <" + std::string(own) + ">... User unknown)\r\n\r\n";
        t += "   ----- Transcript of session follows -----\r\nmail.local: unknown name: " + local + "\r\n";
        t += "550 <" + std::string(own) + ">... User unknown)\r\n\r\n";
        t += "--" + boundary + "\r\n";
        t += "Content-Type: message/delivery-status\r\n\r\n";
        t += "Reporting-MTA: dns; mail." + domain + "\r\n";
        t += "Received-From-MTA: DNS; " + std::string(host) + "\r\n";
        t += "Arrival-Date: " + std::string(arrival) + "\r\n";
        t += "\r\nFinal-Recipient: RFC822; <" + std::string(own) + ">\r\n";
        t += "Action: failed\r\nStatus: 5.1.1\r\nLast-Attempt-Date: " + date + "\r\n";
        t += "\r\n--" + boundary + "\r\n";
        t += "Content-Type: message/partial\r\n\r\n";
        t += returned;
        // The delimiter starts with CR LF of its own, so a returned text without a final line
        // break still has its last line ended first.
        t += "\r\n--" + boundary + "--\r\n";
        *text = DuplicateText(t.c_str());
        return *text != nullptr ? ST_OK : ST_NO_MEMORY;
    } catch (const std::bad_alloc&) {
        return ST_NO_MEMORY;
    }
}

StatusCode ReportSender(const char* headerText, char* sender, size_t capacity)
{
    // The output is cleared first, so every failing return leaves an empty string.
    CopyText(sender, capacity, "");
    // The fields are looked for at line starts, the header's first line
    // included (the returned text has no status line before it any more).
    std::string text;
    try {
        // The leading "\n" lets "\nReply-To:" and "\nFrom:", which only match after a line break,
        // match the very first line too; "Return-Path:" has no "\n" and matches anywhere.
        text = std::string("\n") + (headerText != nullptr ? headerText : "");
    } catch (const std::bad_alloc&) {
        return ST_NO_MEMORY;
    }
    // The order of the keys is the priority: a missing field moves on to the next, any other
    // lookup failure is returned at once.
    for (const char* key : {"Return-Path:", "\nReply-To:", "\nFrom:"}) {
        char* value = nullptr;
        StatusCode found = GetHeaderValueAlloc(text.c_str(), key, &value, nullptr);
        if (found == ST_NOT_FOUND)
            continue;
        if (found != ST_OK)
            return found;
        // The field that is there decides, even without an address ("<>").
        const char* cursor = value;
        const char* address = nullptr;
        size_t length = 0;
        StatusCode result = ST_NOT_FOUND;
        // When the chosen field has no address token, the answer is ST_NOT_FOUND and the later
        // fields are not tried.
        if (NextRecipient(&cursor, &address, &length)) {
            // An address cut to the buffer would send the report elsewhere.
            CopyTextN(sender, capacity, address, length);
            // A 40-character address in a 40-byte buffer fails, since its terminator would need
            // the forty-first byte.
            result = length < capacity && IsSafeHeaderText(sender) ? ST_OK : ST_BAD_ARGUMENT;
        }
        free(value);
        return result;
    }
    return ST_NOT_FOUND;
}

bool ReceivedFrom(const char* headerText, char* host, size_t hostCapacity, char* arrival, size_t arrivalCapacity)
{
    // Both outputs are cleared first, so a missing field gives two empty strings.
    CopyText(host, hostCapacity, "");
    CopyText(arrival, arrivalCapacity, "");
    char* value = nullptr;
    // No "Received: from " field means nothing was copied, so the answer is true.
    if (GetHeaderValueAlloc(headerText, "Received: from ", &value, nullptr) != ST_OK)
        return true;
    // For a value "relay1 (name) by host2; time", host is "relay1" and arrival is " time", its
    // leading blank kept as ReportInput expects.
    CopyTextN(host, hostCapacity, value, strcspn(value, " \t"));
    if (const char* semicolon = strchr(value, ';'))
        CopyText(arrival, arrivalCapacity, semicolon + 1);
    free(value);
    // The check comes after the copies, so both buffers are filled even when the answer is false.
    return IsSafeHeaderText(host) && IsSafeHeaderText(arrival);
}

char* ReturnedMessageText(const char* text)
{
    if (text == nullptr)
        text = "";
    size_t length = strlen(text);
    static const char kTerminator[] = "\r\n.\r\n";
    // The length guard keeps a text shorter than the five terminator bytes from being read before
    // its start.
    bool pop3 = length >= 5 && memcmp(text + length - 5, kTerminator, 5) == 0;
    if (!pop3)
        return DuplicateText(text);
    // Up to the CR LF of the last line; the "." line goes.
    const char* end = text + length - 3;
    const char* start = text;
    // Only the first line within [start, end) is looked at; with no LF there, nothing is dropped.
    const char* firstLineEnd = static_cast<const char*>(memchr(start, '\n', size_t(end - start)));
    if (firstLineEnd != nullptr && !IsHeaderFieldLine(start, firstLineEnd))
        start = firstLineEnd + 1;
    // The loop only drops bytes, so the span's length plus one for the terminator always suffices.
    char* out = static_cast<char*>(malloc(size_t(end - start) + 1));
    if (out == nullptr)
        return nullptr;
    char* put = out;
    bool lineStart = true;
    // A dot at a line start is dropped once: "..x" becomes ".x" and ".x" becomes "x", since
    // lineStart follows the input byte and the second dot is not at a line start.
    for (const char* p = start; p < end; ++p) {
        if (!(lineStart && *p == '.'))
            *put++ = *p;
        lineStart = *p == '\n';
    }
    *put = '\0';
    return out;
}
