// tls_layer.cpp: the TLS client over a connection's socket, with SChannel.
//
// Everything the server sends arrives in one buffer of the layer. The
// handshake feeds it to InitializeSecurityContext until the session stands;
// what follows its last message (a POP3 greeting often comes in the same
// read) stays there as the first records. Records are decrypted in place
// (DecryptMessage leaves the plain data inside the record it came in), one
// after the other from the front of what was received; the plain data of a
// record is handed to the caller from where it lies, and only the few bytes
// of an incomplete record are moved to the buffer's start before the next
// receive. A record that arrives in pieces waits for the rest
// (SEC_E_INCOMPLETE_MESSAGE); several in one read are decrypted in turn.
//
// The layer never blocks anywhere but in the socket's own receive, so an
// abort from another thread (NetAbort) ends a handshake or a receive the
// same way it ends one without TLS.
#include "app/engine/tls_layer.h"

#include "app/engine/net_connection.h"
#include "app/engine/server_certificate.h"
#include "app/engine/tls_system.h"
#include "common/event_trace.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

struct TlsLayer {
    const TlsSystem* system;
    CtxtHandle context;
    bool hasContext;
    std::string serverName;
    SecPkgContext_StreamSizes sizes;
    // What the server sent: bytes [0, used) of data; the records not yet
    // decrypted begin at pending.
    char* data;
    uint32_t capacity;
    uint32_t used;
    uint32_t pending;
    // Decrypted data not yet handed out: plainLength bytes at plain (inside
    // data, where the record was decrypted).
    char* plain;
    uint32_t plainLength;
    // The server sent its closing alert, or the session broke: nothing more
    // is read, and no alert is sent back.
    bool ended;
    bool broken;
    // The records to send: header, data and trailer of one record.
    char* out;
    uint32_t outCapacity;
};

namespace {

// Room for several records at once; a record is at most 16 KB of data and
// a few hundred bytes of header and trailer. The handshake's messages (a
// chain of certificates) may need more: the buffer grows up to the limit.
constexpr uint32_t kInitialCapacity = 64 * 1024;
constexpr uint32_t kLargestCapacity = 1024 * 1024;

constexpr ULONG kContextRequest = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                                  ISC_REQ_EXTENDED_ERROR | ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                                  ISC_REQ_MANUAL_CRED_VALIDATION;

bool Failed(SECURITY_STATUS status) { return status < 0; }

// Sends a token that SSPI allocated, and frees it.
int SendToken(NetConnection* connection, const TlsSystem* system, SecBuffer* token)
{
    int error = 0;
    if (token->pvBuffer != nullptr && token->cbBuffer > 0)
        error = NetSocketSend(connection, token->pvBuffer, token->cbBuffer);
    if (token->pvBuffer != nullptr)
        system->sspi->FreeContextBuffer(token->pvBuffer);
    token->pvBuffer = nullptr;
    token->cbBuffer = 0;
    return error;
}

// Makes room at the end of the received data: once less than a whole
// record fits there, by moving what is not yet decrypted (at most one
// incomplete record's bytes) to the start, when nothing decrypted waits;
// then by growing the buffer. 10055 when it cannot grow.
constexpr uint32_t kRecordRoom = 16 * 1024 + 2048;

int MakeRoom(TlsLayer* layer)
{
    bool tight = layer->capacity - layer->used < kRecordRoom || layer->pending == layer->used;
    if (tight && layer->plainLength == 0 && layer->pending > 0) {
        memmove(layer->data, layer->data + layer->pending, layer->used - layer->pending);
        layer->used -= layer->pending;
        layer->pending = 0;
    }
    if (layer->used < layer->capacity)
        return 0;
    if (layer->capacity >= kLargestCapacity)
        return 10055;
    uint32_t grown = layer->capacity * 2;
    char* larger = static_cast<char*>(realloc(layer->data, grown));
    if (larger == nullptr)
        return 10055;
    layer->data = larger;
    layer->capacity = grown;
    return 0;
}

// Receives once more behind what the layer holds.
int ReceiveMore(NetConnection* connection, TlsLayer* layer, uint32_t timeoutSeconds)
{
    int error = MakeRoom(layer);
    if (error != 0)
        return error;
    uint32_t got = 0;
    error = NetSocketReceive(connection, layer->data + layer->used, layer->capacity - layer->used, &got,
                             timeoutSeconds);
    if (error != 0)
        return error;
    layer->used += got;
    return 0;
}

// Whether received data can be the start of a TLS record: a content type
// (20 to 23) and a major version of 3. A server that speaks its protocol in
// the clear on the port (POP3 over TLS chosen for port 110) is told apart at
// once, instead of after waiting for the rest of a record that never comes.
bool StartsLikeARecord(const char* data, uint32_t length)
{
    if (length >= 1 && (uint8_t(data[0]) < 20 || uint8_t(data[0]) > 23))
        return false;
    return length < 2 || uint8_t(data[1]) == 3;
}

// Runs InitializeSecurityContext over the received data until the session
// stands: for the handshake, after its first message went out, and again
// when the server starts a new one (SEC_I_RENEGOTIATE; under TLS 1.3 its
// messages after the handshake, such as session tickets). The data after
// the last handshake message stays as the first records.
//
// The handshake receives first (its first message went out, and nothing has
// come back yet); a new one the server starts goes on from what came with
// its request, which may be nothing (SChannel then says whether it needs
// more).
int Negotiate(NetConnection* connection, TlsLayer* layer, bool receiveFirst, uint32_t timeoutSeconds)
{
    const TlsSystem* system = layer->system;
    bool needMore = receiveFirst;
    bool askedForCredentials = false;
    for (;;) {
        if (needMore) {
            int error = ReceiveMore(connection, layer, timeoutSeconds);
            if (error != 0)
                return error;
        }
        if (layer->pending < layer->used &&
            !StartsLikeARecord(layer->data + layer->pending, layer->used - layer->pending)) {
            TraceEvent("tls handshake: the server does not speak TLS");
            return kNetTlsHandshakeFailed;
        }
        SecBuffer input[2] = {
            {layer->used - layer->pending, SECBUFFER_TOKEN, layer->data + layer->pending},
            {0, SECBUFFER_EMPTY, nullptr},
        };
        SecBufferDesc inputDesc = {SECBUFFER_VERSION, 2, input};
        SecBuffer output[1] = {{0, SECBUFFER_TOKEN, nullptr}};
        SecBufferDesc outputDesc = {SECBUFFER_VERSION, 1, output};
        ULONG attributes = 0;
        SECURITY_STATUS status = system->sspi->InitializeSecurityContextA(
            const_cast<CredHandle*>(&system->credentials), &layer->context, &layer->serverName[0],
            kContextRequest, 0, 0, &inputDesc, 0, nullptr, &outputDesc, &attributes, nullptr);
        if (status == SEC_E_INCOMPLETE_MESSAGE) {
            needMore = true;
            continue;
        }
        // What the server must hear: the next message, or an alert.
        int sent = SendToken(connection, system, &output[0]);
        if (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED) {
            if (sent != 0)
                return sent;
            if (input[1].BufferType == SECBUFFER_EXTRA && input[1].cbBuffer > 0)
                layer->pending = layer->used - input[1].cbBuffer;
            else
                layer->pending = layer->used;
            if (status == SEC_E_OK) {
                if (layer->pending < layer->used)
                    TraceEvent("tls handshake done with %lu bytes of the server's data behind it",
                               static_cast<unsigned long>(layer->used - layer->pending));
                return 0;
            }
            needMore = layer->pending == layer->used;
            continue;
        }
        if (status == SEC_I_INCOMPLETE_CREDENTIALS && !askedForCredentials) {
            // The server asks for a client certificate; there is none, and
            // the same data is given again so that the handshake goes on
            // without one.
            askedForCredentials = true;
            needMore = false;
            continue;
        }
        TraceEvent("tls handshake failed: 0x%08lx", static_cast<unsigned long>(status));
        return NetAborted(connection) ? 10053 : kNetTlsHandshakeFailed;
    }
}

int Handshake(NetConnection* connection, TlsLayer* layer, uint32_t timeoutSeconds)
{
    const TlsSystem* system = layer->system;
    SecBuffer output[1] = {{0, SECBUFFER_TOKEN, nullptr}};
    SecBufferDesc outputDesc = {SECBUFFER_VERSION, 1, output};
    ULONG attributes = 0;
    SECURITY_STATUS status = system->sspi->InitializeSecurityContextA(
        const_cast<CredHandle*>(&system->credentials), nullptr, &layer->serverName[0], kContextRequest, 0, 0,
        nullptr, 0, &layer->context, &outputDesc, &attributes, nullptr);
    if (status != SEC_I_CONTINUE_NEEDED) {
        if (output[0].pvBuffer != nullptr)
            system->sspi->FreeContextBuffer(output[0].pvBuffer);
        TraceEvent("tls handshake not started: 0x%08lx", static_cast<unsigned long>(status));
        if (!Failed(status))
            layer->hasContext = true;
        return kNetTlsHandshakeFailed;
    }
    layer->hasContext = true;
    int error = SendToken(connection, system, &output[0]);
    if (error == 0)
        error = Negotiate(connection, layer, true, timeoutSeconds);
    if (error != 0)
        return error;
    status = system->sspi->QueryContextAttributesA(&layer->context, SECPKG_ATTR_STREAM_SIZES, &layer->sizes);
    if (status != SEC_E_OK || layer->sizes.cbMaximumMessage == 0) {
        TraceEvent("tls stream sizes not known: 0x%08lx", static_cast<unsigned long>(status));
        return kNetTlsHandshakeFailed;
    }
    SecPkgContext_ConnectionInfo info = {};
    if (system->sspi->QueryContextAttributesA(&layer->context, SECPKG_ATTR_CONNECTION_INFO, &info) == SEC_E_OK)
        TraceEvent("tls session: protocol 0x%lx, cipher 0x%lx", static_cast<unsigned long>(info.dwProtocol),
                   static_cast<unsigned long>(info.aiCipher));
    return 0;
}

void Free(TlsLayer* layer)
{
    if (layer->hasContext)
        layer->system->sspi->DeleteSecurityContext(&layer->context);
    free(layer->data);
    free(layer->out);
    delete layer;
}

// Decrypts the next record of what was received. 0 with the record's data
// waiting (it may be empty); 1 when the next record is not whole yet; an
// error otherwise.
int DecryptNext(NetConnection* connection, TlsLayer* layer, uint32_t timeoutSeconds)
{
    const TlsSystem* system = layer->system;
    SecBuffer buffers[4] = {
        {layer->used - layer->pending, SECBUFFER_DATA, layer->data + layer->pending},
        {0, SECBUFFER_EMPTY, nullptr},
        {0, SECBUFFER_EMPTY, nullptr},
        {0, SECBUFFER_EMPTY, nullptr},
    };
    SecBufferDesc desc = {SECBUFFER_VERSION, 4, buffers};
    SECURITY_STATUS status = system->sspi->DecryptMessage(&layer->context, &desc, 0, nullptr);
    if (status == SEC_E_INCOMPLETE_MESSAGE)
        return 1;
    if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE && status != SEC_I_CONTEXT_EXPIRED) {
        TraceEvent("tls record not decrypted: 0x%08lx", static_cast<unsigned long>(status));
        layer->broken = true;
        return kNetTlsFailed;
    }
    SecBuffer* plain = nullptr;
    SecBuffer* extra = nullptr;
    for (SecBuffer& buffer : buffers) {
        if (buffer.BufferType == SECBUFFER_DATA && plain == nullptr)
            plain = &buffer;
        else if (buffer.BufferType == SECBUFFER_EXTRA && extra == nullptr)
            extra = &buffer;
    }
    layer->plain = plain != nullptr ? static_cast<char*>(plain->pvBuffer) : nullptr;
    layer->plainLength = plain != nullptr && plain->pvBuffer != nullptr ? plain->cbBuffer : 0;
    layer->pending = extra != nullptr && extra->cbBuffer > 0 ? layer->used - extra->cbBuffer : layer->used;
    if (status == SEC_I_CONTEXT_EXPIRED) {
        layer->ended = true;
        return 0;
    }
    if (status == SEC_I_RENEGOTIATE) {
        // The server's handshake messages follow in what was received; they
        // are handed to the negotiation, which receives more when needed.
        // Nothing decrypted may wait meanwhile (the buffer may move).
        if (layer->plainLength > 0) {
            TraceEvent("tls renegotiation with data waiting");
            layer->broken = true;
            return kNetTlsFailed;
        }
        int error = Negotiate(connection, layer, false, timeoutSeconds);
        if (error != 0) {
            layer->broken = true;
            return error == kNetTlsHandshakeFailed ? kNetTlsFailed : error;
        }
    }
    return 0;
}

} // namespace

bool TlsLayerAvailable()
{
    return TlsSystemGet() != nullptr;
}

int TlsLayerStart(NetConnection* connection, const char* serverName, const char* trustedThumbprint,
                  uint32_t timeoutSeconds, TlsCertificate* certificate, TlsLayer** layer)
{
    *layer = nullptr;
    *certificate = TlsCertificate();
    certificate->verdict = TLS_CERT_NOT_TRUSTED;
    const TlsSystem* system = TlsSystemGet();
    if (system == nullptr)
        return kNetTlsUnavailable;
    TlsLayer* made = new (std::nothrow) TlsLayer();
    if (made == nullptr)
        return 10055;
    made->system = system;
    made->data = static_cast<char*>(malloc(kInitialCapacity));
    if (made->data == nullptr) {
        Free(made);
        return 10055;
    }
    made->capacity = kInitialCapacity;
    int error = 0;
    try {
        made->serverName = serverName != nullptr ? serverName : "";
    } catch (const std::bad_alloc&) {
        error = 10055;
    }
    if (error == 0)
        error = Handshake(connection, made, timeoutSeconds);
    if (error == 0) {
        PCCERT_CONTEXT remote = nullptr;
        SECURITY_STATUS status =
            system->sspi->QueryContextAttributesA(&made->context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &remote);
        if (status != SEC_E_OK || remote == nullptr) {
            TraceEvent("tls server certificate not given: 0x%08lx", static_cast<unsigned long>(status));
            error = kNetTlsHandshakeFailed;
        } else {
            CheckServerCertificate(system, remote, serverName, trustedThumbprint, certificate);
            system->freeCertificateContext(remote);
        }
    }
    if (error != 0) {
        Free(made);
        return error;
    }
    *layer = made;
    return 0;
}

int TlsLayerSend(NetConnection* connection, TlsLayer* layer, const void* data, uint32_t length)
{
    if (layer->broken || layer->ended)
        return kNetTlsFailed;
    const SecPkgContext_StreamSizes& sizes = layer->sizes;
    uint32_t recordSize = sizes.cbHeader + sizes.cbMaximumMessage + sizes.cbTrailer;
    if (layer->outCapacity < recordSize) {
        char* out = static_cast<char*>(realloc(layer->out, recordSize));
        if (out == nullptr)
            return 10055;
        layer->out = out;
        layer->outCapacity = recordSize;
    }
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
        uint32_t chunk = length < sizes.cbMaximumMessage ? length : sizes.cbMaximumMessage;
        memcpy(layer->out + sizes.cbHeader, bytes, chunk);
        SecBuffer buffers[4] = {
            {sizes.cbHeader, SECBUFFER_STREAM_HEADER, layer->out},
            {chunk, SECBUFFER_DATA, layer->out + sizes.cbHeader},
            {sizes.cbTrailer, SECBUFFER_STREAM_TRAILER, layer->out + sizes.cbHeader + chunk},
            {0, SECBUFFER_EMPTY, nullptr},
        };
        SecBufferDesc desc = {SECBUFFER_VERSION, 4, buffers};
        SECURITY_STATUS status = layer->system->sspi->EncryptMessage(&layer->context, 0, &desc, 0);
        if (status != SEC_E_OK) {
            TraceEvent("tls record not encrypted: 0x%08lx", static_cast<unsigned long>(status));
            layer->broken = true;
            return kNetTlsFailed;
        }
        int error = NetSocketSend(connection, layer->out,
                                  buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer);
        if (error != 0)
            return error;
        bytes += chunk;
        length -= chunk;
    }
    return 0;
}

int TlsLayerReceive(NetConnection* connection, TlsLayer* layer, char* into, uint32_t room, uint32_t* received,
                    uint32_t timeoutSeconds)
{
    *received = 0;
    if (layer->broken)
        return kNetTlsFailed;
    uint32_t given = 0;
    for (;;) {
        if (layer->plainLength > 0) {
            uint32_t take = layer->plainLength < room - given ? layer->plainLength : room - given;
            memcpy(into + given, layer->plain, take);
            given += take;
            layer->plain += take;
            layer->plainLength -= take;
            if (given == room)
                break;
        }
        if (layer->ended)
            break;
        int outcome = layer->pending < layer->used ? DecryptNext(connection, layer, timeoutSeconds) : 1;
        if (outcome == 0)
            continue;
        if (outcome != 1) {
            // A failure after data was given comes with the next call.
            if (given > 0)
                break;
            return outcome;
        }
        // The next record is not whole: what there is goes out first.
        if (given > 0)
            break;
        int error = ReceiveMore(connection, layer, timeoutSeconds);
        if (error != 0)
            return error;
    }
    *received = given;
    if (given == 0 && layer->ended)
        return 10054;
    return 0;
}

void TlsLayerClose(NetConnection* connection, TlsLayer* layer, bool sendAlert)
{
    if (layer == nullptr)
        return;
    if (sendAlert && layer->hasContext && !layer->broken && !layer->ended) {
        // The closing alert (close_notify): SChannel makes it once told that
        // the session shuts down.
        const TlsSystem* system = layer->system;
        DWORD type = SCHANNEL_SHUTDOWN;
        SecBuffer control = {sizeof type, SECBUFFER_TOKEN, &type};
        SecBufferDesc controlDesc = {SECBUFFER_VERSION, 1, &control};
        if (system->sspi->ApplyControlToken(&layer->context, &controlDesc) == SEC_E_OK) {
            SecBuffer output[1] = {{0, SECBUFFER_TOKEN, nullptr}};
            SecBufferDesc outputDesc = {SECBUFFER_VERSION, 1, output};
            ULONG attributes = 0;
            SECURITY_STATUS status = system->sspi->InitializeSecurityContextA(
                const_cast<CredHandle*>(&system->credentials), &layer->context, nullptr, kContextRequest, 0, 0,
                nullptr, 0, nullptr, &outputDesc, &attributes, nullptr);
            if (!Failed(status))
                SendToken(connection, system, &output[0]);
            else if (output[0].pvBuffer != nullptr)
                system->sspi->FreeContextBuffer(output[0].pvBuffer);
        }
    }
    Free(layer);
}
