// The SMTP session over TLS against the real test servers: Dovecot's
// submission service with STARTTLS and with TLS from the start, with the
// trusted certificate and with three that fail their check; the submission
// service without TLS; Dante as SOCKS 5 proxy; a relay that passes the bytes
// one at a time; a system without TLS; and the "User unknown" report, which
// asks about a failing certificate only when the user is there. What
// arrived is read from the mailboxes, the logins from the servers' log.
#include <winsock2.h>  // before windows.h, which the program's headers include

#include "app/engine/mail_records.h"
#include "app/engine/net_connection.h"
#include "app/resources/resource_ids.h"
#include "app/send/send_job.h"
#include "app/send/smtp_session.h"
#include "app/send/user_unknown.h"
#include "common/fixed_text.h"
#include "support/byte_relay.h"
#include "support/dialog_driver.h"
#include "support/mail_fixture.h"
#include "support/silent_listener.h"
#include "support/tls_stand_ins.h"
#include "support/window_waits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

const char kPromptTitle[] = "Pigeonwatch: Server Certificate";

// What the session's question saw, and what it answers.
struct Question {
    StatusCode answer = ST_CANCELLED;
    std::vector<TlsCertificate> asked;
} g_question;

StatusCode AskSeam(const TlsCertificate* certificate, intptr_t)
{
    g_question.asked.push_back(*certificate);
    return g_question.answer;
}

std::vector<std::string> g_progress;

void ProgressSeam(const char* text, intptr_t)
{
    g_progress.push_back(text);
}

struct SmtpTlsServerTest : ::testing::Test {
    static MailServers servers;
    static MailTlsServers tls;
    static std::string loadError;
    static std::string sender, recipient;  // users of the servers

    static void SetUpTestSuite()
    {
        if (!MailFixtureLoad(&servers, &loadError) || !MailFixtureLoadTls(&tls, &loadError) ||
            tls.trusted.startTls == 0) {
            servers.submissionPort = 0;
            return;
        }
        sender = MailFixtureNewUser(servers, "tlsfrom", "sender-pw");
        recipient = MailFixtureNewUser(servers, "tlsto", "to-pw");
    }

    void SetUp() override
    {
        ASSERT_NE(servers.submissionPort, 0) << loadError;
        ASSERT_FALSE(sender.empty() || recipient.empty());
        g_question = Question();
        g_progress.clear();
    }

    void TearDown() override { SetTlsSystemSeams(nullptr); }

    // A raw message from sender to recipient with this subject, over the
    // servers' name for their certificates, logging in as sender.
    static SendJob* Job(uint32_t security, uint16_t port, const std::string& subject)
    {
        SendJob* job = NewSendJob();
        job->port = port;
        job->timeout = 20;
        job->mode = SendModeRaw;
        job->security = security;
        SetJobText(&job->server, tls.host.c_str());
        SetJobText(&job->heloName, "client.example");
        SetJobText(&job->login, sender.c_str());
        SetJobText(&job->password, "sender-pw");
        SetJobText(&job->fromAddress, (sender + "@example.org").c_str());
        SetJobText(&job->to, (recipient + "@example.org").c_str());
        SetJobText(&job->replyTo, ("Subject: " + subject + "\r\n\r\nSent over TLS.\r\n.dot").c_str());
        return job;
    }

    // Runs the session for the job (and releases it); the error text comes
    // back in *text.
    static int Send(SendJob* job, std::string* text, SmtpTrustQuestion ask = AskSeam)
    {
        NetConnection* connection = NetConnectionCreate();
        char error[kSendErrorCapacity] = "";
        int result = RunSmtpSession(job, connection, error, sizeof error, ProgressSeam, 0, ask);
        NetConnectionRelease(connection);
        ReleaseSendJob(job);
        *text = error;
        return result;
    }

    // The lines of the TLS servers' log about user's logins and attempts.
    static std::string LogOf(const std::string& user)
    {
        return MailFixtureLogLines(tls.logFile, "user=<" + user + ">");
    }

    static size_t Count(const std::string& lines, const std::string& text)
    {
        size_t count = 0;
        for (size_t at = lines.find(text); at != std::string::npos; at = lines.find(text, at + 1))
            ++count;
        return count;
    }

    // How many connections to a listener ("lport=N,") the servers logged as
    // ended without an attempt to log in.
    static size_t EndedWithoutAuth(const std::string& lport)
    {
        return Count(MailFixtureLogLines(tls.logFile, lport), "Connection closed (no auth attempts");
    }
};

MailServers SmtpTlsServerTest::servers;
MailTlsServers SmtpTlsServerTest::tls;
std::string SmtpTlsServerTest::loadError;
std::string SmtpTlsServerTest::sender, SmtpTlsServerTest::recipient;

// STARTTLS and SMTP over TLS deliver the message, directly, through the
// SOCKS 5 proxy, through a relay that passes the bytes one at a time and
// through one that hands the greeting over with the end of the handshake;
// the server logs the login as made over TLS on the port of the mode. In
// the clear only EHLO and STARTTLS went out, and the client sent whole
// records, the closing alert last.
TEST_F(SmtpTlsServerTest, StartTlsAndSmtpOverTlsDeliverWithTheLoginOverTls)
{
    const struct {
        const char* mode;
        uint32_t security;
        uint16_t port;
        bool socks;
        bool relay;
        ByteRelay::Mode relayMode;
    } cases[] = {
        {"STARTTLS", SECURITY_START_TLS, tls.trusted.startTls, false, false, ByteRelay::kOneByteAtATime},
        {"SMTP over TLS", SECURITY_TLS, tls.trusted.smtps, false, false, ByteRelay::kOneByteAtATime},
        {"SMTP over TLS through SOCKS 5", SECURITY_TLS, tls.trusted.smtps, true, false, ByteRelay::kOneByteAtATime},
        {"STARTTLS, one byte at a time", SECURITY_START_TLS, tls.trusted.startTls, false, true,
         ByteRelay::kOneByteAtATime},
        {"SMTP over TLS, the greeting with the handshake", SECURITY_TLS, tls.trusted.smtps, false, true,
         ByteRelay::kGreetingWithHandshake},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string subject = std::string("Over TLS: ") + c.mode;
        const std::string lport = "lport=" + std::to_string(c.port) + ",";
        const size_t loginsBefore = Count(LogOf(sender), lport);
        const std::string socksBefore = MailFixtureLogLines(servers.socksLogFile, "");
        SendJob* job = Job(c.security, c.port, subject);
        if (c.socks) {
            SetJobText(&job->proxyServer, "127.0.0.1");
            job->proxyParam = 0x05000000u | servers.socksPort;
        }
        std::unique_ptr<ByteRelay> relay;
        const std::string clear = c.security == SECURITY_START_TLS ? "EHLO client.example\r\nSTARTTLS\r\n" : "";
        if (c.relay) {
            relay.reset(new ByteRelay(c.port, c.security == SECURITY_START_TLS ? "STARTTLS\r\n" : "", c.relayMode));
            job->port = relay->Port();
        }
        std::string text;
        ASSERT_EQ(Send(job, &text), 0) << text;
        EXPECT_TRUE(g_question.asked.empty()) << "a trusted certificate asks nothing";
        EXPECT_NE(std::find(g_progress.begin(), g_progress.end(), "Starting encryption"), g_progress.end());

        const std::vector<std::string> arrived = MailFixtureArrived(servers, recipient, subject);
        ASSERT_EQ(arrived.size(), 1u);
        EXPECT_NE(arrived[0].find("\r\n\r\nSent over TLS.\r\n.dot"), std::string::npos) << arrived[0];
        const std::string logins = LogOf(sender);
        EXPECT_EQ(Count(logins, lport), loginsBefore + 1) << logins;
        EXPECT_NE(logins.rfind("Login: user=<" + sender + ">, method=CRAM-MD5"), std::string::npos) << logins;
        EXPECT_NE(logins.substr(logins.rfind(lport)).find(", TLS"), std::string::npos) << logins;
        if (c.socks) {
            const std::string added = MailFixtureLogLines(servers.socksLogFile, "").substr(socksBefore.size());
            EXPECT_NE(added.find("pass(2): tcp/connect"), std::string::npos) << added;
            EXPECT_NE(added.find("." + std::to_string(c.port)), std::string::npos) << added;
        }
        if (c.relay) {
            EXPECT_EQ(relay->ClientBytes().substr(0, clear.size()), clear);
            const std::vector<int> types = relay->ClientRecordTypes();
            ASSERT_GE(types.size(), 4u);
            EXPECT_EQ(std::count(types.begin(), types.end(), -1), 0) << "whole records only";
            EXPECT_EQ(types.front(), 22) << "the handshake first";
            EXPECT_EQ(types.back(), 21) << "the closing alert last";
            EXPECT_GE(std::count(types.begin(), types.end(), 23), 8) << "EHLO to QUIT as application data";
        }
    }
}

// A certificate that fails its check ends the send before AUTH, with its
// reason as the job's error text: at once where nobody is asked, and after
// the user declines to trust it where the question is put. A certificate
// the account does not trust is checked in full even when the account
// trusts another one. The servers' log has no login or attempt of the
// sender, and nothing arrives.
TEST_F(SmtpTlsServerTest, CertificatesThatFailTheirCheckEndTheSendBeforeAuth)
{
    const std::string user = MailFixtureNewUser(servers, "tlsrefused", "refused-pw");
    ASSERT_FALSE(user.empty());
    const struct {
        const char* name;
        uint32_t security;
        uint16_t port;
        const char* certificate;  // the fixture's name of the server's certificate
        const char* pinned;       // the certificate the account trusts; null: none
        const char* text;
        TlsVerdict verdict;
    } cases[] = {
        {"untrusted, STARTTLS", SECURITY_START_TLS, tls.untrusted.startTls, "untrusted", nullptr,
         "certificate not trusted", TLS_CERT_NOT_TRUSTED},
        {"untrusted, SMTP over TLS", SECURITY_TLS, tls.untrusted.smtps, "untrusted", nullptr,
         "certificate not trusted", TLS_CERT_NOT_TRUSTED},
        {"other host, STARTTLS", SECURITY_START_TLS, tls.otherHost.startTls, "other-host", nullptr,
         "certificate is for another host", TLS_CERT_OTHER_HOST},
        {"expired, SMTP over TLS", SECURITY_TLS, tls.expired.smtps, "expired", nullptr, "certificate expired",
         TLS_CERT_EXPIRED},
        {"expired while another is trusted", SECURITY_TLS, tls.expired.smtps, "expired", "untrusted",
         "certificate expired", TLS_CERT_EXPIRED},
    };
    for (const auto& c : cases) {
        const std::string lport = "lport=" + std::to_string(c.port) + ",";
        const size_t ended = EndedWithoutAuth(lport);
        for (bool asking : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (asking ? ", declined" : ", nobody asked"));
            g_question = Question();
            const std::string subject = std::string("Refused: ") + c.name;
            SendJob* job = Job(c.security, c.port, subject);
            SetJobText(&job->login, user.c_str());
            SetJobText(&job->password, "refused-pw");
            if (c.pinned != nullptr)
                SetJobText(&job->trustedCert, MailFixtureTlsThumbprint(tls, c.pinned).c_str());
            std::string text;
            EXPECT_EQ(Send(job, &text, asking ? AskSeam : nullptr), -1);
            EXPECT_EQ(text, c.text);
            ASSERT_EQ(g_question.asked.size(), asking ? 1u : 0u);
            if (asking) {
                EXPECT_EQ(g_question.asked[0].verdict, c.verdict);
                EXPECT_EQ(std::string(g_question.asked[0].thumbprint), MailFixtureTlsThumbprint(tls, c.certificate));
            }
            EXPECT_TRUE(MailFixtureArrived(servers, recipient, subject).empty());
        }
        // The server saw both connections end without an attempt to log in.
        EXPECT_TRUE(PumpUntil([&] { return EndedWithoutAuth(lport) >= ended + 2; }, 20000));
    }
    EXPECT_EQ(LogOf(user), "") << "no AUTH reached a server";
}

// "Trust" lets the send go on; the thumbprint the question saw, kept as the
// account keeps it, then lets the next sends through without asking, with
// STARTTLS and with SMTP over TLS alike (the server shows the same
// certificate on both).
TEST_F(SmtpTlsServerTest, TrustedCertificateSendsAndItsPinAloneLetsTheNextSendsThrough)
{
    g_question.answer = ST_OK;
    std::string text;
    ASSERT_EQ(Send(Job(SECURITY_START_TLS, tls.untrusted.startTls, "Trusted once"), &text), 0) << text;
    ASSERT_EQ(g_question.asked.size(), 1u);
    const std::string pin = g_question.asked[0].thumbprint;
    EXPECT_EQ(pin, MailFixtureTlsThumbprint(tls, "untrusted"));
    EXPECT_EQ(MailFixtureArrived(servers, recipient, "Trusted once").size(), 1u);

    g_question = Question();
    for (uint32_t security : {SECURITY_START_TLS, SECURITY_TLS}) {
        const std::string subject = "Pinned " + std::to_string(security);
        SendJob* job = Job(security, security == SECURITY_TLS ? tls.untrusted.smtps : tls.untrusted.startTls, subject);
        SetJobText(&job->trustedCert, pin.c_str());
        ASSERT_EQ(Send(job, &text), 0) << text;
        EXPECT_EQ(MailFixtureArrived(servers, recipient, subject).size(), 1u);
    }
    EXPECT_TRUE(g_question.asked.empty());
}

// The submission service without TLS does not offer STARTTLS: the session
// sends EHLO and nothing after it, the login least of all.
TEST_F(SmtpTlsServerTest, AServerWithoutStartTlsGetsNothingAfterEhlo)
{
    SendJob* job = Job(SECURITY_START_TLS, 0, "Never sent");
    SetJobText(&job->server, "127.0.0.1");
    ByteRelay relay(servers.submissionPort, "STARTTLS\r\n");
    job->port = relay.Port();
    std::string text;
    EXPECT_EQ(Send(job, &text), -1);
    EXPECT_EQ(text, "The server does not offer STARTTLS (encryption); neither the login nor the message was sent.");
    EXPECT_EQ(relay.ClientBytes(), "EHLO client.example\r\n");
    EXPECT_NE(relay.ServerBytes().find("250-AUTH "), std::string::npos) << "the server offered AUTH in the clear";
}

// On a system without TLS 1.2 a job that asks for TLS fails before it
// connects; one without TLS is sent as before.
TEST_F(SmtpTlsServerTest, ASystemWithoutTlsFailsTlsJobsAloneBeforeConnecting)
{
    const TlsSystemSeams noTls12 = {nullptr, RefuseTls12};
    SetTlsSystemSeams(&noTls12);
    SilentListener listener(SilentListener::kNeverAnswers);
    for (uint32_t security : {SECURITY_START_TLS, SECURITY_TLS}) {
        g_progress.clear();
        std::string text;
        EXPECT_EQ(Send(Job(security, listener.Port(), "No TLS"), &text), -1);
        EXPECT_EQ(text, "This system cannot make TLS 1.2 connections (it needs Windows 7 or later).");
        EXPECT_TRUE(g_progress.empty()) << "not even a connect: " << g_progress[0];
    }
    SendJob* job = Job(SECURITY_NONE, servers.submissionPort, "Clear without TLS");
    SetJobText(&job->server, "127.0.0.1");
    std::string text;
    EXPECT_EQ(Send(job, &text), 0) << text;
    EXPECT_EQ(MailFixtureArrived(servers, recipient, "Clear without TLS").size(), 1u);
}

// The "User unknown" report: sent while the user waits (the result window's
// "Return an ERROR"), a failing certificate brings up the prompt over the
// send progress dialog, and "Don't trust" fails the report; sent detached
// (a filter's action), it never asks and fails. Nothing arrives either way.
TEST_F(SmtpTlsServerTest, TheReportAsksOnlyWhenTheUserIsThere)
{
    const std::string returnTo = MailFixtureNewUser(servers, "tlsbounce", "bounce-pw");
    const std::string reporter = MailFixtureNewUser(servers, "tlsreport", "report-pw");
    ASSERT_FALSE(returnTo.empty() || reporter.empty());
    Account* account = AccountCreate();
    SetOwnedText(&account->Email, "bob@example.com");
    SetOwnedText(&account->SendServer, tls.host.c_str());
    account->SendPort = tls.untrusted.smtps;
    account->SendSecurity = SECURITY_TLS;
    account->SendTmout = 20;
    account->SendSecured = 1;
    SetOwnedText(&account->SendLogin, reporter.c_str());
    SetOwnedText(&account->SendPswd, "report-pw");
    const std::string text = "+OK\r\nReturn-Path: <" + returnTo + "@example.net>\r\nSubject: s\r\n\r\n.\r\n";
    const std::string lport = "lport=" + std::to_string(tls.untrusted.smtps) + ",";

    StatusCode result = ST_OK;
    DialogThread thread([&] { result = ReturnUserUnknown(nullptr, account, text.c_str(), false); });
    HWND prompt = thread.WaitForWindow(kPromptTitle, 30000);
    ASSERT_NE(prompt, nullptr);
    HWND owner = GetWindow(prompt, GW_OWNER);
    EXPECT_EQ(WindowText(owner), "Send Mail Progress...");
    EXPECT_FALSE(IsWindowEnabled(owner)) << "modal over the progress dialog";
    EXPECT_EQ(GetText(prompt, IDC_CERT_SERVER), tls.host);
    Click(prompt, IDCANCEL);
    ASSERT_TRUE(thread.Join(30000));
    EXPECT_EQ(result, ST_SERVER_ERROR);

    // Detached: the send's end shows as the server's record of a connection
    // that ended without an attempt to log in.
    const size_t ended = EndedWithoutAuth(lport);
    EXPECT_EQ(ReturnUserUnknown(nullptr, account, text.c_str(), true), ST_OK);
    EXPECT_TRUE(PumpUntil([&] { return EndedWithoutAuth(lport) > ended; }, 30000));
    EXPECT_EQ(FindWindowA(nullptr, kPromptTitle), nullptr);
    EXPECT_EQ(MailFixtureCountMessages(servers, returnTo), 0);
    EXPECT_EQ(LogOf(reporter), "") << "no AUTH reached the server";
    AccountRelease(account);
}

}  // namespace
