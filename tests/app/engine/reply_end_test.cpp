// Where POP3 and SMTP replies end: each reply of the table ends at its last
// byte and at no byte before, so that a reply received whole and one received
// a byte at a time are read alike.
#include "app/engine/reply_end.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ReplyEnded, EachReplyEndsAtItsLastByteAndNoEarlier)
{
    const struct {
        ReplyEnd end;
        std::string reply;
    } cases[] = {
        {REPLY_POP3_LINE, "+OK POP3 ready\r\n"},
        {REPLY_POP3_LINE, "-ERR [AUTH] Authentication failed.\r\n"},
        {REPLY_POP3_LINES, "+OK 2 messages\r\n1 aaa\r\n2 bbb\r\n.\r\n"},
        {REPLY_POP3_LINES, "+OK\r\n.\r\n"},
        // Dot-stuffed lines and a line that starts with "-" inside the reply.
        {REPLY_POP3_LINES, "+OK\r\n..\r\n...x\r\n-x\r\n\r\n.\r\n"},
        // A refusal of a multi-line command is one line.
        {REPLY_POP3_LINES, "-ERR no such message\r\n"},
        {REPLY_SMTP, "220 mx.example.org ESMTP\r\n"},
        {REPLY_SMTP, "250-mx.example.org\r\n250-AUTH LOGIN PLAIN\r\n250 HELP\r\n"},
        {REPLY_SMTP, "250-first\r\n250-\r\n250 last\r\n"},
        {REPLY_SMTP, "334 VXNlcm5hbWU6\r\n"},
        // Lines too short to carry a "-" in fourth place end the reply.
        {REPLY_SMTP, "250\r\n"},
        {REPLY_SMTP, "2\r\n"},
        {REPLY_SMTP, "\r\n"},
    };
    for (const auto& c : cases) {
        const uint32_t length = uint32_t(c.reply.size());
        EXPECT_TRUE(ReplyEnded(c.end, c.reply.data(), length)) << c.end << ": " << c.reply;
        for (uint32_t prefix = 0; prefix < length; ++prefix)
            EXPECT_FALSE(ReplyEnded(c.end, c.reply.data(), prefix))
                << c.end << ": " << c.reply << " ended after " << prefix << " bytes";
    }
}

} // namespace
