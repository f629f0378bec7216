// reply_end.h: where a server's reply ends, for the line protocols the
// program speaks (POP3, RFC 1939; SMTP, RFC 5321).
//
// A reply is received in pieces, and the end test is asked after each piece
// whether the data received so far is a whole reply. It looks only at how
// the data ends, so a reply costs time in proportion to its length however
// it is cut into pieces.
#pragma once
#include <cstdint>

enum ReplyEnd : uint32_t {
    // POP3 status line: ends with CR LF.
    REPLY_POP3_LINE,
    // POP3 multi-line reply: ends with CR LF "." CR LF; one that starts with
    // "-" (a refusal) is a single line and ends with CR LF.
    REPLY_POP3_LINES,
    // SMTP reply: lines of a three-digit code followed by "-" go on, and the
    // reply ends with CR LF after a line whose fourth character is not "-"
    // (or that holds at most one character).
    REPLY_SMTP,
};

// Whether data[0..length) is a whole reply of the given kind.
bool ReplyEnded(ReplyEnd end, const char* data, uint32_t length);
