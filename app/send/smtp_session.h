// smtp_session.h: one SMTP session (RFC 5321) that sends one job: EHLO and
// authentication (AUTH CRAM-MD5 of RFC 2195, LOGIN and PLAIN of RFC 4954)
// when the job has a login, HELO otherwise; the envelope; the message, either
// composed from the job's header fields and MIME message or raw.
//
// With the job's security set the connection is encrypted first: TLS right
// after connecting (SMTP over TLS), or STARTTLS (RFC 3207) after EHLO when
// the server lists it, then EHLO again. The server's certificate must pass
// its check, or the user must trust it on being asked, before AUTH or
// anything of the message goes out. A server that does not offer or
// refuses STARTTLS ends the session: never a fall-back to the clear.
//
// It runs on the send thread (send_job.h) over a connection of the program's
// socket layer, SOCKS proxies included, and reads replies with the shared
// reply reader. Another thread cancels it with NetAbort on the connection.
#pragma once
#include "app/engine/net_connection.h"
#include "app/engine/reply_reader.h"
#include "app/send/send_job.h"
#include "app/send/smtp_text.h"

#include <cstdint>

// A server reply may hold at most this many bytes; a longer one ends the
// session with "The server's reply is too long.".
constexpr uint32_t kSmtpReplyLimit = 64 * 1024;

// The session's side of the connection: the reader, the last reply, and the
// DATA section's writer while the message is being sent.
struct SmtpChannel {
    ReplyReader reader;
    char* reply;        // the last reply, terminated (growable; owned)
    uint32_t capacity;
    DataWriter* data;   // set between DATA and the end of the message
};

// Sends text, then address (between "<" and ">" when angle is set), then CR
// LF, as one piece; nothing when both are null. During the DATA section the
// line goes through its writer, dot-stuffed. Returns a socket error (0: sent).
int SendLine(SmtpChannel* channel, const char* text, const char* address, bool angle);

// Reads one reply (its continuation lines included) into channel->reply.
// Returns a socket error; kReplyTooLong beyond kSmtpReplyLimit bytes.
int ReadSmtpReply(SmtpChannel* channel);

// SendLine, then ReadSmtpReply when the line went out.
int SendCommand(SmtpChannel* channel, const char* text, const char* address, bool angle);

// RCPT TO for every address of the list (see NextRecipient); refusals do not
// stop the walk. Returns the first socket error, else 0; the last reply stays
// in the channel (the MAIL reply when the list holds no address).
int SendRecipients(SmtpChannel* channel, const char* list);

// Asked on the session's thread about a server certificate that failed its
// check (its verdict and facts in *certificate), where a user is there to
// answer, with the progress callback's context: ST_OK when the user trusts
// it, and the session goes on; anything else fails the send with the
// verdict's text.
using SmtpTrustQuestion = StatusCode (*)(const TlsCertificate* certificate, intptr_t context);

// Sends the job over connection, which the caller created (and may have
// published for NetAbort) and releases afterwards. progress (may be null)
// gets the texts of the steps with context; ask (null: nobody is asked) the
// certificates that fail their check. Returns 0 when the message was sent;
// a socket error number when the connection failed (errorText then holds
// its text); -1 when the server refused a step, its certificate failed, or
// the job could not be sent as it is (errorText then holds the server's
// words or the reason).
int RunSmtpSession(const SendJob* job, NetConnection* connection, char* errorText, uint32_t errorCapacity,
                   NetProgressFn progress, intptr_t context, SmtpTrustQuestion ask = nullptr);
