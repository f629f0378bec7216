// smtp_session.cpp: the SMTP session, step by step as RFC 5321 orders them:
// greeting, EHLO with authentication or HELO, MAIL, RCPT, DATA, the message,
// the final ".", QUIT; TLS (RFC 3207) first when the job asks for it.
//
// Every command goes out as one piece and every reply is read whole (its
// continuation lines included) before the next command. The message itself
// goes through the DATA writer, which dot-stuffs it and hands the connection
// large pieces, so a long body costs no round trips and no copies beyond one
// pass through the writer's buffer.
// Winsock's header must come before the one windows.h (through send_job.h).
#include <winsock2.h>

#include "app/send/smtp_session.h"

#include "app/engine/mail_records.h"
#include "app/mime/mime_composer.h"
#include "app/resources/resource_ids.h"
#include "common/fixed_text.h"
#include "common/md5.h"
#include "common/mime_codecs.h"
#include "common/resource_text.h"
#include "common/text_search.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The DATA writer hands the connection pieces of this size.
constexpr uint32_t kDataPiece = 64 * 1024;
// The CRAM-MD5 response (login, a blank and 32 hexadecimal digits) is built
// in an area of this size, its terminator included.
constexpr size_t kCramArea = 512;
// The longest name given with EHLO or HELO.
constexpr size_t kHostNameLimit = 64;
// Seconds for each reply when the job names none.
constexpr uint32_t kDefaultTimeout = 30;

struct Session {
    const SendJob* job;
    SmtpChannel channel;
    char* errorText;
    uint32_t errorCapacity;
    NetProgressFn progress;
    intptr_t context;
    SmtpTrustQuestion ask;
};

void Report(const Session& s, unsigned textId)
{
    if (s.progress == nullptr)
        return;
    char text[128];
    if (LoadResourceText(textId, text, sizeof text) > 0)
        s.progress(text, s.context);
}

// A socket error ends the session with its text.
int SocketFailure(Session& s, int error)
{
    CopyText(s.errorText, s.errorCapacity, ReplyErrorText(error));
    return error;
}

// A refused step: the server's words when the last reply has them, else the
// step's own text.
int Refusal(Session& s, unsigned textId = IDS_SMTP_UNKNOWN_RESPONSE)
{
    if (!RefusalWords(s.channel.reply, s.errorText, s.errorCapacity))
        LoadResourceText(textId, s.errorText, int(s.errorCapacity));
    return -1;
}

// A step that fails before or without a reply of its own: its text alone.
int Failure(Session& s, unsigned textId)
{
    LoadResourceText(textId, s.errorText, int(s.errorCapacity));
    return -1;
}

// Sends a command and checks its reply: 0 to go on, else the session's end.
int Step(Session& s, const char* text, const char* address = nullptr, bool angle = false)
{
    int error = SendCommand(&s.channel, text, address, angle);
    if (error != 0)
        return SocketFailure(s, error);
    return IsPositiveReply(0, s.channel.reply) ? 0 : Refusal(s);
}

// Base64 as one line (the encoder breaks its lines after 76 characters).
char* Base64Line(const void* data, size_t length)
{
    char* text = Base64Encode(data, ptrdiff_t(length));
    if (text == nullptr)
        return nullptr;
    char* put = text;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p != '\r' && *p != '\n')
            *put++ = *p;
    }
    *put = '\0';
    return text;
}

// Sends data as one base64 line and checks the reply.
int Base64Step(Session& s, const void* data, size_t length)
{
    char* line = Base64Line(data, length);
    if (line == nullptr)
        return Failure(s, IDS_STATUS_UNKNOWN_ERROR);
    int result = Step(s, line);
    free(line);
    return result;
}

const char* OrEmpty(const char* text) { return text != nullptr ? text : ""; }

int AuthenticateCramMd5(Session& s)
{
    const SendJob* job = s.job;
    const char* login = OrEmpty(job->login);
    const char* password = OrEmpty(job->password);
    if (strlen(login) + 1 + 32 >= kCramArea)
        return Failure(s, IDS_STATUS_LOGIN_TOO_LONG);
    int result = Step(s, "AUTH CRAM-MD5");
    if (result != 0)
        return result;
    unsigned char* challenge = nullptr;
    const char* encoded = s.channel.reply + 4;
    long length = Base64Decode(encoded, ptrdiff_t(strlen(encoded)), &challenge);
    if (length < 0)
        return Failure(s, IDS_STATUS_NO_MEMORY);
    uint8_t digest[16];
    HmacMd5(password, strlen(password), challenge, size_t(length), digest);
    free(challenge);
    char response[kCramArea];
    char hex[33];
    Md5ToHex(digest, hex);
    snprintf(response, sizeof response, "%s %s", login, hex);
    result = Base64Step(s, response, strlen(response));
    SecureZeroMemory(response, sizeof response);
    return result;
}

int AuthenticateLogin(Session& s)
{
    // The prompts' wording is the server's own (RFC 4954 tells clients not
    // to rely on it): the first is answered with the login, the second with
    // the password.
    int result = Step(s, "AUTH LOGIN");
    if (result == 0)
        result = Base64Step(s, OrEmpty(s.job->login), strlen(OrEmpty(s.job->login)));
    if (result == 0)
        result = Base64Step(s, OrEmpty(s.job->password), strlen(OrEmpty(s.job->password)));
    return result;
}

int AuthenticatePlain(Session& s)
{
    int result = Step(s, "AUTH PLAIN");
    if (result != 0)
        return result;
    const char* login = OrEmpty(s.job->login);
    const char* password = OrEmpty(s.job->password);
    size_t loginLength = strlen(login), passwordLength = strlen(password);
    size_t length = 1 + loginLength + 1 + passwordLength;
    char* message = static_cast<char*>(malloc(length));
    if (message == nullptr)
        return Failure(s, IDS_STATUS_NO_MEMORY);
    message[0] = '\0';
    memcpy(message + 1, login, loginLength);
    message[1 + loginLength] = '\0';
    memcpy(message + 2 + loginLength, password, passwordLength);
    result = Base64Step(s, message, length);
    SecureZeroMemory(message, length);
    free(message);
    return result;
}

// Reads the server's greeting: 0 when it welcomes the client.
int ReadGreeting(Session& s)
{
    int error = ReadSmtpReply(&s.channel);
    if (error != 0)
        return SocketFailure(s, error);
    return IsPositiveReply(0, s.channel.reply) ? 0 : Refusal(s);
}

// Starts TLS on the session's connection and lets the session go on only
// when the server's certificate passes, or when the user, asked where a user
// is there, trusts it.
int StartTls(Session& s)
{
    Report(s, IDS_TLS_STARTING);
    TlsCertificate certificate;
    int error = NetStartTls(s.channel.reader.connection, OrEmpty(s.job->server), s.job->trustedCert,
                            s.channel.reader.timeoutSeconds, &certificate);
    if (error != 0) {
        CopyText(s.errorText, s.errorCapacity, NetErrorText(error));
        return error;
    }
    if (TlsVerdictPasses(certificate.verdict))
        return 0;
    if (s.ask != nullptr && s.ask(&certificate, s.context) == ST_OK)
        return 0;
    return Failure(s, TlsVerdictTextId(certificate.verdict));
}

// STARTTLS (RFC 3207) after an EHLO whose reply lists it, then TLS. What the
// server said before TLS is forgotten: the caller sends EHLO again.
int StartTlsByCommand(Session& s, const char* host)
{
    int result = Step(s, "EHLO ", host);
    if (result != 0)
        return result;
    if (!EhloOffers(s.channel.reply, "STARTTLS"))
        return Failure(s, IDS_SMTP_STARTTLS_NOT_OFFERED);
    int error = SendCommand(&s.channel, "STARTTLS", nullptr, false);
    if (error != 0)
        return SocketFailure(s, error);
    if (!IsPositiveReply(0, s.channel.reply) || s.channel.reply[0] != '2')
        return Failure(s, IDS_SMTP_STARTTLS_REFUSED);
    return StartTls(s);
}

// EHLO and the first method the server offers of CRAM-MD5, LOGIN and PLAIN
// (none offered: no authentication); after CRAM-MD5 EHLO once more. Without
// a login HELO, unless STARTTLS has just made the connection encrypted,
// which EHLO follows (RFC 3207).
int Greet(Session& s, const char* host)
{
    const bool startTls = s.job->security == SECURITY_START_TLS;
    if (startTls) {
        int started = StartTlsByCommand(s, host);
        if (started != 0)
            return started;
    }
    if (s.job->login == nullptr && !startTls)
        return Step(s, "HELO ", host);
    int result = Step(s, "EHLO ", host);
    if (result != 0 || s.job->login == nullptr)
        return result;
    uint32_t methods = ParseAuthMethods(s.channel.reply);
    if (methods & AuthCramMd5) {
        result = AuthenticateCramMd5(s);
        return result != 0 ? result : Step(s, "EHLO ", host);
    }
    if (methods & AuthLogin)
        return AuthenticateLogin(s);
    if (methods & AuthPlain)
        return AuthenticatePlain(s);
    return 0;
}

// The name given with EHLO or HELO: the job's, else the system's, at most 64
// characters, trimmed; "noname" when that leaves nothing.
void HostName(const SendJob* job, char* out, size_t capacity)
{
    char name[256] = "";
    if (job->heloName != nullptr)
        CopyText(name, sizeof name, job->heloName);
    else if (gethostname(name, sizeof name) != 0)
        name[0] = '\0';
    name[kHostNameLimit] = '\0';
    TrimBlanks(name);
    CopyText(out, capacity, name[0] != '\0' ? name : "noname");
}

// Whether every value of the job that goes into a command or a header line
// is free of line breaks and other control characters.
bool JobTextsSafe(const SendJob* job)
{
    const char* values[] = {job->heloName, job->fromAddress, job->to, job->fromName, job->cc, job->bcc,
                            job->subject};
    size_t count = job->mode == SendModeRaw ? 3 : sizeof values / sizeof values[0];
    for (size_t i = 0; i < count; ++i) {
        if (!IsSafeHeaderText(values[i]))
            return false;
    }
    if (job->mode == SendModeRaw)
        return true;
    if (!IsSafeHeaderText(job->replyTo))
        return false;
    return job->message == nullptr || job->message->parts == nullptr ||
           IsSafeHeaderText(job->message->parts->info.charsetName);
}

bool Present(const char* text) { return text != nullptr && text[0] != '\0'; }

int ToConnection(void* context, const char* data, uint32_t length)
{
    return NetSend(static_cast<NetConnection*>(context), data, length);
}

StatusCode SinkLine(void* context, const char* line)
{
    return SendLine(static_cast<SmtpChannel*>(context), line, nullptr, false) == 0 ? ST_OK : ST_SERVER_ERROR;
}

// The header lines of a composed message, then its MIME part.
void WriteComposed(Session& s)
{
    const SendJob* job = s.job;
    SmtpChannel* channel = &s.channel;
    if (Present(job->fromName) || Present(job->fromAddress)) {
        DataWrite(channel->data, "From:", 5);
        if (Present(job->fromName)) {
            DataWrite(channel->data, " \"", 2);
            DataWrite(channel->data, job->fromName, strlen(job->fromName));
            DataWrite(channel->data, "\"", 1);
        }
        SendLine(channel, Present(job->fromAddress) ? " " : "", job->fromAddress, true);
    }
    if (Present(job->replyTo))
        SendLine(channel, "Reply-To: ", job->replyTo, false);
    SendLine(channel, "To: ", OrEmpty(job->to), false);
    if (Present(job->cc))
        SendLine(channel, "Cc: ", job->cc, false);
    SendLine(channel, "Subject: ", OrEmpty(job->subject), false);
    char date[128];
    FormatDateHeader(date, sizeof date);
    SendLine(channel, "Date: ", date, false);
    SendLine(channel, "X-Mailer: ", "Pigeonwatch 6.3", false);
    Report(s, IDS_SMTP_SENDING_MESSAGE);
    if (job->message != nullptr) {
        const LineSink sink = {SinkLine, channel};
        WriteMimeBody(job->message, &sink);
    } else {
        SendLine(channel, "", nullptr, false);
    }
}

// MAIL, RCPT, DATA, the message and its end.
int Transfer(Session& s)
{
    const SendJob* job = s.job;
    SmtpChannel* channel = &s.channel;
    int result = Step(s, "MAIL FROM:", job->fromAddress, true);
    if (result != 0)
        return result;

    Report(s, IDS_SMTP_SENDING_RECIPIENTS);
    // A refused recipient is remembered (the first one of the lists) and
    // told instead of DATA's reply when DATA is refused too.
    char* refusal = nullptr;
    const char* lists[] = {job->to, job->cc, job->bcc};
    size_t listCount = job->mode == SendModeRaw ? 1 : 3;
    for (size_t i = 0; i < listCount; ++i) {
        int error = SendRecipients(channel, lists[i]);
        if (error != 0) {
            free(refusal);
            return SocketFailure(s, error);
        }
        if (refusal == nullptr && !IsPositiveReply(0, channel->reply))
            refusal = DuplicateText(channel->reply);
    }

    Report(s, IDS_SMTP_SENDING_HEADER);
    int error = SendCommand(channel, "DATA", nullptr, false);
    if (error != 0) {
        free(refusal);
        return SocketFailure(s, error);
    }
    if (!IsPositiveReply(0, channel->reply)) {
        if (refusal != nullptr) {
            free(channel->reply);
            channel->reply = refusal;
            channel->capacity = uint32_t(strlen(refusal));
        }
        return Refusal(s);
    }
    free(refusal);

    DataWriter writer;
    if (!DataWriterOpen(&writer, ToConnection, channel->reader.connection, kDataPiece)) {
        DataWriterClose(&writer);
        return Failure(s, IDS_STATUS_NO_MEMORY);
    }
    channel->data = &writer;
    if (job->mode == SendModeRaw) {
        Report(s, IDS_SMTP_SENDING_MESSAGE);
        SendLine(channel, OrEmpty(job->replyTo), nullptr, false);
    } else {
        WriteComposed(s);
    }
    // An empty line and the final ".", as they are.
    DataWriteRaw(&writer, "\r\n.\r\n", 5);
    error = DataFlush(&writer);
    channel->data = nullptr;
    DataWriterClose(&writer);
    if (error != 0)
        return SocketFailure(s, error);
    error = ReadSmtpReply(channel);
    if (error != 0)
        return SocketFailure(s, error);
    return IsPositiveReply(0, channel->reply) ? 0 : Refusal(s);
}

} // namespace

int SendLine(SmtpChannel* channel, const char* text, const char* address, bool angle)
{
    if (text == nullptr && address == nullptr)
        return 0;
    if (channel->data != nullptr) {
        DataWriter* writer = channel->data;
        if (text != nullptr)
            DataWrite(writer, text, strlen(text));
        if (address != nullptr) {
            if (angle)
                DataWrite(writer, "<", 1);
            DataWrite(writer, address, strlen(address));
            if (angle)
                DataWrite(writer, ">", 1);
        }
        DataWrite(writer, "\r\n", 2);
        return writer->error;
    }
    size_t textLength = text != nullptr ? strlen(text) : 0;
    size_t addressLength = address != nullptr ? strlen(address) : 0;
    size_t length = textLength + addressLength + (address != nullptr && angle ? 2 : 0) + 2;
    char* line = static_cast<char*>(malloc(length));
    if (line == nullptr)
        return WSAENOBUFS;
    char* put = line;
    memcpy(put, text != nullptr ? text : "", textLength);
    put += textLength;
    if (address != nullptr) {
        if (angle)
            *put++ = '<';
        memcpy(put, address, addressLength);
        put += addressLength;
        if (angle)
            *put++ = '>';
    }
    memcpy(put, "\r\n", 2);
    int error = NetSend(channel->reader.connection, line, uint32_t(length));
    free(line);
    return error;
}

int ReadSmtpReply(SmtpChannel* channel)
{
    uint32_t length = 0;
    int error = ReadReply(channel->reader, &channel->reply, &channel->capacity, REPLY_SMTP, kSmtpReplyLimit, &length);
    if (error != 0 && channel->reply != nullptr)
        channel->reply[0] = '\0';
    return error;
}

int SendCommand(SmtpChannel* channel, const char* text, const char* address, bool angle)
{
    int error = SendLine(channel, text, address, angle);
    return error != 0 ? error : ReadSmtpReply(channel);
}

int SendRecipients(SmtpChannel* channel, const char* list)
{
    const char* cursor = list;
    const char* address = nullptr;
    size_t length = 0;
    while (NextRecipient(&cursor, &address, &length)) {
        char* copy = static_cast<char*>(malloc(length + 1));
        if (copy == nullptr)
            return WSAENOBUFS;
        memcpy(copy, address, length);
        copy[length] = '\0';
        int error = SendCommand(channel, "RCPT TO:", copy, true);
        free(copy);
        if (error != 0)
            return error;
    }
    return 0;
}

int RunSmtpSession(const SendJob* job, NetConnection* connection, char* errorText, uint32_t errorCapacity,
                   NetProgressFn progress, intptr_t context, SmtpTrustQuestion ask)
{
    CopyText(errorText, errorCapacity, "");
    // A timeout of 0 would end every read at once: it means the usual 30 s.
    const uint32_t timeout = job != nullptr && job->timeout != 0 ? job->timeout : kDefaultTimeout;
    Session s = {job, {{connection, timeout}, nullptr, 0, nullptr}, errorText, errorCapacity, progress, context,
                 ask};
    if (job == nullptr)
        return Failure(s, IDS_STATUS_UNKNOWN_ERROR);
    // Nothing goes out when a value would end its command or header line
    // early and let the rest run as commands or header fields of its own.
    if (!JobTextsSafe(job))
        return Failure(s, IDS_SMTP_UNSAFE_TEXT);
    // Nor when the job asks for encryption that cannot be had here, or for
    // a security this program does not know.
    int unusable = NetSecurityAvailable(job->security);
    if (unusable != 0) {
        CopyText(errorText, errorCapacity, NetErrorText(unusable));
        return -1;
    }

    int error = NetStartup();
    if (error != 0)
        return SocketFailure(s, error);
    error = NetConnect(connection, OrEmpty(job->server), job->port, job->proxyServer, job->proxyParam, timeout,
                       progress, context);
    if (error != 0) {
        NetCleanup();
        CopyText(errorText, errorCapacity, NetConnectErrorText(error));
        return error;
    }

    // Over TLS from the start, the greeting comes encrypted.
    int result = job->security == SECURITY_TLS ? StartTls(s) : 0;
    if (result == 0)
        result = ReadGreeting(s);
    if (result == 0) {
        Report(s, IDS_POP3_AUTHORIZING);
        char host[kHostNameLimit + 1];
        HostName(job, host, sizeof host);
        result = Greet(s, host);
    }
    if (result == 0)
        result = Transfer(s);
    // QUIT only after a message went through; its reply is not waited for.
    if (result == 0)
        SendLine(&s.channel, "QUIT", nullptr, false);
    NetClose(connection);
    NetCleanup();
    free(s.channel.reply);
    return result;
}
