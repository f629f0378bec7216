// tls_layer.h: TLS as a layer of a connection (net_connection.h), through
// SSPI with the SChannel package. The connection passes its data through the
// layer once NetStartTls has put one on it; protocols use the layer only
// through the connection's calls.
#pragma once
#include "app/engine/tls_certificate.h"

#include <cstdint>

struct NetConnection;
struct TlsLayer;

// The plain socket under the layer (net_connection.cpp): send all bytes;
// wait up to timeoutSeconds and receive once, at most room bytes. Socket
// error numbers as NetSend and NetReceiveOnce give them.
int NetSocketSend(NetConnection* connection, const void* data, uint32_t length);
int NetSocketReceive(NetConnection* connection, char* into, uint32_t room, uint32_t* received,
                     uint32_t timeoutSeconds);

// Whether the system can make TLS 1.2 connections (tls_system.h).
bool TlsLayerAvailable();

// The handshake as a client of serverName over the connection's socket,
// then the check of the server's certificate into *certificate. On success
// *layer is the new layer (which holds any data of the server that came
// with the handshake's last message) and 0 is returned; otherwise *layer is
// null and the error is kNetTlsUnavailable, kNetTlsHandshakeFailed, 10055 or
// the socket's error.
int TlsLayerStart(NetConnection* connection, const char* serverName, const char* trustedThumbprint,
                  uint32_t timeoutSeconds, TlsCertificate* certificate, TlsLayer** layer);

// Encrypts and sends all bytes, in records of at most the largest size the
// session allows.
int TlsLayerSend(NetConnection* connection, TlsLayer* layer, const void* data, uint32_t length);

// Gives at least one byte of the server's data, at most room, receiving and
// decrypting records as needed: everything already decrypted or decryptable
// from what was received goes out before the socket is waited for again.
// The server's closing alert gives 10054, as a closed socket does.
int TlsLayerReceive(NetConnection* connection, TlsLayer* layer, char* into, uint32_t room, uint32_t* received,
                    uint32_t timeoutSeconds);

// Ends the layer: sends the closing alert when sendAlert is set and the
// session is still whole, then frees everything. Null is ignored.
void TlsLayerClose(NetConnection* connection, TlsLayer* layer, bool sendAlert);
