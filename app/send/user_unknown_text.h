// user_unknown_text.h: the text of the "User unknown" report (a delivery
// status notification in the form of RFC 3464, multipart/report with a
// message/delivery-status part) that returns a message to its sender as if
// the user's address did not exist. No Windows API here; sending it is
// user_unknown.h's.
#pragma once
#include "common/status_code.h"

#include <cstddef>
#include <cstdint>

// The report's made-up values, drawn from one seeding of a small generator.
struct ReportRandom {
    char letters[4];           // three capitals "A" to "Y"
    uint32_t idNumber;         // 17821 to 99998
    uint32_t messageIdNumber;  // 2234 to 99998
    uint32_t boundaryFirst;    // 10000 to 99998
    uint32_t boundarySecond;   // 90000 to 99998
};
ReportRandom DrawReportRandom(uint32_t seed);

// What goes into the report.
struct ReportInput {
    const char* ownAddress;  // the account's address (local part "@" domain)
    const char* sender;      // where the report goes
    const char* date;        // the Date header value
    const char* day;         // the local date as "%Y%m%d"
    ReportRandom random;
    const char* host;        // the relay that handed the message over (null: none)
    const char* arrival;     // when it did, with its leading blank (null: none)
    const char* returned;    // the returned message's text as it goes into the report
};

// Builds the report text into a new buffer (free() it). ST_NOT_READY when
// the own address has no at sign; ST_BAD_ARGUMENT when a value that goes
// into a header line holds a line break or another control character (the
// returned text may hold anything); ST_NO_MEMORY.
StatusCode BuildUserUnknownReport(const ReportInput& input, char** text);

// The returned message's sender: the decoded Return-Path (anywhere in the
// header, its first line too), else Reply-To, else From; of its value the
// first token (separated as recipient lists are) that holds an at sign.
// ST_NOT_FOUND when none of the fields is there or none of their tokens is
// an address; ST_BAD_ARGUMENT when the address holds a control character or
// does not fit the buffer.
StatusCode ReportSender(const char* headerText, char* sender, size_t capacity);

// The first word of the topmost "Received: from " value (host) and what
// follows its first ";" (arrival), both decoded; empty when not there.
// False when either holds a line break or another control character.
bool ReceivedFrom(const char* headerText, char* host, size_t hostCapacity, char* arrival, size_t arrivalCapacity);

// The returned message as it goes into the report, in a new buffer (free()
// it), null when memory ran out. A POP3 reply (a text that ends with the
// terminator CR LF "." CR LF) loses the rest of its status line, when its
// first line is not a header field, the terminator and the dot-stuffing of
// its lines, so that the send stuffs it exactly once. Any other text is
// copied as it is.
char* ReturnedMessageText(const char* text);
