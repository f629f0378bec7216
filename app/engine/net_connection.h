// net_connection.h: the TCP layer under the POP3 session and the SMTP client.
//
// Every call is synchronous and returns a socket error number (0 for success),
// which callers turn into ST_SERVER_ERROR or ST_TIMEOUT with SocketErrorText.
// A proxy is a SOCKS 4 or SOCKS 5 (RFC 1928) server without authentication.
#pragma once
#include <cstdint>

using NetSocket = intptr_t;
constexpr NetSocket kNoSocket = -1;

// Progress reports: a text from the string table and the caller's context.
using NetProgressFn = void (*)(const char* text, intptr_t context);

// Counted start-up and clean-up of the socket library (version 1.1).
int NetStartup();
int NetCleanup();  // 10057 when not started

// Connects *sock to host:port, directly or through the proxy. proxyParam holds
// the proxy's port in its low 16 bits and the SOCKS version in its top byte
// (5 selects SOCKS 5, anything else SOCKS 4). On failure *sock is kNoSocket.
// *sock holds the socket from its creation on, so that another thread can
// abort a connection in progress with NetClose.
int NetConnect(NetSocket* sock, const char* host, uint16_t port, const char* proxyHost,
               uint32_t proxyParam, NetProgressFn progress, intptr_t context);

// Sends all bytes; 0 when the system reports all of them sent.
int NetSend(NetSocket sock, const void* data, uint32_t length);

// Waits up to timeoutSeconds for sock to become readable, then receives once
// into *buffer at offset. The buffer is grown when it has no free byte at
// offset: its memory is always one byte larger than *capacity, so that a
// reader can terminate a full buffer. 10060 on timeout, 10054 when the peer
// closed, 10055 when the buffer could not grow.
int NetReceiveOnce(NetSocket sock, char** buffer, uint32_t* capacity, uint32_t offset,
                   uint32_t* received, uint32_t timeoutSeconds);

// Shuts down and closes *sock when it is open, and sets it to kNoSocket; safe
// to call from another thread to abort a blocked receive. Always 0.
int NetClose(NetSocket* sock);

// Grows a receive buffer so that it has a free byte at offset; 0 or 10055.
int NetGrowBuffer(char** buffer, uint32_t* capacity, uint32_t offset);

// The text for a socket error number: "Unknown socket error" for any number
// not in the table. The texts come from the string table.
const char* SocketErrorText(int error);

// The text for an error of NetConnect: SocketErrorText's, except for a host
// name too long for the SOCKS 5 request (10063), which has a text of its own.
const char* NetConnectErrorText(int error);
