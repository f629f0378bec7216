// net_connection.h: the TCP layer under the POP3 session and the SMTP client.
//
// A connection is a record (NetConnection) that its owner creates, connects,
// uses and releases on one thread. Every call is synchronous and returns a
// socket error number (0 for success), which callers turn into
// ST_SERVER_ERROR or ST_TIMEOUT with SocketErrorText. A proxy is a SOCKS 4 or
// SOCKS 5 (RFC 1928) server without authentication.
//
// Aborting from another thread: NetAbort marks the connection, shuts its
// socket down and cancels the receive the owner may be blocked in (a shut-down
// socket alone does not wake it while the peer stays silent); the waits of a
// connect and of a proxy reply look at the mark every 100 ms. Every later call
// on the connection fails with 10053. NetAbort never closes the socket or
// frees anything: the owner does both (NetClose, NetConnectionRelease), so the
// socket number cannot be reused under the owner and no state the owner still
// uses disappears. The aborting thread must know that the record is alive:
// the owner publishes it under a lock of its own and unpublishes it before
// releasing it.
//
// Encryption (TLS) is a layer of the connection, used the same way by every
// protocol: NetStartTls right after NetConnect for a protocol over TLS from
// the start (POP3 over TLS, SMTP over TLS), or after the protocol's command
// for it was accepted (POP3 "STLS", RFC 2595; SMTP "STARTTLS", RFC 3207).
// From then on NetSend, NetReceiveOnce and NetClose encrypt, decrypt and
// end the session, and nothing else changes for the protocol. NetStartTls
// hands back the verdict on the server's certificate and leaves the
// decision to the protocol, which must not send anything of the login
// unless the verdict passes or the user has chosen to trust the
// certificate (see NetStartTls).
#pragma once
#include "app/engine/tls_certificate.h"

#include <atomic>
#include <cstdint>
#include <mutex>

using NetSocket = intptr_t;
constexpr NetSocket kNoSocket = -1;

struct NetConnection {
    // The socket, kNoSocket while none is open. Only the owner changes it,
    // under `lock`, so that NetAbort never shuts down a closed socket's number
    // after the system has handed it to another socket.
    NetSocket socket = kNoSocket;
    // The receive timeout (SO_RCVTIMEO) last set on this socket, in seconds;
    // 0 while none is set. Owner only.
    uint32_t timedSeconds = 0;
    // Set by NetAbort; stays set for the life of the record.
    std::atomic<bool> aborted{false};
    std::mutex lock;
    // The TLS session over the socket once NetStartTls made one: NetSend and
    // NetReceiveOnce pass the data through it, and the owner's NetClose ends
    // and frees it. Null for a plain TCP connection. Owner only: NetAbort
    // never touches it.
    struct TlsLayer* layer = nullptr;
};

// Errors of the TLS layer, beside the socket error numbers. NetErrorText
// gives their texts.
constexpr int kNetTlsUnavailable = 20001;      // the system cannot make TLS 1.2 connections
constexpr int kNetTlsHandshakeFailed = 20002;  // no TLS session could be agreed with the server
constexpr int kNetTlsFailed = 20003;           // the session broke (a record could not be read or made)
constexpr int kNetSecurityUnknown = 20004;     // an account's security setting this program does not know

// Progress reports: a text from the string table and the caller's context.
using NetProgressFn = void (*)(const char* text, intptr_t context);

// Counted start-up and clean-up of the socket library (version 1.1).
int NetStartup();
int NetCleanup();  // 10057 when not started

// A new, unconnected connection record; null when memory has run out.
NetConnection* NetConnectionCreate();
// Closes the connection if it is open and frees the record. Owner only, and
// only once no other thread can reach the record any more. Null is ignored.
void NetConnectionRelease(NetConnection* connection);

// Connects to host:port, directly or through the proxy. proxyParam holds the
// proxy's port in its low 16 bits and the SOCKS version in its top byte (5
// selects SOCKS 5, anything else SOCKS 4). The connect itself (to the server
// or to the proxy) takes at most timeoutSeconds (0: 30 seconds) and then
// fails with 10060; each proxy reply has 30 seconds. 10022 without a record,
// 10056 when it is connected already, 10053 when it is or gets aborted. On
// failure the connection is closed again.
int NetConnect(NetConnection* connection, const char* host, uint16_t port, const char* proxyHost,
               uint32_t proxyParam, uint32_t timeoutSeconds, NetProgressFn progress, intptr_t context);

// Sends all bytes (encrypted under TLS); 0 when the system reports all of
// them sent. 10057 when not connected, 10053 when aborted.
int NetSend(NetConnection* connection, const void* data, uint32_t length);

// Waits up to timeoutSeconds for the connection to become readable, then
// receives once into *buffer at offset. The buffer is grown when it has no
// free byte at offset: its memory is always one byte larger than *capacity,
// so that a reader can terminate a full buffer. 10060 on timeout, 10054 when
// the peer closed, 10055 when the buffer could not grow, 10057 when not
// connected, 10053 when aborted. Under TLS it gives the server's data as
// decrypted: at least one byte, and whatever else has arrived, up to the
// buffer's free room; 10054 also when the server sent TLS's closing alert,
// kNetTlsFailed when the session broke.
int NetReceiveOnce(NetConnection* connection, char** buffer, uint32_t* capacity, uint32_t offset,
                   uint32_t* received, uint32_t timeoutSeconds);

// Shuts down and closes the socket when one is open; the record stays and may
// be connected again unless it was aborted. Under TLS it first sends TLS's
// closing alert (unless the connection was aborted or the session broke)
// and frees the session. Owner only. Null is ignored; always 0.
int NetClose(NetConnection* connection);

// --- TLS -------------------------------------------------------------------
//
// Whether this system can make TLS connections: TLS 1.2 or newer through
// SChannel (Windows 7 and later). 0, or kNetTlsUnavailable; the first call
// loads the system's libraries. A protocol asks before it connects, so that
// an account that wants TLS fails at once on a system without it.
int NetTlsAvailable();

// Whether connections with an account's security setting (ChkSecurity,
// SendSecurity: SECURITY_NONE, SECURITY_START_TLS or SECURITY_TLS) can be
// made here: 0; kNetTlsUnavailable for TLS on a system without it;
// kNetSecurityUnknown for a value this program does not know. Both
// protocols ask before they connect, so that such an account sends nothing.
int NetSecurityAvailable(uint32_t security);

// Starts TLS on a connected connection, on the owner's thread: the handshake
// for the server serverName (a DNS name: the name the certificate must be
// for, also sent to the server to choose its certificate), then the check
// of the server's certificate (server_certificate.h), whose outcome fills
// *certificate. trustedThumbprint is the account's trusted certificate
// (ChkTrustedCert or SendTrustedCert; null or empty for none): a
// certificate with exactly that SHA-256 thumbprint passes whatever else
// fails (TLS_CERT_PINNED).
//
// Returns 0 when the session stands, whatever the verdict: the protocol
// looks at certificate->verdict before it sends anything else, and goes on
// only when TlsVerdictPasses, or when the user trusts the certificate for
// the account on being asked (a prompt with the certificate's facts; see
// app/ui/certificate_prompt.h). Otherwise it ends the session with NetClose
// and records the verdict's text (TlsVerdictTextId). Data the server sent
// right behind the handshake (a greeting) is kept for NetReceiveOnce.
//
// Each receive of the handshake waits at most timeoutSeconds (10060 then).
// Errors: kNetTlsUnavailable (nothing was sent), kNetTlsHandshakeFailed,
// 10054 when the server closed, 10053 when aborted (a blocked handshake
// ends as a blocked receive does), 10055 without memory, 10057 when not
// connected, 10056 when TLS is already started. After an error the
// connection is of no more use: the caller closes it.
int NetStartTls(NetConnection* connection, const char* serverName, const char* trustedThumbprint,
                uint32_t timeoutSeconds, TlsCertificate* certificate);

// Whether TLS is started on the connection.
bool NetTlsStarted(const NetConnection* connection);

// From any thread, while the record is alive: marks the connection aborted,
// shuts its socket down and cancels a receive blocked on it (CancelIoEx; where
// the system lacks it, receives wait in selects that look at the mark), so
// that the owner's pending or next call fails with 10053. Closes nothing.
// Null is ignored.
void NetAbort(NetConnection* connection);

// Whether NetAbort was called on the connection.
bool NetAborted(const NetConnection* connection);

// Grows a receive buffer so that it has a free byte at offset, by at least
// 4096 bytes or to twice the offset, but not beyond limit bytes (when limit
// is above offset); 0, or 10055 when memory has run out.
int NetGrowBuffer(char** buffer, uint32_t* capacity, uint32_t offset, uint32_t limit = 0x7FFFFFF0u);

// The text for a socket error number: "Unknown socket error" for any number
// not in the table. The texts come from the string table.
const char* SocketErrorText(int error);

// The text for an error of any call here: SocketErrorText's, except for a
// host name too long for the SOCKS 5 request (10063), the TLS layer's
// errors and kNetSecurityUnknown, which have texts of their own.
const char* NetErrorText(int error);
// The same, for NetConnect's errors.
const char* NetConnectErrorText(int error);
