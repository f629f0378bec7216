// send_job.h: one message to send, and the send thread that sends it.
//
// Everything the program sends goes through one SMTP session that runs on a
// thread of its own: a message written in the compose window and the
// "User unknown" report. A caller fills a SendJob, hands it to the send
// thread, and either waits for it behind the modal send progress dialog
// (SendAndWait) or lets it run detached, when the thread owns and frees the
// job. The session itself is in smtp_session.h.
#pragma once
#include "app/engine/mail_records.h"
#include "common/status_code.h"

#include <windows.h>

#include <cstdint>

struct MimeMessage;
struct NetConnection;

enum : uint32_t {
    SendModeComposed = 101,  // header fields from the job, body from message
    SendModeRaw = 102,       // replyTo holds the whole message text
};

// Capacity of SendJob::errorText, the terminator included.
constexpr uint32_t kSendErrorCapacity = 1025;

// One message to send. A caller builds it zero-filled (NewSendJob); every
// text but `message` is a heap copy the job owns (ReleaseSendJob frees them).
struct SendJob {
    char* heloName;     // name given with EHLO/HELO; null: the local host name
    char* server;       // SMTP server host name or dotted address
    char* login;        // present (even empty): EHLO and authentication
    char* password;
    uint16_t port;
    uint32_t timeout;   // seconds, for every reply (0: 30)
    char* proxyServer;  // null: ProxySocksServer and ProxySocksParam when the send starts
    uint32_t proxyParam;
    char* fromAddress;  // envelope sender and the From header's address
    char* to;           // recipients as typed: commas, semicolons or blanks
    uint32_t mode;      // SendModeComposed or SendModeRaw
    char* replyTo;      // composed: the Reply-To address; raw: the message
    char* fromName;     // display name of the From header
    char* cc;
    char* bcc;          // never written into the header
    char* subject;
    MimeMessage* message;  // composed mode's body; not owned
    // Encryption: SECURITY_NONE, SECURITY_START_TLS or SECURITY_TLS (the
    // account's SendSecurity), the thumbprint of the one server certificate
    // the account trusts (SendTrustedCert; null: none), and the name of the
    // account into which a certificate the user trusts on being asked is
    // stored (null: it is trusted for this send alone).
    uint32_t security;
    char* trustedCert;
    char* accountName;
    uint32_t result;       // the session's return value (see SendAndWait)
    char errorText[kSendErrorCapacity];  // what went wrong, in words
    // Private to send_job.cpp: 0 while the caller alone holds the job; set
    // when SendAndWait hands a running send over to its thread, so that the
    // job is freed by whichever of the two lets go of it last.
    volatile LONG holders;
};

struct SendThreadState;

// One running send.
struct SendThreadControl {
    SendJob* job;
    HANDLE startedEvent;  // manual reset; set by the thread as its first act
    HANDLE thread;
    HWND ownerWindow;     // the window the progress dialog is shown over; null when detached
    // The session's connection while there is one, published under the
    // control block's lock, so that Cancel can abort it from another thread.
    NetConnection* connection;
    uint32_t detached;    // a detached send frees its control block and job itself
    SendThreadState* state;  // private to send_job.cpp: the lock and what it guards
};

// A new zero-filled job; null without memory.
SendJob* NewSendJob();
// Frees the job's texts and the job. Null is ignored.
void ReleaseSendJob(SendJob* job);
// Replaces *field with a heap copy of text (null or empty text: null).
// ST_NO_MEMORY leaves the field as it was.
StatusCode SetJobText(char** field, const char* text);

// The job's server, port, timeout, security (with the trusted certificate
// and the account's name) and credentials from the account's sending
// settings: SendSecured 0 no login; 2 the incoming server's login and
// password; any other value SendLogin and SendPswd. A password the account
// does not store ("Ask Once", "Ask Each Time") is asked for with the check's
// password prompt when mayAsk is set (it is system-modal: owner is not used);
// "Ask Once" answers are kept in the account for the program's run, as the
// check keeps them. Without mayAsk such an account fails with ST_NOT_READY.
// ST_CANCELLED when the user cancels the prompt (ST_NOT_READY when nothing
// was entered); ST_NO_MEMORY.
StatusCode FillSendAccount(SendJob* job, Account* account, HWND owner, bool mayAsk);

// Starts the send thread, which dials (when dial-up is set to dial
// automatically), reads the proxy settings into the job, runs the session,
// stores its return value in job->result and hangs up as configured.
// A server certificate that fails its check fails a detached send. A send
// that the user waits for asks instead: the certificate prompt runs on the
// thread of the send progress dialog (the thread waiting in SendAndWait,
// the user-interface thread), modal over that dialog, and "Trust this
// certificate" stores the thumbprint into the job's account
// (SendTrustedCert) there, before the session goes on.
// Detached: the thread frees the job and its control block, and *control is
// not used. Otherwise *control receives the block at once, and the caller
// ends it with EndSendThread (as SendAndWait does). ST_BAD_ARGUMENT without
// job, or without control when not detached; ST_NO_MEMORY (a detached job is
// freed); ST_SERVER_ERROR when the thread could not start (its reason in the
// job's errorText when not detached).
StatusCode StartSendThread(HWND owner, SendJob* job, bool detached, SendThreadControl** control);

// Cancels a send started not detached: its connection is aborted, now or as
// soon as it exists, so that the session ends with a socket error.
void CancelSend(SendThreadControl* control);

// Waits for a send started not detached to end and frees its control block
// (not the job).
void EndSendThread(SendThreadControl* control);

// Sends the job on a send thread behind the modal send progress dialog over
// owner, its first line the server's name; Cancel aborts the session, and
// the dialog shows "Please wait..." until the thread has ended. Returns 0 when
// the message was sent, ST_SERVER_ERROR otherwise (the reason in the job's
// errorText); a failure to start the thread is returned as it is. The caller
// keeps and frees the job with ReleaseSendJob, also after a send that the
// program's shutdown left running: SendAndWait then stops waiting (returning
// ST_SERVER_ERROR) and hands the job over to the thread, which frees it when
// both have let go of it. The job's MIME message must then stay until the
// program ends (the compose window keeps it while it is open).
StatusCode SendAndWait(HWND owner, SendJob* job);

// How SendAndWait learns that the program is shutting down (the shell sets
// it; null: never).
void SetSendShutdownQuery(bool (*shuttingDown)());
