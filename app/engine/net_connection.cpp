// net_connection.cpp: Winsock connections, SOCKS negotiation and receiving.
//
// Each connection record carries its socket, the receive timeout set on it
// and its abort mark. The owner thread alone opens and closes the socket; the
// record's lock only orders that against NetAbort, which shuts the socket
// down and cancels its I/O from another thread. A TLS layer (tls_layer.h)
// sits between the calls and the socket once NetStartTls has made one.
#include "app/engine/net_connection.h"

#include "app/engine/mail_records.h"
#include "app/engine/tls_layer.h"
#include "app/resources/resource_ids.h"
#include "common/resource_text.h"

#include <winsock2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace {

std::mutex g_startupLock;
int g_startupCount = 0;

constexpr uint32_t kProxyReplyTimeout = 30;
constexpr uint32_t kDefaultConnectTimeout = 30;

void Report(NetProgressFn progress, intptr_t context, unsigned textId)
{
    if (progress == nullptr)
        return;
    char text[128];
    if (LoadResourceText(textId, text, sizeof text) > 0)
        progress(text, context);
}

// The IPv4 address of host: a dotted address as it is, else the first address
// the name lookup gives.
int ResolveHost(const char* host, in_addr* address)
{
    if (host == nullptr || host[0] == '\0')
        return WSAHOST_NOT_FOUND;
    unsigned long dotted = inet_addr(host);
    if (dotted != INADDR_NONE) {
        address->s_addr = dotted;
        return 0;
    }
    hostent* entry = gethostbyname(host);
    if (entry == nullptr || entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr)
        return WSAGetLastError() != 0 ? WSAGetLastError() : WSAHOST_NOT_FOUND;
    memcpy(&address->s_addr, entry->h_addr_list[0], sizeof address->s_addr);
    return 0;
}

// CancelIoEx where the system has it (Windows Vista on, and Wine): it wakes
// a receive or select that another thread is blocked in on the socket.
using CancelIoExFn = BOOL(WINAPI*)(HANDLE, LPOVERLAPPED);

CancelIoExFn SystemCancelIoEx()
{
    static const CancelIoExFn cancel = reinterpret_cast<CancelIoExFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "CancelIoEx")));
    return cancel;
}

DWORD Milliseconds(uint32_t seconds)
{
    return DWORD(std::min<uint64_t>(uint64_t(seconds) * 1000, 0x7FFFFFFF));
}

// A failure on an aborted connection is the abort, whatever the system made
// of the shut-down or cancelled socket.
int Outcome(const NetConnection* connection, int error)
{
    if (error != 0 && NetAborted(connection))
        return WSAECONNABORTED;
    return error;
}

// Waits for at most milliseconds until the socket is readable or, while it
// connects, until the connect has succeeded (0) or failed (its error).
// While the peer stays silent, shutting the socket down does not wake the
// select (under Wine), and without CancelIoEx nothing does, so the wait looks
// at the abort mark every kAbortCheck milliseconds. 10060 when the time is up.
constexpr DWORD kAbortCheck = 100;

int WaitSocket(NetConnection* connection, bool connecting, DWORD milliseconds)
{
    SOCKET sock = SOCKET(connection->socket);
    DWORD start = GetTickCount();
    for (;;) {
        if (NetAborted(connection))
            return WSAECONNABORTED;
        DWORD elapsed = GetTickCount() - start;
        DWORD slice = elapsed < milliseconds ? std::min(milliseconds - elapsed, kAbortCheck) : 0;
        fd_set ready, failed;
        FD_ZERO(&ready);
        FD_SET(sock, &ready);
        FD_ZERO(&failed);
        FD_SET(sock, &failed);
        timeval wait = {long(slice / 1000), long(slice % 1000) * 1000};
        int count = connecting ? select(0, nullptr, &ready, &failed, &wait)
                               : select(0, &ready, nullptr, nullptr, &wait);
        if (count == SOCKET_ERROR)
            return Outcome(connection, WSAGetLastError());
        if (connecting && FD_ISSET(sock, &failed)) {
            int error = 0;
            int length = sizeof error;
            char* value = reinterpret_cast<char*>(&error);
            if (getsockopt(sock, SOL_SOCKET, SO_ERROR, value, &length) == SOCKET_ERROR)
                return WSAGetLastError();
            return error != 0 ? error : WSAECONNREFUSED;
        }
        if (count > 0)
            return 0;
        if (slice == 0)
            return WSAETIMEDOUT;
    }
}

// Limits how long the receive that follows may wait. A select before every
// receive costs about as much as a small reply itself under Wine, so the
// wait is left to the receive, with the socket's receive timeout set once per
// socket and timeout (the connection remembers it); an abort cancels that
// receive with CancelIoEx. Without CancelIoEx, and for a timeout of 0 (return
// at once when nothing is there), the wait is a select.
int WaitReadable(NetConnection* connection, uint32_t timeoutSeconds)
{
    if (timeoutSeconds > 0 && SystemCancelIoEx() != nullptr) {
        if (timeoutSeconds == connection->timedSeconds)
            return 0;
        DWORD milliseconds = Milliseconds(timeoutSeconds);
        if (setsockopt(SOCKET(connection->socket), SOL_SOCKET, SO_RCVTIMEO,
                       reinterpret_cast<const char*>(&milliseconds), sizeof milliseconds) == 0) {
            connection->timedSeconds = timeoutSeconds;
            return 0;
        }
    }
    return WaitSocket(connection, false, Milliseconds(timeoutSeconds));
}

// Connects the socket with a time limit: the socket is non-blocking while
// the connect is in progress, and blocking again afterwards.
int ConnectWithin(NetConnection* connection, const sockaddr_in& remote, uint32_t timeoutSeconds)
{
    SOCKET sock = SOCKET(connection->socket);
    u_long nonBlocking = 1;
    if (ioctlsocket(sock, FIONBIO, &nonBlocking) == SOCKET_ERROR)
        return WSAGetLastError();
    int error = 0;
    if (connect(sock, reinterpret_cast<const sockaddr*>(&remote), sizeof remote) == SOCKET_ERROR) {
        error = WSAGetLastError();
        if (error == WSAEWOULDBLOCK)
            error = WaitSocket(connection, true, Milliseconds(timeoutSeconds));
    }
    u_long blocking = 0;
    if (ioctlsocket(sock, FIONBIO, &blocking) == SOCKET_ERROR && error == 0)
        error = WSAGetLastError();
    return error;
}

// Waits for the proxy's reply for up to 30 seconds and receives what is there.
int ReceiveSome(NetConnection* connection, uint8_t* data, uint32_t room, uint32_t* got)
{
    int error = WaitSocket(connection, false, Milliseconds(kProxyReplyTimeout));
    if (error != 0)
        return error;
    int count = recv(SOCKET(connection->socket), reinterpret_cast<char*>(data), int(room), 0);
    if (count == 0)
        return WSAECONNRESET;
    if (count == SOCKET_ERROR)
        return WSAGetLastError();
    *got = uint32_t(count);
    return 0;
}

// Reads exactly length bytes of a proxy reply, so that nothing of the server's
// greeting that follows it is taken. 10054 when the proxy closes early.
int ReceiveExactly(NetConnection* connection, uint8_t* data, uint32_t length)
{
    uint32_t have = 0;
    while (have < length) {
        uint32_t got = 0;
        int error = ReceiveSome(connection, data + have, length - have, &got);
        if (error != 0)
            return error;
        have += got;
    }
    return 0;
}

int SendAll(SOCKET sock, const void* data, uint32_t length)
{
    int sent = send(sock, static_cast<const char*>(data), int(length), 0);
    if (sent == SOCKET_ERROR || uint32_t(sent) != length) {
        int error = WSAGetLastError();
        return error != 0 ? error : WSAECONNABORTED;
    }
    return 0;
}

int NegotiateSocks5(NetConnection* connection, const char* host, uint16_t port)
{
    SOCKET sock = SOCKET(connection->socket);
    static const uint8_t kGreeting[3] = {5, 1, 0};
    int error = SendAll(sock, kGreeting, sizeof kGreeting);
    if (error != 0)
        return error;
    // The method reply is exactly two bytes; a proxy that sends more or less
    // (closing early), or refuses every method (FF), is not usable. Nothing
    // else can follow it yet.
    uint8_t method[16];
    uint32_t have = 0;
    while (have < 2) {
        uint32_t got = 0;
        error = ReceiveSome(connection, method + have, sizeof method - have, &got);
        if (error == WSAECONNRESET)
            return WSAEPROTONOSUPPORT;
        if (error != 0)
            return error;
        have += got;
    }
    if (have != 2 || method[1] == 0xFF)
        return WSAEPROTONOSUPPORT;

    size_t nameLength = strlen(host);
    uint8_t request[4 + 1 + 255 + 2];
    request[0] = 5;
    request[1] = 1;
    request[2] = 0;
    request[3] = 3;
    request[4] = uint8_t(nameLength);
    memcpy(request + 5, host, nameLength);
    request[5 + nameLength] = uint8_t(port >> 8);
    request[6 + nameLength] = uint8_t(port & 0xFF);
    error = SendAll(sock, request, uint32_t(nameLength + 7));
    if (error != 0)
        return error;

    // Version and reply code first, so that a refusal is seen at once; then
    // reserved, address type, the bound address (as long as the type says)
    // and the port, read exactly so that the server's greeting stays unread.
    uint8_t reply[4 + 1 + 255 + 2];
    error = ReceiveExactly(connection, reply, 2);
    if (error == WSAECONNRESET)
        return WSAEINVAL;
    if (error != 0)
        return error;
    if (reply[1] != 0)
        return WSAEINVAL;
    error = ReceiveExactly(connection, reply + 2, 2);
    if (error != 0)
        return error;
    uint32_t rest = 0;
    switch (reply[3]) {
    case 1:
        rest = 4 + 2;
        break;
    case 4:
        rest = 16 + 2;
        break;
    case 3:
        error = ReceiveExactly(connection, reply + 4, 1);
        if (error != 0)
            return error;
        rest = uint32_t(reply[4]) + 2;
        break;
    default:
        return WSAEINVAL;
    }
    return ReceiveExactly(connection, reply + 5, rest);
}

int NegotiateSocks4(NetConnection* connection, const char* host, uint16_t port)
{
    SOCKET sock = SOCKET(connection->socket);
    in_addr address;
    int error = ResolveHost(host, &address);
    if (error != 0)
        return error;
    uint8_t request[9];
    request[0] = 4;
    request[1] = 1;
    request[2] = uint8_t(port >> 8);
    request[3] = uint8_t(port & 0xFF);
    memcpy(request + 4, &address.s_addr, 4);
    request[8] = 0;
    error = SendAll(sock, request, sizeof request);
    if (error != 0)
        return error;
    // Eight bytes: version, code, port, address. The code is looked at as soon
    // as it is there, so that a refusal does not wait for the rest.
    uint8_t reply[8];
    error = ReceiveExactly(connection, reply, 2);
    if (error == WSAECONNRESET)
        return WSAEINVAL;
    if (error != 0)
        return error;
    if (reply[1] != 0x5A)
        return WSAEINVAL;
    return ReceiveExactly(connection, reply + 2, 6);
}

int Fail(NetConnection* connection, int error)
{
    NetClose(connection);
    return Outcome(connection, error);
}

} // namespace

int NetStartup()
{
    std::lock_guard<std::mutex> hold(g_startupLock);
    if (g_startupCount < 1) {
        WSADATA data;
        int error = WSAStartup(MAKEWORD(1, 1), &data);
        if (error != 0)
            return error;
    }
    ++g_startupCount;
    return 0;
}

int NetCleanup()
{
    std::lock_guard<std::mutex> hold(g_startupLock);
    if (g_startupCount < 1)
        return WSAENOTCONN;
    if (g_startupCount == 1)
        WSACleanup();
    --g_startupCount;
    return 0;
}

NetConnection* NetConnectionCreate()
{
    return new (std::nothrow) NetConnection;
}

void NetConnectionRelease(NetConnection* connection)
{
    if (connection == nullptr)
        return;
    NetClose(connection);
    delete connection;
}

int NetConnect(NetConnection* connection, const char* host, uint16_t port, const char* proxyHost,
               uint32_t proxyParam, uint32_t timeoutSeconds, NetProgressFn progress, intptr_t context)
{
    if (connection == nullptr)
        return WSAEINVAL;
    if (connection->socket != kNoSocket)
        return WSAEISCONN;
    if (NetAborted(connection))
        return WSAECONNABORTED;
    bool useProxy = proxyHost != nullptr && proxyHost[0] != '\0';
    bool socks5 = useProxy && (proxyParam >> 24) == 5;
    if (host == nullptr)
        host = "";
    // The SOCKS 5 request carries the name in one length byte.
    if (socks5 && strlen(host) > 255)
        return WSAENAMETOOLONG;
    if (timeoutSeconds == 0)
        timeoutSeconds = kDefaultConnectTimeout;

    Report(progress, context, IDS_NET_INITIALIZING);
    SOCKET created = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (created == INVALID_SOCKET)
        return Outcome(connection, WSAGetLastError());
    {
        // Published under the lock, so that an abort from now on shuts it
        // down, and one that came before keeps it from being used.
        std::lock_guard<std::mutex> hold(connection->lock);
        if (!connection->aborted.load()) {
            connection->socket = NetSocket(created);
            connection->timedSeconds = 0;
        }
    }
    if (connection->socket == kNoSocket) {
        closesocket(created);
        return WSAECONNABORTED;
    }

    sockaddr_in local = {};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = 0;
    if (bind(created, reinterpret_cast<sockaddr*>(&local), sizeof local) == SOCKET_ERROR)
        return Fail(connection, WSAGetLastError());

    Report(progress, context, IDS_NET_FINDING_HOST);
    sockaddr_in remote = {};
    remote.sin_family = AF_INET;
    int error = ResolveHost(useProxy ? proxyHost : host, &remote.sin_addr);
    if (error != 0)
        return Fail(connection, error);
    remote.sin_port = htons(useProxy ? uint16_t(proxyParam & 0xFFFF) : port);

    Report(progress, context, IDS_NET_CONNECTING);
    error = ConnectWithin(connection, remote, timeoutSeconds);
    if (error != 0)
        return Fail(connection, error);

    if (useProxy) {
        error = socks5 ? NegotiateSocks5(connection, host, port) : NegotiateSocks4(connection, host, port);
        if (error != 0)
            return Fail(connection, error);
    }
    if (NetAborted(connection))
        return Fail(connection, WSAECONNABORTED);
    Report(progress, context, IDS_NET_CONNECTED);
    return 0;
}

int NetSend(NetConnection* connection, const void* data, uint32_t length)
{
    if (connection == nullptr || connection->socket == kNoSocket)
        return WSAENOTCONN;
    if (NetAborted(connection))
        return WSAECONNABORTED;
    if (connection->layer != nullptr)
        return Outcome(connection, TlsLayerSend(connection, connection->layer, data, length));
    return Outcome(connection, SendAll(SOCKET(connection->socket), data, length));
}

int NetSocketSend(NetConnection* connection, const void* data, uint32_t length)
{
    if (NetAborted(connection))
        return WSAECONNABORTED;
    return Outcome(connection, SendAll(SOCKET(connection->socket), data, length));
}

int NetSocketReceive(NetConnection* connection, char* into, uint32_t room, uint32_t* received,
                     uint32_t timeoutSeconds)
{
    *received = 0;
    if (NetAborted(connection))
        return WSAECONNABORTED;
    int error = WaitReadable(connection, timeoutSeconds);
    if (error != 0)
        return Outcome(connection, error);
    if (room > 0x40000000u)
        room = 0x40000000u;
    int got = recv(SOCKET(connection->socket), into, int(room), 0);
    if (got > 0) {
        *received = uint32_t(got);
        return 0;
    }
    return Outcome(connection, got == 0 ? WSAECONNRESET : WSAGetLastError());
}

int NetGrowBuffer(char** buffer, uint32_t* capacity, uint32_t offset, uint32_t limit)
{
    if (*capacity > offset && *buffer != nullptr)
        return 0;
    // Grow geometrically so that a large reply costs linear time in all.
    uint64_t grown = uint64_t(*capacity) + 4096;
    if (grown <= uint64_t(offset) * 2)
        grown = uint64_t(offset) * 2;
    if (grown <= offset)
        grown = uint64_t(offset) + 4096;
    if (limit > offset && grown > limit)
        grown = limit;
    if (grown > 0x7FFFFFF0u)
        return WSAENOBUFS;
    char* larger = static_cast<char*>(realloc(*buffer, size_t(grown) + 1));
    if (larger == nullptr)
        return WSAENOBUFS;
    *buffer = larger;
    *capacity = uint32_t(grown);
    return 0;
}

int NetReceiveOnce(NetConnection* connection, char** buffer, uint32_t* capacity, uint32_t offset,
                   uint32_t* received, uint32_t timeoutSeconds)
{
    if (buffer == nullptr || capacity == nullptr)
        return WSAEINVAL;
    if (received != nullptr)
        *received = 0;
    if (connection == nullptr || connection->socket == kNoSocket)
        return WSAENOTCONN;
    // A socket shut down by an abort may still hand out what had arrived;
    // the abort wins.
    if (NetAborted(connection))
        return WSAECONNABORTED;
    if (connection->layer != nullptr) {
        int error = NetGrowBuffer(buffer, capacity, offset);
        if (error != 0)
            return error;
        uint32_t got = 0;
        error = TlsLayerReceive(connection, connection->layer, *buffer + offset, *capacity - offset, &got,
                                timeoutSeconds);
        if (received != nullptr)
            *received = got;
        return Outcome(connection, error);
    }
    SOCKET sock = SOCKET(connection->socket);
    for (;;) {
        int error = NetGrowBuffer(buffer, capacity, offset);
        if (error != 0)
            return error;

        error = WaitReadable(connection, timeoutSeconds);
        if (error != 0)
            return Outcome(connection, error);

        uint32_t room = *capacity - offset;
        if (room > 0x40000000u)
            room = 0x40000000u;
        int got = recv(sock, *buffer + offset, int(room), 0);
        if (got > 0) {
            if (received != nullptr)
                *received = uint32_t(got);
            return 0;
        }
        if (got == 0)
            return Outcome(connection, WSAECONNRESET);
        error = WSAGetLastError();
        if (error != WSAEMSGSIZE)
            return Outcome(connection, error);
        // The datagram-style "message too long": make room and wait again.
        error = NetGrowBuffer(buffer, capacity, *capacity);
        if (error != 0)
            return error;
    }
}

int NetClose(NetConnection* connection)
{
    if (connection == nullptr)
        return 0;
    if (connection->layer != nullptr) {
        TlsLayerClose(connection, connection->layer, connection->socket != kNoSocket && !NetAborted(connection));
        connection->layer = nullptr;
    }
    NetSocket held = kNoSocket;
    {
        std::lock_guard<std::mutex> hold(connection->lock);
        held = connection->socket;
        connection->socket = kNoSocket;
        connection->timedSeconds = 0;
    }
    if (held != kNoSocket) {
        shutdown(SOCKET(held), SD_BOTH);
        closesocket(SOCKET(held));
    }
    return 0;
}

void NetAbort(NetConnection* connection)
{
    if (connection == nullptr)
        return;
    std::lock_guard<std::mutex> hold(connection->lock);
    connection->aborted.store(true);
    // Shutting down makes every later receive fail at once. A receive or
    // select that the owner is blocked in already does not notice it while
    // the peer stays silent (under Wine): CancelIoEx wakes that one. The
    // owner closes the socket itself.
    if (connection->socket != kNoSocket) {
        shutdown(SOCKET(connection->socket), SD_BOTH);
        if (CancelIoExFn cancel = SystemCancelIoEx())
            cancel(HANDLE(connection->socket), nullptr);
    }
}

bool NetAborted(const NetConnection* connection)
{
    return connection != nullptr && connection->aborted.load();
}

int NetTlsAvailable()
{
    return TlsLayerAvailable() ? 0 : kNetTlsUnavailable;
}

int NetSecurityAvailable(uint32_t security)
{
    if (security > SECURITY_TLS)
        return kNetSecurityUnknown;
    return security == SECURITY_NONE ? 0 : NetTlsAvailable();
}

int NetStartTls(NetConnection* connection, const char* serverName, const char* trustedThumbprint,
                uint32_t timeoutSeconds, TlsCertificate* certificate)
{
    TlsCertificate unused;
    if (certificate == nullptr)
        certificate = &unused;
    *certificate = TlsCertificate();
    certificate->verdict = TLS_CERT_NOT_TRUSTED;
    if (connection == nullptr || connection->socket == kNoSocket)
        return WSAENOTCONN;
    if (connection->layer != nullptr)
        return WSAEISCONN;
    if (NetAborted(connection))
        return WSAECONNABORTED;
    TlsLayer* layer = nullptr;
    int error = TlsLayerStart(connection, serverName, trustedThumbprint, timeoutSeconds, certificate, &layer);
    connection->layer = layer;
    return Outcome(connection, error);
}

bool NetTlsStarted(const NetConnection* connection)
{
    return connection != nullptr && connection->layer != nullptr;
}

const char* NetErrorText(int error)
{
    static const struct {
        int error;
        unsigned id;
    } kOwnTexts[] = {
        {WSAENAMETOOLONG, IDS_STATUS_HOST_TOO_LONG},
        {kNetTlsUnavailable, IDS_TLS_UNAVAILABLE},
        {kNetTlsHandshakeFailed, IDS_TLS_HANDSHAKE_FAILED},
        {kNetTlsFailed, IDS_TLS_FAILED},
        {kNetSecurityUnknown, IDS_STATUS_SECURITY_UNKNOWN},
    };
    constexpr size_t kCount = sizeof kOwnTexts / sizeof kOwnTexts[0];
    // Loaded once; the texts then stay for the life of the program and may
    // be read from any thread.
    static char texts[kCount][128];
    static std::once_flag loaded;
    for (size_t i = 0; i < kCount; ++i) {
        if (kOwnTexts[i].error == error) {
            std::call_once(loaded, [] {
                for (size_t k = 0; k < kCount; ++k)
                    LoadResourceText(kOwnTexts[k].id, texts[k], sizeof texts[k]);
            });
            return texts[i];
        }
    }
    return SocketErrorText(error);
}

const char* NetConnectErrorText(int error)
{
    return NetErrorText(error);
}

const char* SocketErrorText(int error)
{
    static const int kNumbers[] = {
        10004, 10009, 10013, 10014, 10022, 10024, 10035, 10036, 10037, 10038, 10039, 10040,
        10041, 10042, 10043, 10044, 10045, 10046, 10047, 10048, 10049, 10050, 10051, 10052,
        10053, 10054, 10055, 10056, 10057, 10058, 10059, 10060, 10061, 10062, 10063, 10064,
        10065, 10066, 10067, 10068, 10069, 10070, 10071, 10101, 11001, 11002, 11004,
    };
    constexpr size_t kCount = sizeof kNumbers / sizeof kNumbers[0];
    static_assert(kCount == 47, "the socket error table has 47 entries");
    // Loaded once; the texts then stay for the life of the program and may be
    // read from any thread.
    static std::string texts[kCount];
    static std::string unknown;
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        char text[160];
        for (size_t i = 0; i < kCount; ++i) {
            LoadResourceText(IDS_SOCKET_ERROR_BASE + unsigned(kNumbers[i] - 10000), text, sizeof text);
            texts[i] = text;
        }
        LoadResourceText(IDS_SOCKET_ERROR_UNKNOWN, text, sizeof text);
        unknown = text;
    });
    for (size_t i = 0; i < kCount; ++i)
        if (kNumbers[i] == error)
            return texts[i].c_str();
    return unknown.c_str();
}
