// The SMTP session against a scripted peer: each case is a job, the server's
// replies, what the client is expected to send, and the outcome. These are
// the reply shapes no real server gives on demand: AUTH on the last line
// only, "250" without a blank, refusals of single recipients and of DATA,
// endless and missing replies, STARTTLS not offered or refused.
#include <winsock2.h>  // before windows.h, which the program's headers include

#include "app/engine/mail_records.h"
#include "app/engine/net_connection.h"
#include "app/send/send_job.h"
#include "app/send/smtp_session.h"
#include "app/mime/mime_composer.h"
#include "support/scripted_peer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <regex>
#include <string>
#include <vector>

namespace {

// A command read and its reply sent; the message read up to its end and the
// reply sent.
void Reply(std::vector<PeerStep>& steps, const std::string& reply)
{
    // A step that reads one command line, then one that sends the reply. Each Reply call therefore
    // consumes exactly one client line.
    steps.push_back(ReadLine());
    steps.push_back(Send(reply));
}
void DataReply(std::vector<PeerStep>& steps, const std::string& reply)
{
    // Reads through the DATA terminator, so the whole message body lands in the transcript before
    // the reply goes out.
    steps.push_back(ReadUntil("\r\n.\r\n"));
    steps.push_back(Send(reply));
}

// AUTH on a continuation line, which is the form the session reads as an offer.
const char kEhloLogin[] = "250-mail.example.org\r\n250-AUTH LOGIN PLAIN\r\n250 HELP\r\n";
const char kLongLogin[] = "a-very-long-login-name-for-this-account@mail.example.org";

// A raw job to you@x.org, logging in as joe with secret, from me@x.org.
SendJob* BaseJob(uint16_t port)
{
    SendJob* job = NewSendJob();
    job->port = port;
    job->timeout = 10;
    job->mode = SendModeRaw;
    SetJobText(&job->server, "127.0.0.1");
    SetJobText(&job->heloName, "client.example");
    SetJobText(&job->login, "joe");
    SetJobText(&job->password, "secret");
    SetJobText(&job->fromAddress, "me@x.org");
    SetJobText(&job->to, "you@x.org");
    SetJobText(&job->replyTo, "Subject: t\r\n\r\nbody");
    return job;
}

// result is 0 on success and -1 on a refusal. sent is the full transcript of client lines,
// including QUIT. A null script means the peer only sends the greeting, and the client is expected
// to send nothing.
struct SessionCase {
    const char* name;
    std::function<void(SendJob*)> change;
    std::function<void(std::vector<PeerStep>&)> script;  // after the greeting
    std::string sent;   // what the client sends
    int result;
    std::string errorText;
    // Overridden only where the greeting itself is under test, as in
    // ARefusingGreetingEndsTheSession.
    const char* greeting = "220 mail.example.org ESMTP\r\n";
};

// From after the EHLO/HELO exchange: MAIL, one RCPT, DATA, the raw body.
void Envelope(std::vector<PeerStep>& s)
{
    Reply(s, "250 2.1.0 Ok\r\n");
    Reply(s, "250 2.1.5 Ok\r\n");
    Reply(s, "354 End data with <CR><LF>.<CR><LF>\r\n");
    DataReply(s, "250 2.0.0 Ok: queued\r\n");
    // No reply follows QUIT. The silence leaves the client's QUIT to be recorded, and the session
    // must end without waiting for an answer.
    s.push_back(Silence());
}
// The raw body lacks a final line break, so the client adds CRLF and then the ".\r\n" terminator.
// That is why "body\r\n\r\n.\r\n" appears here.
const char kEnvelopeSent[] =
    "MAIL FROM:<me@x.org>\r\nRCPT TO:<you@x.org>\r\nDATA\r\nSubject: t\r\n\r\nbody\r\n\r\n.\r\nQUIT\r\n";

void LoginExchange(std::vector<PeerStep>& s)
{
    Reply(s, kEhloLogin);
    // The two 334 prompts are answered in turn with the login and then the password, each base64
    // on a line of its own, as kLoginSent shows.
    Reply(s, "334 VXNlcm5hbWU6\r\n");
    Reply(s, "334 UGFzc3dvcmQ6\r\n");
    Reply(s, "235 2.7.0 Authentication successful\r\n");
}
const char kLoginSent[] = "EHLO client.example\r\nAUTH LOGIN\r\nam9l\r\nc2VjcmV0\r\n";

std::vector<SessionCase> Cases()
{
    // Each entry reads: name, job change, server script after the greeting, expected transcript,
    // result, error text, and optionally a greeting.
    return {
        {"LoginFromAContinuationLineWithTheServersOwnPromptWording", nullptr,
         [](std::vector<PeerStep>& s) {
             Reply(s, kEhloLogin);
             Reply(s, "334 VXNlciBOYW1lAA==\r\n");  // "User Name" and a NUL, as aiosmtpd words it
             Reply(s, "334 UGFzc3dvcmQA\r\n");
             Reply(s, "235 2.7.0 Authentication successful\r\n");
             Envelope(s);
         },
         std::string(kLoginSent) + kEnvelopeSent, 0, ""},
        {"CramMd5FirstAndEhloAgainAfterIt",
         [](SendJob* job) {
             SetJobText(&job->login, "tim");
             SetJobText(&job->password, "tanstaaftanstaaf");
         },
         [](std::vector<PeerStep>& s) {
             // CRAM-MD5 is offered ahead of LOGIN and is the one chosen. The transcript shows EHLO
             // sent a second time after the 235, before MAIL.
             Reply(s, "250-mail.example.org\r\n250-AUTH CRAM-MD5 LOGIN\r\n250 HELP\r\n");
             Reply(s, "334 PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+\r\n");
             Reply(s, "235 Authentication successful\r\n");
             Reply(s, "250-mail.example.org\r\n250 HELP\r\n");
             Envelope(s);
         },
         std::string("EHLO client.example\r\nAUTH CRAM-MD5\r\ndGltIGI5MTNhNjAyYzdlZGE3YTQ5NWI0ZTZlNzMzNGQzODkw\r\n"
                     "EHLO client.example\r\n") + kEnvelopeSent,
         0, ""},
        {"AuthOnTheFinalLineOnlyMeansNoAuthentication", nullptr,
         [](std::vector<PeerStep>& s) {
             // "250 AUTH" on the final line is not taken as an offer, so no AUTH is sent and the
             // mail goes out without logging in.
             Reply(s, "250-mail.example.org\r\n250 AUTH LOGIN\r\n");
             Envelope(s);
         },
         std::string("EHLO client.example\r\n") + kEnvelopeSent, 0, ""},
        {"WithoutALoginHeloAndNoAuthentication", [](SendJob* job) { SetJobText(&job->login, nullptr); },
         [](std::vector<PeerStep>& s) {
             // A null login makes the session greet with HELO and skip authentication altogether.
             Reply(s, "250 mail.example.org\r\n");
             Envelope(s);
         },
         std::string("HELO client.example\r\n") + kEnvelopeSent, 0, ""},
        {"AnEmptyLoginStillAuthenticates",
         [](SendJob* job) {
             SetJobText(&job->login, nullptr);
             // Unlike the null login above, a zero-length heap string still counts as a login.
             // EHLO and AUTH PLAIN are sent, with an empty user part in the PLAIN response.
             job->login = static_cast<char*>(calloc(1, 1));
         },
         [](std::vector<PeerStep>& s) {
             Reply(s, "250-mail.example.org\r\n250-AUTH PLAIN\r\n250 OK\r\n");
             Reply(s, "334 \r\n");
             Reply(s, "235 ok\r\n");
             Envelope(s);
         },
         std::string("EHLO client.example\r\nAUTH PLAIN\r\nAABzZWNyZXQ=\r\n") + kEnvelopeSent, 0, ""},
        {"LongCramMd5AndPlainResponsesGoOutAsOneLine",
         [](SendJob* job) {
             // A login and password long enough that their encoded response must still go out as
             // one line, not folded.
             SetJobText(&job->login, kLongLogin);
             SetJobText(&job->password, "pw");
         },
         [](std::vector<PeerStep>& s) {
             Reply(s, "250-mail.example.org\r\n250-AUTH CRAM-MD5\r\n250 OK\r\n");
             Reply(s, "334 PDE4OTYuNjk3MTcwOTUyQHBvc3RvZmZpY2UucmVzdG9uLm1jaS5uZXQ+\r\n");
             Reply(s, "235 ok\r\n");
             Reply(s, "250 mail.example.org\r\n");
             Envelope(s);
         },
         std::string("EHLO client.example\r\nAUTH CRAM-MD5\r\n"
                     "YS12ZXJ5LWxvbmctbG9naW4tbmFtZS1mb3ItdGhpcy1hY2NvdW50QG1haWwuZXhhbXBsZS5vcmcgYjAzN2EwYThmZDhjZDI2"
                     "MWRlNmE5Mzg3YTFlODI2NDg=\r\nEHLO client.example\r\n") + kEnvelopeSent,
         0, ""},
        {"LongPlainResponseGoesOutAsOneLine",
         [](SendJob* job) {
             SetJobText(&job->login, kLongLogin);
             SetJobText(&job->password, "and-an-even-longer-password-0123456789");
         },
         [](std::vector<PeerStep>& s) {
             Reply(s, "250-mail.example.org\r\n250-AUTH PLAIN\r\n250 OK\r\n");
             Reply(s, "334 \r\n");
             Reply(s, "235 ok\r\n");
             Envelope(s);
         },
         std::string("EHLO client.example\r\nAUTH PLAIN\r\n"
                     "AGEtdmVyeS1sb25nLWxvZ2luLW5hbWUtZm9yLXRoaXMtYWNjb3VudEBtYWlsLmV4YW1wbGUub3JnAGFuZC1hbi1ldmVuLWxv"
                     "bmdlci1wYXNzd29yZC0wMTIzNDU2Nzg5\r\n") + kEnvelopeSent,
         0, ""},
        {"ACramMd5LoginBeyondItsAreaIsNotSent",
         [](SendJob* job) { SetJobText(&job->login, std::string(480, 'l').c_str()); },
         [](std::vector<PeerStep>& s) {
             Reply(s, "250-mail.example.org\r\n250-AUTH CRAM-MD5\r\n250 OK\r\n");
             s.push_back(Silence());
         },
         "EHLO client.example\r\n", -1, "The login name or password is too long; it was not sent."},
        {"ARefusedLoginEndsTheSessionWithTheServersWords", nullptr,
         [](std::vector<PeerStep>& s) {
             Reply(s, kEhloLogin);
             Reply(s, "334 VXNlcm5hbWU6\r\n");
             Reply(s, "334 UGFzc3dvcmQ6\r\n");
             // On a refusal the error text is the reply without its code or CRLF: "535 5.7.8
             // Authentication credentials invalid\r\n" gives "5.7.8 Authentication credentials
             // invalid".
             Reply(s, "535 5.7.8 Authentication credentials invalid\r\n");
             s.push_back(Silence());
         },
         kLoginSent, -1, "5.7.8 Authentication credentials invalid"},
        {"ARefusedEhloEndsTheSessionWithoutHelo", nullptr,
         [](std::vector<PeerStep>& s) {
             // A refused EHLO ends the session; the transcript shows no HELO retry.
             Reply(s, "502 5.5.2 Command not recognized\r\n");
             s.push_back(Silence());
         },
         "EHLO client.example\r\n", -1, "5.5.2 Command not recognized"},
        {"TheRecipientsAreTheAddressesOfTheList",
         [](SendJob* job) { SetJobText(&job->to, "\"Joe, Jr\" <joe@x.org>, ann@x.org; friends"); },
         [](std::vector<PeerStep>& s) {
             LoginExchange(s);
             Reply(s, "250 Ok\r\n");
             Reply(s, "250 Ok\r\n");
             Reply(s, "250 Ok\r\n");
             Reply(s, "354 go\r\n");
             DataReply(s, "250 queued\r\n");
             s.push_back(Silence());
         },
         std::string(kLoginSent) + "MAIL FROM:<me@x.org>\r\nRCPT TO:<joe@x.org>\r\nRCPT TO:<ann@x.org>\r\nDATA\r\n"
                                   "Subject: t\r\n\r\nbody\r\n\r\n.\r\nQUIT\r\n",
         0, ""},
        {"ARejectedFirstRecipientDoesNotStopTheMessage",
         [](SendJob* job) { SetJobText(&job->to, "gone@x.org, you@x.org"); },
         [](std::vector<PeerStep>& s) {
             LoginExchange(s);
             Reply(s, "250 Ok\r\n");
             // A 550 to one RCPT does not end the session; the next recipient and DATA still
             // follow.
             Reply(s, "550 5.1.1 <gone@x.org>: User unknown\r\n");
             Reply(s, "250 Ok\r\n");
             Reply(s, "354 go\r\n");
             DataReply(s, "250 queued\r\n");
             s.push_back(Silence());
         },
         std::string(kLoginSent) + "MAIL FROM:<me@x.org>\r\nRCPT TO:<gone@x.org>\r\nRCPT TO:<you@x.org>\r\nDATA\r\n"
                                   "Subject: t\r\n\r\nbody\r\n\r\n.\r\nQUIT\r\n",
         0, ""},
        {"ARefusedDataReportsTheRememberedRecipientRefusal",
         [](SendJob* job) { SetJobText(&job->to, "you@x.org, gone@x.org"); },
         [](std::vector<PeerStep>& s) {
             LoginExchange(s);
             Reply(s, "250 Ok\r\n");
             Reply(s, "250 Ok\r\n");
             Reply(s, "550 5.1.1 <gone@x.org>: User unknown\r\n");
             Reply(s, "554 5.5.1 Error: no valid recipients\r\n");
             s.push_back(Silence());
         },
         std::string(kLoginSent) + "MAIL FROM:<me@x.org>\r\nRCPT TO:<you@x.org>\r\nRCPT TO:<gone@x.org>\r\nDATA\r\n",
         -1, "5.1.1 <gone@x.org>: User unknown"},
        {"ARefusedDataWithoutARecipientRefusalReportsItsOwnWords", nullptr,
         [](std::vector<PeerStep>& s) {
             LoginExchange(s);
             Reply(s, "250 Ok\r\n");
             Reply(s, "250 Ok\r\n");
             Reply(s, "451 4.3.0 Try again later\r\n");
             s.push_back(Silence());
         },
         std::string(kLoginSent) + "MAIL FROM:<me@x.org>\r\nRCPT TO:<you@x.org>\r\nDATA\r\n", -1,
         "4.3.0 Try again later"},
        {"TwoHundredFiftyAloneIsARefusal", nullptr,
         [](std::vector<PeerStep>& s) {
             LoginExchange(s);
             // "250" with no blank or text after it is not accepted as success and gives the fixed
             // "UNKNOWN SMTP response." text.
             Reply(s, "250\r\n");
             s.push_back(Silence());
         },
         std::string(kLoginSent) + "MAIL FROM:<me@x.org>\r\n", -1, "UNKNOWN SMTP response."},
        {"WithoutASenderMailFromHasNoAddress", [](SendJob* job) { SetJobText(&job->fromAddress, nullptr); },
         [](std::vector<PeerStep>& s) {
             LoginExchange(s);
             Reply(s, "501 5.1.7 Bad sender address syntax\r\n");
             s.push_back(Silence());
         },
         std::string(kLoginSent) + "MAIL FROM:\r\n", -1, "5.1.7 Bad sender address syntax"},
        {"ARefusingGreetingEndsTheSession", nullptr,
         [](std::vector<PeerStep>& s) { s.push_back(Silence()); }, "", -1, "4.7.0 Too busy",
         "421 4.7.0 Too busy\r\n"},
        {"EveryLineThatBeginsWithADotIsStuffedInRawMode",
         [](SendJob* job) { SetJobText(&job->replyTo, ".first\r\n.\r\nmiddle\r\n..\r\nlast\n.bare"); },
         [](std::vector<PeerStep>& s) {
             LoginExchange(s);
             Envelope(s);
         },
         std::string(kLoginSent) + "MAIL FROM:<me@x.org>\r\nRCPT TO:<you@x.org>\r\nDATA\r\n"
                                   "..first\r\n..\r\nmiddle\r\n...\r\nlast\n..bare\r\n\r\n.\r\nQUIT\r\n",
         0, ""},
        {"AnAddressWithALineBreakSendsNothing",
         [](SendJob* job) { SetJobText(&job->to, "you@x.org\r\nRCPT TO:<more@x.org>"); },
         nullptr, "", -1,
         "An address or a header field holds a line break or another control character; nothing was sent."},
        // An account that asks for STARTTLS never logs in or sends in the
        // clear, even where the server offers AUTH there.
        {"StartTlsNotOfferedSendsNothingAfterEhlo", [](SendJob* job) { job->security = SECURITY_START_TLS; },
         [](std::vector<PeerStep>& s) {
             // "STARTTLSX" is not STARTTLS. The session stops after EHLO even though AUTH LOGIN
             // and PLAIN are offered in the clear.
             Reply(s, "250-mail.example.org\r\n250-AUTH LOGIN PLAIN\r\n250-STARTTLSX\r\n250 HELP\r\n");
             s.push_back(Silence());
         },
         "EHLO client.example\r\n", -1,
         "The server does not offer STARTTLS (encryption); neither the login nor the message was sent."},
        {"StartTlsRefusedSendsNothingAfterIt",
         [](SendJob* job) {
             job->security = SECURITY_START_TLS;
             SetJobText(&job->login, nullptr);
         },
         [](std::vector<PeerStep>& s) {
             // STARTTLS on the final line is offered, and it is sent; the 454 refusal ends the
             // session before any login or MAIL.
             Reply(s, "250-mail.example.org\r\n250-AUTH LOGIN\r\n250 STARTTLS\r\n");
             Reply(s, "454 4.7.0 TLS not available due to temporary reason\r\n");
             s.push_back(Silence());
         },
         "EHLO client.example\r\nSTARTTLS\r\n", -1,
         "The server refused STARTTLS (encryption); neither the login nor the message was sent."},
        {"AnUnknownSecurityConnectsNowhere", [](SendJob* job) { job->security = SECURITY_TLS + 1; }, nullptr, "",
         -1, "The account's security setting is unknown; nothing was sent."},
        {"AHeloNameWithAControlCharacterSendsNothing",
         [](SendJob* job) { SetJobText(&job->heloName, "client\x01"); }, nullptr, "", -1,
         "An address or a header field holds a line break or another control character; nothing was sent."},
    };
}

// gtest prints parameter values with this overload, so a failure shows only the case name, not the
// std::function members.
void PrintTo(const SessionCase& c, std::ostream* out)
{
    *out << c.name;
}

struct SmtpSessionTest : ::testing::TestWithParam<SessionCase> {};

// The connection is released before the error text is copied, and the port is reset on each call,
// so one job can be run against several peers.
int RunAgainst(ScriptedPeer& peer, SendJob* job, std::string* errorText)
{
    job->port = peer.Port();
    NetConnection* connection = NetConnectionCreate();
    // Set to "left over" so a successful run must clear the buffer; cases expecting "" catch a
    // session that leaves it as it was.
    char error[kSendErrorCapacity] = "left over";
    int result = RunSmtpSession(job, connection, error, sizeof error, nullptr, 0);
    NetConnectionRelease(connection);
    *errorText = error;
    return result;
}

TEST_P(SmtpSessionTest, SendsWhatTheDialogueCallsForAndEndsAsTheServerSays)
{
    const SessionCase& c = GetParam();
    std::vector<PeerStep> steps;
    steps.push_back(Send(c.greeting));
    // The greeting is always the first step; the case's script follows it.
    if (c.script)
        c.script(steps);
    ScriptedPeer peer({steps});
    SendJob* job = BaseJob(peer.Port());
    if (c.change)
        c.change(job);
    std::string errorText;
    const int result = RunAgainst(peer, job, &errorText);
    ReleaseSendJob(job);
    // Cases with no script expect the client never to connect or converse. The peer is stopped
    // before its transcript is compared.
    if (!c.script)
        peer.Stop();
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(errorText, c.errorText);
    EXPECT_EQ(peer.Transcript(), c.sent);
}

INSTANTIATE_TEST_SUITE_P(Cases, SmtpSessionTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<SessionCase>& info) { return info.param.name; });

// A composed message: the header from the job, the MIME part from the
// message, its text dot-stuffed, and the Date in the local zone.
TEST(SmtpSessionComposed, TheHeaderAndTextGoOutStuffedWithTheDateInTheLocalZone)
{
    // A POSIX TZ value gives the offset west of UTC, so the sign flips in the Date field: XXX5 is
    // five hours west, written -0500, and XXX-5:30 is written +0530.
    struct Zone {
        const char* tz;
        const char* ending;
    } zones[] = {{"TZ=XXX-3", " +0300\r\n"}, {"TZ=XXX5", " -0500\r\n"}, {"TZ=XXX-5:30", " +0530\r\n"}};
    for (const Zone& zone : zones) {
        _putenv(zone.tz);
        _tzset();
        std::vector<PeerStep> steps{Send("220 mail.example.org\r\n")};
        Reply(steps, "250 mail.example.org\r\n");
        Reply(steps, "250 Ok\r\n");
        // The login is null, so the client sends HELO. These three replies answer the RCPTs for
        // To, Cc and Bcc, which follow the one for MAIL.
        for (int i = 0; i < 3; ++i)
            Reply(steps, "250 Ok\r\n");
        Reply(steps, "354 go\r\n");
        DataReply(steps, "250 queued\r\n");
        steps.push_back(Silence());
        ScriptedPeer peer({steps});

        MimeMessage* message = NewComposedMessage();
        // Text with a lone dot line and a dot-leading line and no final break, so stuffing and the
        // added CRLF are checked in composed mode too.
        SetComposedText(message, "Hello\r\n.\r\n.hidden\r\nend", nullptr);
        SendJob* job = BaseJob(peer.Port());
        SetJobText(&job->login, nullptr);
        job->mode = SendModeComposed;
        job->message = message;
        SetJobText(&job->replyTo, "answers@x.org");
        SetJobText(&job->fromName, "Me Myself");
        SetJobText(&job->cc, "cc@x.org");
        SetJobText(&job->bcc, "hidden@x.org");
        SetJobText(&job->subject, "Greetings");
        std::string errorText;
        EXPECT_EQ(RunAgainst(peer, job, &errorText), 0) << errorText;
        ReleaseSendJob(job);
        ReleaseComposedMessage(message);

        std::string sent = peer.Transcript();
        // date points at the CRLF before "Date: ", so the value starts 8 characters later and
        // dateEnd lies just past the field's own CRLF.
        const size_t date = sent.find("\r\nDate: ");
        ASSERT_NE(date, std::string::npos) << sent;
        const size_t dateEnd = sent.find("\r\n", date + 2) + 2;
        EXPECT_EQ(sent.substr(dateEnd - strlen(zone.ending), strlen(zone.ending)), zone.ending) << sent;
        EXPECT_TRUE(std::regex_match(sent.substr(date + 8, dateEnd - date - 8 - strlen(zone.ending)),
                                     std::regex("(Mon|Tue|Wed|Thu|Fri|Sat|Sun), \\d\\d "
                                                "(Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4} "
                                                "\\d\\d:\\d\\d:\\d\\d")))
            << sent;
        // Replaces the date value with "*". The length removed is the span minus the 8 characters
        // of "\r\nDate: " and the 2 of the closing CRLF, so the whole transcript can be compared
        // as one fixed string.
        sent.replace(date + 8, dateEnd - date - 10, "*");
        EXPECT_EQ(sent,
                  "HELO client.example\r\nMAIL FROM:<me@x.org>\r\nRCPT TO:<you@x.org>\r\nRCPT TO:<cc@x.org>\r\n"
                  "RCPT TO:<hidden@x.org>\r\nDATA\r\n"
                  "From: \"Me Myself\" <me@x.org>\r\nReply-To: answers@x.org\r\nTo: you@x.org\r\nCc: cc@x.org\r\n"
                  "Subject: Greetings\r\nDate: *\r\nX-Mailer: Pigeonwatch 6.3\r\n"
                  "MIME-Version: 1.0\r\nContent-Type: text/plain;\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                  "Hello\r\n..\r\n..hidden\r\nend\r\n\r\n.\r\nQUIT\r\n");
    }
    // Clears TZ again so later tests run in the machine's own zone.
    _putenv("TZ=");
    _tzset();
}

// Replies that do not end: one that never stops growing is cut at its bound,
// and a server that says nothing runs into the timeout.
TEST(SmtpSessionLimits, AnEndlessReplyIsCutAndASilentServerTimesOut)
{
    std::string endless;
    // Continuation lines of 126 bytes each, never followed by a final line, until the total passes
    // kSmtpReplyLimit by at least 4096 bytes, so only the size bound can end the read.
    while (endless.size() < kSmtpReplyLimit + 4096)
        endless += "220-" + std::string(120, 'x') + "\r\n";
    ScriptedPeer chatty({{Send(endless), Silence()}});
    SendJob* job = BaseJob(chatty.Port());
    std::string errorText;
    EXPECT_EQ(RunAgainst(chatty, job, &errorText), kReplyTooLong);
    EXPECT_EQ(errorText, "The server's reply is too long.");
    // The reply is cut before it ends, so the client never gets to send EHLO.
    EXPECT_EQ(chatty.Transcript(), "");

    ScriptedPeer silent({{Silence()}});
    // The same job is reused; RunAgainst points it at the new peer, and a one-second timeout keeps
    // the silent case short.
    job->timeout = 1;
    EXPECT_EQ(RunAgainst(silent, job, &errorText), 10060);
    EXPECT_EQ(errorText, "Connection timed out");
    ReleaseSendJob(job);
}

}  // namespace
