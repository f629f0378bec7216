// pop3_session.h: checking one account against its POP3 server (RFC 1939,
// with APOP, UIDL and TOP; over TLS from the start or after STLS, RFC 2595),
// or fetching one message of it.
//
// Sessions run on the check thread, one at a time, between SessionRunBegin and
// SessionRunEnd. SessionAbort is the one call made from another thread.
#pragma once
#include "app/engine/mail_records.h"
#include "common/status_code.h"

#include <cstdint>

enum : uint32_t {
    REQ_RETRIEVE_WHOLE = 0x40000,
    REQ_RETRIEVE_TOP = 0x80000,
    REQ_NO_SAVE = 0x100000,
};

// Filter action bits as the session acts on them.
enum : uint32_t {
    FILTER_DELETE = 0x01,
    FILTER_RETRIEVE = 0x02,
    FILTER_RETRIEVE_TOP = 0x04,
    FILTER_SHOW = 0x08,
    FILTER_SAVE = 0x10,
    FILTER_RETURN = 0x20,
    FILTER_NO_NOTIFY = 0x40,
};

struct CheckRequest {
    uint32_t Flags;          // 0: check; else a single retrieval
    Account* Account;
    const char* TargetUidl;  // retrieval: the wanted entry's id (first 128 characters count)
    uint32_t Lines;          // retrieval with REQ_RETRIEVE_TOP: body lines to fetch
    char* Buffer;            // retrieval: receives the whole reply (growable, owned by the requester)
    uint32_t BufferSize;
    // Check: the mailbox the session reconciles with the server; null for the
    // account's own. The check engine passes a copy it owns, so that the
    // windows keep the account's mailbox to themselves meanwhile.
    Mailbox** WorkMailbox;
    // Set when the user asked for this check or retrieval (a command, not a
    // timer): a server certificate that fails its check is then put to the
    // user (SessionSeams::confirmCertificate); otherwise the check fails.
    uint8_t UserAsked;
};

using SessionProgressFn = void (*)(const char* text, intptr_t context);

void SessionRunBegin();
void SessionRunEnd();

// Checks the request's account (changing its mailbox) or retrieves one message
// into the request's buffer. The outcome text is left in the session status.
StatusCode Pop3Session(CheckRequest* request, SessionProgressFn progress);

// From another thread: ST_CANCELLED ends the run, ST_SKIPPED the running
// session; any other code is ignored.
void SessionAbort(StatusCode code);

// Copies the status text ("No errors" for success) into dst; returns the status.
StatusCode SessionStatusText(char* dst, uint32_t size);
