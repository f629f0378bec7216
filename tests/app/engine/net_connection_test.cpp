// The socket layer: error texts, SOCKS negotiation against a scripted proxy,
// receiving into the growable buffer, the connect's time limit, and aborts
// from another thread.
#include "app/engine/net_connection.h"
#include "support/scripted_peer.h"
#include "support/silent_listener.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Startup and cleanup are counted, so each test's startup here is matched by exactly one cleanup.
struct NetTest : ::testing::Test {
    void SetUp() override { ASSERT_EQ(NetStartup(), 0); }
    void TearDown() override { EXPECT_EQ(NetCleanup(), 0); }
};

// A connection record, released at the end of its scope.
using Connection = std::unique_ptr<NetConnection, void (*)(NetConnection*)>;
// The deleter calls NetConnectionRelease when the pointer leaves scope.
Connection NewConnection() { return Connection(NetConnectionCreate(), NetConnectionRelease); }

// Checks every table entry in order, plus the numbers just outside its ranges (10003, 10072,
// 11003). These fall back to the same text that 10068 has in the table.
TEST(SocketErrorText, EveryEntryAndTheUnknown)
{
    const struct {
        int number;
        const char* text;
    } cases[] = {
        // The whole table, in its order.
        {10004, "Interrupted system call"},
        {10009, "Bad file number"},
        {10013, "Permission denied"},
        {10014, "Bad address"},
        {10022, "Invalid argument"},
        {10024, "Too many open files"},
        {10035, "Operation would block"},
        {10036, "Operation now in progress"},
        {10037, "Operation already in progress"},
        {10038, "Socket operation on non-socket"},
        {10039, "Destination address required"},
        {10040, "Message too long"},
        {10041, "Protocol wrong type for socket"},
        {10042, "Protocol not available"},
        {10043, "Protocol not supported"},
        {10044, "Socket type not supported"},
        {10045, "Operation not supported"},
        {10046, "Protocol family not supported"},
        {10047, "Address family not supported by protocol family"},
        {10048, "Address already in use"},
        {10049, "Can't assign requested address"},
        {10050, "Network is down"},
        {10051, "Network is unreachable"},
        {10052, "Network dropped connection on reset"},
        {10053, "Software caused connection abort"},
        {10054, "Connection reset by peer"},
        {10055, "No buffer space available"},
        {10056, "Socket is already connected"},
        {10057, "Socket is not connected"},
        {10058, "Can't send after socket shutdown"},
        {10059, "Too many references: can't splice"},
        {10060, "Connection timed out"},
        {10061, "Connection refused"},
        {10062, "Too many levels of symbolic links"},
        {10063, "File name too long"},
        {10064, "Host is down"},
        {10065, "No route to host"},
        {10066, "Directory not empty"},
        {10067, "Too many processes"},
        {10068, "Unknown socket error"},
        {10069, "Disk quota exceeded"},
        {10070, "Stale NFS file handle"},
        {10071, "Too many levels of remote in path"},
        {10101, "Graceful shutdown in progress"},
        {11001, "Host not found"},
        {11002, "Host not found, or server failed"},
        {11004, "No DNS server (Valid name but no data record of requested type)"},
        // Numbers outside it.
        {12345, "Unknown socket error"},
        {0, "Unknown socket error"},
        {10003, "Unknown socket error"},
        {10072, "Unknown socket error"},
        {11003, "Unknown socket error"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(SocketErrorText(c.number), c.text) << c.number;
}

TEST(NetStartup, CleanupWithoutStartupIsRefused)
{
    // Before any startup, cleanup returns 10057, the table's "Socket is not connected". Two
    // startups need two cleanups before a cleanup is refused again. This relies on no earlier test
    // leaving a startup open.
    EXPECT_EQ(NetCleanup(), 10057);
    EXPECT_EQ(NetStartup(), 0);
    EXPECT_EQ(NetStartup(), 0);
    EXPECT_EQ(NetCleanup(), 0);
    EXPECT_EQ(NetCleanup(), 0);
    EXPECT_EQ(NetCleanup(), 10057);
}

// Each int becomes one char, so values up to 255 give raw protocol bytes.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes.push_back(char(v));
    return bytes;
}

// Connects through the scripted proxy; returns the error and what the client
// sent, and leaves the greeting that followed the proxy's reply in *greeting.
int ConnectThrough(ScriptedPeer& proxy, const char* host, uint32_t version, std::string* sent,
                   std::string* greeting = nullptr)
{
    Connection connection = NewConnection();
    std::vector<std::string> progress;
    // The progress callback is a captureless lambda passed as a plain function, so it reaches this
    // call's vector through a static pointer.
    static std::vector<std::string>* reports;
    reports = &progress;
    // The proxy parameter packs the SOCKS version into the top byte and the proxy port into the
    // low bits, so version 5 with port 1080 gives 0x05000438. The server port is 110 and the time
    // limit is 5 seconds.
    int error = NetConnect(connection.get(), host, 110, "127.0.0.1", (version << 24) | proxy.Port(), 5,
                           [](const char* text, intptr_t) { reports->push_back(text); }, 0);
    if (error == 0) {
        // A successful connect reports these four progress texts in this order.
        EXPECT_EQ(progress, (std::vector<std::string>{"Initializing", "Finding host", "Connecting", "Connected"}));
        char* buffer = nullptr;
        uint32_t capacity = 0;
        uint32_t received = 0;
        // One receive into a fresh buffer must return exactly the bytes that followed the proxy's
        // reply.
        if (greeting != nullptr && NetReceiveOnce(connection.get(), &buffer, &capacity, 0, &received, 5) == 0)
            *greeting = std::string(buffer, received);
        free(buffer);
    } else {
        // A failed connect leaves no socket behind.
        EXPECT_EQ(connection->socket, kNoSocket);
    }
    NetClose(connection.get());
    *sent = proxy.Transcript();
    return error;
}

TEST_F(NetTest, Socks5SendsTheNameAndReadsTheReplyExactly)
{
    // A 15-character name and port 110: 05 01 00 03 0F, the name, 00 6E.
    const std::string host = "pop.example.org";
    const std::string request = Bytes({5, 1, 0, 3, 15}) + host + Bytes({0, 110});
    // 5 header bytes, 15 name bytes and 2 port bytes.
    ASSERT_EQ(request.size(), 22u);
    // Replies with each address type, the server's greeting right behind.
    const std::string replies[] = {
        Bytes({5, 0, 0, 1, 127, 0, 0, 1, 0, 110}),
        Bytes({5, 0, 0, 3, 4}) + "host" + Bytes({0, 110}),
        Bytes({5, 0, 0, 4}) + std::string(16, '\0') + Bytes({0, 110}),
    };
    // The three replies are 10, 11 and 22 bytes long; the connect must consume exactly that many
    // so that the greeting stays unread.
    for (const std::string& reply : replies) {
        // The proxy reads the three-byte method offer and answers with the chosen method. It then
        // reads the 22-byte request, sends the reply with the greeting appended, and stays silent.
        ScriptedPeer proxy({{ReadBytes(3), Send(Bytes({5, 0})), ReadBytes(22), Send(reply + "+OK hello\r\n"),
                             Silence()}});
        std::string sent, greeting;
        EXPECT_EQ(ConnectThrough(proxy, host.c_str(), 5, &sent, &greeting), 0);
        EXPECT_EQ(sent, Bytes({5, 1, 0}) + request);
        EXPECT_EQ(greeting, "+OK hello\r\n") << "no byte of the greeting is swallowed";
    }
}

TEST_F(NetTest, Socks4SendsTheAddressAndReadsEightBytes)
{
    // A version of 0 sends the same SOCKS 4 request as version 4.
    for (uint32_t version : {4u, 0u}) {
        // An eight-byte reply whose second byte is 0x5A is accepted, and the greeting follows it
        // in the same send.
        ScriptedPeer proxy({{ReadBytes(9), Send(Bytes({0, 0x5A, 0, 0, 0, 0, 0, 0}) + "+OK hi\r\n"), Silence()}});
        std::string sent, greeting;
        EXPECT_EQ(ConnectThrough(proxy, "10.1.2.3", version, &sent, &greeting), 0);
        EXPECT_EQ(sent, Bytes({4, 1, 0, 110, 10, 1, 2, 3, 0}));
        EXPECT_EQ(greeting, "+OK hi\r\n");
    }
}

TEST_F(NetTest, ProxyRefusalsFail)
{
    const struct {
        const char* name;
        uint32_t version;
        std::vector<PeerStep> script;
        int error;
    } cases[] = {
        {"SOCKS 5 no acceptable method", 5, {ReadBytes(3), Send(Bytes({5, 0xFF})), Silence()}, 10043},
        {"SOCKS 5 three-byte method reply", 5, {ReadBytes(3), Send(Bytes({5, 0, 0})), Silence()}, 10043},
        {"SOCKS 5 method reply cut short", 5, {ReadBytes(3), Send(Bytes({5})), Close()}, 10043},
        {"SOCKS 5 request refused", 5,
         {ReadBytes(3), Send(Bytes({5, 0})), ReadBytes(13), Send(Bytes({5, 5, 0, 1, 0, 0, 0, 0, 0, 0})), Silence()},
         10022},
        {"SOCKS 5 closes instead of replying", 5, {ReadBytes(3), Send(Bytes({5, 0})), ReadBytes(13), Close()}, 10022},
        {"SOCKS 4 rejected", 4, {ReadBytes(9), Send(Bytes({0, 0x5B})), Silence()}, 10022},
        {"SOCKS 4 closes", 4, {ReadBytes(9), Close()}, 10022},
    };
    // Failures in the method exchange end with 10043 and failures in the connect request with
    // 10022. This covers a proxy that closes, a reply cut short, and a method reply with an extra
    // byte.
    for (const auto& c : cases) {
        ScriptedPeer proxy({c.script});
        std::string sent;
        EXPECT_EQ(ConnectThrough(proxy, "127.0.0.1", c.version, &sent), c.error) << c.name;
    }
}

TEST_F(NetTest, OverlongHostNameIsRefusedBeforeAnythingIsSent)
{
    // With an empty script the proxy expects nothing, and the transcript shows the client sent
    // nothing.
    ScriptedPeer proxy({});
    std::string sent;
    // 256 characters is one more than a SOCKS 5 length byte can state.
    EXPECT_EQ(ConnectThrough(proxy, std::string(256, 'h').c_str(), 5, &sent), 10063);
    EXPECT_EQ(sent, "");
    EXPECT_STREQ(NetConnectErrorText(10063),
                 "The server name is longer than a SOCKS 5 proxy accepts (255 characters).");
    EXPECT_STREQ(NetConnectErrorText(10061), "Connection refused") << "any other error as the table says";
}

TEST_F(NetTest, ReceiveOnceReturnsAPieceAndGrowsTheBuffer)
{
    std::string big(100000, 'x');
    // The peer sends two bytes and waits for a line from the client. It then sends 100000 bytes
    // and falls silent.
    ScriptedPeer peer({{Send("ab"), ReadLine(), Send(big), Silence()}});
    Connection connection = NewConnection();
    NetConnection* sock = connection.get();
    ASSERT_EQ(NetConnect(sock, "127.0.0.1", peer.Port(), nullptr, 0, 5, nullptr, 0), 0);
    char* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t received = 0;
    // The first receive allocates the buffer, at least 4096 bytes, and returns the two bytes sent
    // so far.
    ASSERT_EQ(NetReceiveOnce(sock, &buffer, &capacity, 0, &received, 5), 0);
    EXPECT_EQ(received, 2u);
    EXPECT_GE(capacity, 4096u);
    // The line lets the peer go on to the large send.
    ASSERT_EQ(NetSend(sock, "go\r\n", 4), 0);
    uint32_t offset = 0;
    int grows = 0;
    // Each call appends at offset and may enlarge the buffer; received counts only the bytes of
    // that call.
    while (offset < big.size()) {
        uint32_t before = capacity;
        ASSERT_EQ(NetReceiveOnce(sock, &buffer, &capacity, offset, &received, 5), 0);
        grows += capacity != before;
        offset += received;
    }
    buffer[offset] = '\0';  // the buffer always has room for the terminator
    EXPECT_EQ(std::string(buffer, offset), big);
    // Growing by a factor keeps resizes few: doubling from 4096 passes 100000 after five steps.
    EXPECT_LT(grows, 10) << "the buffer grows geometrically";
    // With nothing more to read, a one-second limit gives 10060, the table's "Connection timed
    // out".
    EXPECT_EQ(NetReceiveOnce(sock, &buffer, &capacity, offset, &received, 1), 10060) << "silence times out";
    NetClose(sock);
    EXPECT_EQ(sock->socket, kNoSocket);
    // After closing, a receive gives 10057. A null buffer pointer gives 10022, and so does a
    // connect on a null record.
    EXPECT_EQ(NetReceiveOnce(sock, &buffer, &capacity, 0, &received, 1), 10057);
    EXPECT_EQ(NetReceiveOnce(sock, nullptr, &capacity, 0, &received, 1), 10022);
    EXPECT_EQ(NetConnect(nullptr, "127.0.0.1", 1, nullptr, 0, 5, nullptr, 0), 10022);
    free(buffer);
    // The transcript's value is not used here.
    peer.Transcript();
}

// Whether a socket number names an open socket.
bool IsOpenSocket(NetSocket sock)
{
    int type = 0;
    int length = sizeof type;
    // SO_TYPE can be read only from a valid socket handle, and a stream type confirms it is still
    // a TCP socket.
    return getsockopt(SOCKET(sock), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type), &length) == 0 &&
           type == SOCK_STREAM;
}

// An abort from another thread wakes the owner's receive, blocked on a peer
// that never answers, not even the shutdown. It closes nothing: the number
// stays the owner's, open, until the owner closes it, and every later use of
// the connection fails as aborted.
TEST_F(NetTest, AbortWakesABlockedReceiveAndLeavesClosingToTheOwner)
{
    // The listener accepts but never sends, so the receive can end only by timeout or abort.
    SilentListener silent(SilentListener::kNeverAnswers);
    Connection connection = NewConnection();
    NetConnection* sock = connection.get();
    ASSERT_EQ(NetConnect(sock, "127.0.0.1", silent.Port(), nullptr, 0, 5, nullptr, 0), 0);
    char* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t received = 0;

    // The owner says when it is about to block; the aborter waits for that.
    HANDLE receiving = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The aborter waits at most 30 seconds for the event, so a lost signal cannot hang the test.
    std::thread aborter([&] {
        WaitForSingleObject(receiving, 30000);
        NetAbort(sock);
    });
    DWORD started = GetTickCount();
    // The event is set just before the receive, so the abort may land before the receive blocks.
    // The result is 10053 either way, as the later uses of the aborted connection show.
    SetEvent(receiving);
    // 10053 is the table's "Software caused connection abort". The 30-second limit is far longer
    // than the elapsed-time check allows.
    EXPECT_EQ(NetReceiveOnce(sock, &buffer, &capacity, 0, &received, 30), 10053);
    EXPECT_LT(GetTickCount() - started, 10000u) << "woken long before the 30-second timeout";
    aborter.join();
    CloseHandle(receiving);

    EXPECT_TRUE(NetAborted(sock));
    ASSERT_NE(sock->socket, kNoSocket);
    // The socket number is still open, so closing it is left to NetClose.
    EXPECT_TRUE(IsOpenSocket(sock->socket)) << "the aborting thread closed nothing";
    EXPECT_EQ(NetReceiveOnce(sock, &buffer, &capacity, 0, &received, 30), 10053);
    EXPECT_EQ(NetSend(sock, "x\r\n", 3), 10053);
    NetClose(sock);
    EXPECT_EQ(sock->socket, kNoSocket);
    // Even a new connect after NetClose fails as aborted.
    EXPECT_EQ(NetConnect(sock, "127.0.0.1", silent.Port(), nullptr, 0, 5, nullptr, 0), 10053)
        << "an aborted connection stays aborted";
    free(buffer);
}

// A host that never answers the connection request: the connect gives up at
// its time limit, and an abort from another thread ends it at once.
TEST_F(NetTest, ConnectEndsAtItsTimeLimitOrWhenAborted)
{
    SilentListener stalled(SilentListener::kConnectsHang);
    // Ready reports whether the backlog was filled, so that new connects stay pending.
    ASSERT_TRUE(stalled.Ready()) << "the listener's backlog could not be filled";
    {
        Connection connection = NewConnection();
        DWORD started = GetTickCount();
        // A one-second limit gives 10060; the 900 ms bound allows for GetTickCount's coarse
        // resolution.
        EXPECT_EQ(NetConnect(connection.get(), "127.0.0.1", stalled.Port(), nullptr, 0, 1, nullptr, 0), 10060);
        DWORD took = GetTickCount() - started;
        EXPECT_GE(took, 900u) << "the connect had its second";
        EXPECT_LT(took, 10000u);
        EXPECT_EQ(connection->socket, kNoSocket);
    }
    {
        Connection connection = NewConnection();
        HANDLE connecting = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // The aborter starts once the connect reports "Connecting", signalled through the event
        // handle passed as the callback's context value.
        std::thread aborter([&] {
            WaitForSingleObject(connecting, 30000);
            NetAbort(connection.get());
        });
        DWORD started = GetTickCount();
        int error = NetConnect(connection.get(), "127.0.0.1", stalled.Port(), nullptr, 0, 60,
                               [](const char* text, intptr_t event) {
                                   if (strcmp(text, "Connecting") == 0)
                                       SetEvent(HANDLE(event));
                               },
                               intptr_t(connecting));
        // The aborted connect returns 10053 and, unlike the aborted receive, leaves no socket.
        EXPECT_EQ(error, 10053);
        EXPECT_LT(GetTickCount() - started, 10000u) << "long before the 60-second limit";
        EXPECT_EQ(connection->socket, kNoSocket);
        aborter.join();
        CloseHandle(connecting);
    }
}

} // namespace
