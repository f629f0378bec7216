// reply_end.cpp: the end tests of POP3 and SMTP replies.
#include "app/engine/reply_end.h"

#include <cstring>

namespace {

bool EndsWith(const char* data, uint32_t length, const char* marker, uint32_t markerLength)
{
    return length >= markerLength && memcmp(data + length - markerLength, marker, markerLength) == 0;
}

// The last line of SMTP data that ends in CR LF: the reply goes on only when
// that line reads "NNN-".
bool SmtpEnded(const char* data, uint32_t length)
{
    if (!EndsWith(data, length, "\r\n", 2))
        return false;
    uint32_t lineStart = length - 2;
    while (lineStart > 0 && data[lineStart - 1] != '\n')
        --lineStart;
    uint32_t lineLength = length - 2 - lineStart;
    return lineLength <= 1 || data[lineStart + 3] != '-';
}

} // namespace

bool ReplyEnded(ReplyEnd end, const char* data, uint32_t length)
{
    switch (end) {
    case REPLY_POP3_LINES:
        if (length > 0 && data[0] != '-')
            return EndsWith(data, length, "\r\n.\r\n", 5);
        return EndsWith(data, length, "\r\n", 2);
    case REPLY_SMTP:
        return SmtpEnded(data, length);
    case REPLY_POP3_LINE:
    default:
        return EndsWith(data, length, "\r\n", 2);
    }
}
