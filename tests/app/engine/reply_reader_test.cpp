// The reply reader against a scripted peer: every kind of reply is read whole
// whether it comes at once or a byte at a time, nothing of the reply after it
// is taken, and a reply is bounded in length.
#include "app/engine/net_connection.h"
#include "app/engine/reply_reader.h"
#include "support/scripted_peer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct ReplyReaderTest : ::testing::Test {
    NetConnection* connection = nullptr;
    char* buffer = nullptr;
    uint32_t capacity = 0;

    void SetUp() override
    {
        ASSERT_EQ(NetStartup(), 0);
        connection = NetConnectionCreate();
    }
    void TearDown() override
    {
        NetConnectionRelease(connection);
        free(buffer);
        EXPECT_EQ(NetCleanup(), 0);
    }

    // Reads one reply; "error N" when the read fails.
    std::string Read(ReplyEnd end, uint32_t limit = 65536)
    {
        uint32_t length = 0;
        int error = ReadReply(ReplyReader{connection, 5}, &buffer, &capacity, end, limit, &length);
        if (error != 0)
            return "error " + std::to_string(error);
        EXPECT_EQ(strlen(buffer), length) << "terminated after the reply";
        return std::string(buffer, length);
    }
};

TEST_F(ReplyReaderTest, EveryKindIsReadWholeAtOnceAndByteByByte)
{
    const struct {
        ReplyEnd end;
        std::string reply;
    } cases[] = {
        {REPLY_POP3_LINE, "+OK POP3 ready\r\n"},
        {REPLY_POP3_LINES, "+OK\r\n1 aaa\r\n..stuffed\r\n.\r\n"},
        {REPLY_POP3_LINES, "-ERR no such message\r\n"},
        {REPLY_SMTP, "250-mx.example.org\r\n250-AUTH LOGIN PLAIN\r\n250 HELP\r\n"},
        {REPLY_SMTP, "250 OK\r\n"},
    };
    for (size_t pieces : {size_t(0), size_t(1)}) {
        for (const auto& c : cases) {
            ScriptedPeer peer({{Send(c.reply, pieces), ReadLine(), Send("+OK next\r\n"), Silence()}});
            ASSERT_EQ(NetConnect(connection, "127.0.0.1", peer.Port(), nullptr, 0, 5, nullptr, 0), 0);
            EXPECT_EQ(Read(c.end), c.reply) << "pieces of " << pieces;
            ASSERT_EQ(NetSend(connection, "go\r\n", 4), 0);
            EXPECT_EQ(Read(REPLY_POP3_LINE), "+OK next\r\n") << "the next reply is whole";
            NetClose(connection);
            peer.Transcript();
        }
    }
}

// A reply may hold as many bytes as its bound and no more: one that reaches
// the bound without ending fails, and the buffer does not grow past it.
TEST_F(ReplyReaderTest, AReplyLongerThanItsBoundFails)
{
    const std::string atBound = "+OK 0123456789\r\n";
    ASSERT_EQ(atBound.size(), 16u);
    const struct {
        std::string data;
        std::string result;
    } cases[] = {
        {atBound, atBound},
        {"+OK 0123456789A\r\n", "error 10040"},
        {std::string(100000, 'x'), "error 10040"},
    };
    for (const auto& c : cases) {
        ScriptedPeer peer({{Send(c.data), Silence()}});
        ASSERT_EQ(NetConnect(connection, "127.0.0.1", peer.Port(), nullptr, 0, 5, nullptr, 0), 0);
        EXPECT_EQ(Read(REPLY_POP3_LINE, 16), c.result);
        EXPECT_LE(capacity, 16u);
        NetClose(connection);
        peer.Transcript();
        free(buffer);
        buffer = nullptr;
        capacity = 0;
    }
    EXPECT_STREQ(ReplyErrorText(kReplyTooLong), "The server's reply is too long.");
    EXPECT_STREQ(ReplyErrorText(10060), "Connection timed out") << "others as the socket layer says";
}

} // namespace
