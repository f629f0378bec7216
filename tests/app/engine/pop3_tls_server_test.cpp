// The POP3 session over TLS against the real test servers: Dovecot with STLS
// and with TLS from the start, with a trusted certificate and with three
// that fail their check; the server without TLS; Dante as SOCKS 5 proxy; a
// relay that passes the bytes one at a time; aborts in a blocked handshake
// and a blocked receive; and a system without TLS. Every test makes users of
// its own.
#include "app/engine/mail_records.h"
#include "app/engine/net_connection.h"
#include "app/engine/pop3_session.h"
#include "app/engine/session_seams.h"
#include "common/fixed_text.h"
#include "support/byte_relay.h"
#include "session_checks.h"
#include "support/mail_fixture.h"
#include "support/silent_listener.h"
#include "support/tls_stand_ins.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Message(const std::string& subject)
{
    return "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: " + subject +
           "\r\nMessage-ID: <" + subject + "@example.org>\r\n\r\nThe body of " + subject +
           ".\r\n.a line that starts with a dot\r\n";
}

// What the session's seams saw and answer: the proxy, and the certificate
// prompt, which (like the program's) stores the thumbprint on "trust".
struct Seams {
    std::string proxyHost;
    uint32_t proxyParam = 0;
    StatusCode answer = ST_CANCELLED;
    std::vector<TlsCertificate> asked;
    std::vector<std::string> progress;
} g_seams;
// Set by the session's thread once the handshake has begun.
std::atomic<bool> g_tlsStarting{false};

StatusCode SettingSeam(int number, intptr_t* value)
{
    if (g_seams.proxyHost.empty())
        return ST_NOT_READY;
    if (number == 3)
        *value = reinterpret_cast<intptr_t>(g_seams.proxyHost.c_str());
    else if (number == 4)
        *value = intptr_t(g_seams.proxyParam);
    else
        return ST_NOT_READY;
    return ST_OK;
}

StatusCode ConfirmSeam(Account* account, const TlsCertificate* certificate)
{
    g_seams.asked.push_back(*certificate);
    if (g_seams.answer == ST_OK)
        SetOwnedText(&account->ChkTrustedCert, certificate->thumbprint);
    return g_seams.answer;
}

void ProgressSeam(const char* text, intptr_t)
{
    g_seams.progress.push_back(text);
    if (std::string(text) == "Starting encryption")
        g_tlsStarting = true;
}

struct Pop3TlsServerTest : ::testing::Test {
    static MailServers servers;
    static MailTlsServers tls;
    static std::string loadError;
    Account* account = nullptr;
    std::string user;

    static void SetUpTestSuite()
    {
        if (!MailFixtureLoad(&servers, &loadError) || !MailFixtureLoadTls(&tls, &loadError))
            servers.pop3Port = 0;
    }

    void SetUp() override
    {
        ASSERT_NE(servers.pop3Port, 0) << loadError;
        g_seams = Seams();
        SessionSeams seams = {};
        seams.getSetting = SettingSeam;
        seams.confirmCertificate = ConfirmSeam;
        SetSessionSeams(&seams);
        account = AccountCreate();
        SetOwnedText(&account->ChkServer, tls.host.c_str());
        account->ChkTmout = 20;
    }

    void TearDown() override
    {
        AccountRelease(account);
        SetSessionSeams(nullptr);
        SetTlsSystemSeams(nullptr);
    }

    // A new user of the servers, logged in to by the account, holding these
    // messages.
    void NewUser(const std::vector<std::string>& subjects)
    {
        user = MailFixtureNewUser(servers, "tls", "s3cret");
        ASSERT_FALSE(user.empty());
        SetOwnedText(&account->ChkLogin, user.c_str());
        SetOwnedText(&account->ChkPswd, "s3cret");
        for (const std::string& subject : subjects)
            ASSERT_FALSE(MailFixturePutMessage(servers, user, Message(subject)).empty());
    }

    void Use(uint32_t security, uint16_t port)
    {
        account->ChkSecurity = security;
        account->ChkPort = port;
    }

    // One check as the check thread runs it; userAsked as the queue says.
    StatusCode Check(bool userAsked = false) { return CheckAsTheCheckThread(account, userAsked, ProgressSeam); }

    // The whole reply to a retrieval of the entry with this subject.
    std::string Retrieve(const std::string& subject)
    {
        const MessageEntry* entry = nullptr;
        for (uint32_t i = 0; i < MailboxCount(account->Mailbox); ++i) {
            if (subject == MailboxEntryAt(account->Mailbox, i)->Subject)
                entry = MailboxEntryAt(account->Mailbox, i);
        }
        if (entry == nullptr)
            return "(no entry " + subject + ")";
        CheckRequest request = {};
        request.Flags = REQ_RETRIEVE_WHOLE | REQ_NO_SAVE;
        request.Account = account;
        request.TargetUidl = entry->Uidl;
        SessionRunBegin();
        StatusCode result = Pop3Session(&request, nullptr);
        SessionRunEnd();
        std::string reply = request.Buffer != nullptr ? request.Buffer : "";
        free(request.Buffer);
        return result == ST_OK ? reply : "(failed: " + Status() + ")";
    }

    std::string Status() { return SessionStatus(); }

    std::string Entries() { return EntriesBySubject(account); }

    // The login lines of this test's user in a server's log.
    std::string Logins(const std::string& logFile) const
    {
        return MailFixtureLogLines(logFile, "Login: user=<" + user + ">");
    }
};

MailServers Pop3TlsServerTest::servers;
MailTlsServers Pop3TlsServerTest::tls;
std::string Pop3TlsServerTest::loadError;

TEST_F(Pop3TlsServerTest, ChecksAndRetrievesWithStlsAndOverTls)
{
    const struct {
        const char* mode;
        uint32_t security;
        uint16_t port;
        uint8_t apop;
    } cases[] = {
        {"STLS", SECURITY_START_TLS, tls.trusted.stls, 0},
        {"POP3 over TLS", SECURITY_TLS, tls.trusted.tls, 0},
        {"POP3 over TLS with APOP", SECURITY_TLS, tls.trusted.tls, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        MailboxDestroy(&account->Mailbox);
        NewUser({"alpha", "beta"});
        Use(c.security, c.port);
        account->ChkSecured = c.apop;
        ASSERT_EQ(Check(), ST_OK) << Status();
        EXPECT_EQ(Status(), "No errors");
        EXPECT_EQ(Entries(), "alpha=0 beta=0 ");
        EXPECT_TRUE(g_seams.asked.empty()) << "a trusted certificate asks nothing";
        EXPECT_NE(std::find(g_seams.progress.begin(), g_seams.progress.end(), "Starting encryption"),
                  g_seams.progress.end());

        std::string stuffed = Message("beta");
        stuffed.insert(stuffed.find("\r\n.a line") + 2, ".");
        std::string reply = Retrieve("beta");
        ASSERT_EQ(reply.compare(0, 3, "+OK"), 0) << reply;
        EXPECT_EQ(reply.substr(reply.find("\r\n") + 2), stuffed + ".\r\n");

        // The server logged both logins as made over TLS.
        std::string logins = Logins(tls.logFile);
        EXPECT_EQ(std::count(logins.begin(), logins.end(), '\n'), 2) << logins;
        EXPECT_NE(logins.find(", TLS"), std::string::npos) << logins;
        EXPECT_NE(logins.find(c.apop ? "method=APOP" : "method=PLAIN"), std::string::npos) << logins;
        EXPECT_EQ(Logins(servers.pop3LogFile), "");
    }
}

// A certificate that fails its check ends the session before the login, with
// its reason as the status: at once in a check of a timer, and after the
// user declines to trust it in a check the user asked for.
TEST_F(Pop3TlsServerTest, CertificatesThatFailTheirCheckEndTheSessionBeforeTheLogin)
{
    const struct {
        const char* name;
        TlsServerPorts ports;
        const char* status;
        TlsVerdict verdict;
    } cases[] = {
        {"untrusted", tls.untrusted, "certificate not trusted", TLS_CERT_NOT_TRUSTED},
        {"other-host", tls.otherHost, "certificate is for another host", TLS_CERT_OTHER_HOST},
        {"expired", tls.expired, "certificate expired", TLS_CERT_EXPIRED},
    };
    NewUser({"unread"});
    for (const auto& c : cases) {
        for (uint32_t security : {SECURITY_START_TLS, SECURITY_TLS}) {
            for (bool userAsked : {false, true}) {
                SCOPED_TRACE(std::string(c.name) + (security == SECURITY_TLS ? ", TLS" : ", STLS") +
                             (userAsked ? ", asked by the user" : ", by a timer"));
                g_seams.asked.clear();
                Use(security, security == SECURITY_TLS ? c.ports.tls : c.ports.stls);
                EXPECT_EQ(Check(userAsked), ST_SERVER_ERROR);
                EXPECT_EQ(Status(), c.status);
                EXPECT_EQ(MailboxCount(account->Mailbox), 0u);
                ASSERT_EQ(g_seams.asked.size(), userAsked ? 1u : 0u);
                if (userAsked) {
                    const TlsCertificate& shown = g_seams.asked[0];
                    EXPECT_EQ(shown.verdict, c.verdict);
                    EXPECT_EQ(std::string(shown.thumbprint), MailFixtureTlsThumbprint(tls, c.name))
                        << "SHA-256 of the whole certificate";
                    EXPECT_NE(std::string(shown.subject).find(c.verdict == TLS_CERT_OTHER_HOST
                                                                  ? "CN=otherhost.example"
                                                                  : "CN=localhost"),
                              std::string::npos)
                        << shown.subject;
                    EXPECT_NE(std::string(shown.issuer).find(c.verdict == TLS_CERT_NOT_TRUSTED
                                                                 ? "Pigeonwatch Untrusted CA"
                                                                 : "Pigeonwatch Test CA"),
                              std::string::npos)
                        << shown.issuer;
                    EXPECT_EQ(shown.validUntil.year, c.verdict == TLS_CERT_EXPIRED ? 2021 : shown.validFrom.year + 5);
                }
            }
        }
    }
    EXPECT_EQ(Logins(tls.logFile), "") << "no login reached a server";
}

TEST_F(Pop3TlsServerTest, ServerWithoutStlsGetsNoLogin)
{
    NewUser({"unread"});
    Use(SECURITY_START_TLS, servers.pop3Port);  // the server with TLS off
    SetOwnedText(&account->ChkServer, servers.pop3Host.c_str());
    EXPECT_EQ(Check(true), ST_SERVER_ERROR);
    EXPECT_EQ(Status(), "The server does not offer STLS (encryption); the login was not sent.");
    EXPECT_EQ(Logins(servers.pop3LogFile), "");
    // The same account without security logs in there.
    Use(SECURITY_NONE, servers.pop3Port);
    ASSERT_EQ(Check(), ST_OK) << Status();
    EXPECT_NE(Logins(servers.pop3LogFile), "");
}

// "Trust this certificate" lets the check go on and pins the certificate:
// later checks pass without asking. A server that shows another certificate
// is checked in full and, in a check the user asked for, asks again.
TEST_F(Pop3TlsServerTest, TrustedCertificatePassesLaterChecksAndAChangedOneAsksAgain)
{
    NewUser({"first"});
    Use(SECURITY_TLS, tls.untrusted.tls);
    g_seams.answer = ST_OK;
    ASSERT_EQ(Check(true), ST_OK) << Status();
    ASSERT_EQ(g_seams.asked.size(), 1u);
    EXPECT_EQ(Entries(), "first=0 ");
    const std::string pinned = MailFixtureTlsThumbprint(tls, "untrusted");
    ASSERT_EQ(pinned.size(), 64u);
    ASSERT_NE(account->ChkTrustedCert, nullptr);
    EXPECT_EQ(std::string(account->ChkTrustedCert), pinned);

    // Pinned: a timer's check passes, with STLS too, and asks nothing.
    g_seams.asked.clear();
    ASSERT_FALSE(MailFixturePutMessage(servers, user, Message("second")).empty());
    ASSERT_EQ(Check(false), ST_OK) << Status();
    Use(SECURITY_START_TLS, tls.untrusted.stls);
    ASSERT_EQ(Check(true), ST_OK) << Status();
    EXPECT_TRUE(g_seams.asked.empty());
    EXPECT_EQ(Entries(), "first=1 second=1 ");

    // The pin as a certificate viewer shows it: capitals, colons.
    std::string shown;
    for (size_t i = 0; i < pinned.size(); i += 2)
        shown += (i > 0 ? ":" : "") + pinned.substr(i, 2);
    for (char& ch : shown)
        ch = char(toupper(static_cast<unsigned char>(ch)));
    SetOwnedText(&account->ChkTrustedCert, shown.c_str());
    ASSERT_EQ(Check(false), ST_OK) << Status();

    // Another certificate (here the expired one) is checked in full.
    Use(SECURITY_TLS, tls.expired.tls);
    g_seams.answer = ST_CANCELLED;
    EXPECT_EQ(Check(false), ST_SERVER_ERROR);
    EXPECT_EQ(Status(), "certificate expired");
    EXPECT_TRUE(g_seams.asked.empty());
    EXPECT_EQ(Check(true), ST_SERVER_ERROR);
    ASSERT_EQ(g_seams.asked.size(), 1u);
    EXPECT_EQ(g_seams.asked[0].verdict, TLS_CERT_EXPIRED);
    EXPECT_EQ(std::string(account->ChkTrustedCert), shown) << "declined: the pin stays";
}

TEST_F(Pop3TlsServerTest, ChecksOverTlsThroughTheSocks5Proxy)
{
    NewUser({"proxied"});
    std::string before = MailFixtureLogLines(servers.socksLogFile, "");
    g_seams.proxyHost = "127.0.0.1";
    g_seams.proxyParam = (5u << 24) | servers.socksPort;
    for (uint32_t security : {SECURITY_TLS, SECURITY_START_TLS}) {
        Use(security, security == SECURITY_TLS ? tls.trusted.tls : tls.trusted.stls);
        ASSERT_EQ(Check(), ST_OK) << Status();
    }
    EXPECT_EQ(Entries(), "proxied=1 ");
    std::string added = MailFixtureLogLines(servers.socksLogFile, "").substr(before.size());
    EXPECT_NE(added.find("pass(2): tcp/connect"), std::string::npos) << added;
    EXPECT_NE(added.find("." + std::to_string(tls.trusted.tls)), std::string::npos) << added;
    EXPECT_NE(added.find("." + std::to_string(tls.trusted.stls)), std::string::npos) << added;
}

// Through a relay that passes one byte at a time, the handshake messages and
// records arrive in the smallest pieces; through one that holds the end of
// the handshake back until the greeting follows, the greeting arrives in the
// same read as the last handshake message. Either way the session sees the
// same messages as directly, and sends whole records, the closing alert last.
TEST_F(Pop3TlsServerTest, PiecesAndCoalescedRecordsGiveTheSameResults)
{
    NewUser({"one", "two", "three"});
    const struct {
        const char* mode;
        uint32_t security;
        uint16_t port;
        const char* tlsAfter;
        ByteRelay::Mode relay;
    } cases[] = {
        {"POP3 over TLS, one byte at a time", SECURITY_TLS, tls.trusted.tls, "", ByteRelay::kOneByteAtATime},
        {"STLS, one byte at a time", SECURITY_START_TLS, tls.trusted.stls, "STLS\r\n", ByteRelay::kOneByteAtATime},
        {"POP3 over TLS, the greeting with the handshake", SECURITY_TLS, tls.trusted.tls, "",
         ByteRelay::kGreetingWithHandshake},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        MailboxDestroy(&account->Mailbox);
        Use(c.security, c.port);
        ASSERT_EQ(Check(), ST_OK) << Status();
        const std::string direct = Entries();
        const std::string directText = Retrieve("two");
        MailboxDestroy(&account->Mailbox);

        ByteRelay relay(c.port, c.tlsAfter, c.relay);
        account->ChkPort = relay.Port();
        ASSERT_EQ(Check(), ST_OK) << Status();
        EXPECT_EQ(Entries(), direct);
        std::vector<int> types = relay.ClientRecordTypes();
        ASSERT_GE(types.size(), 4u);
        EXPECT_EQ(std::count(types.begin(), types.end(), -1), 0) << "whole records only";
        EXPECT_EQ(types.front(), 22) << "the handshake first";
        EXPECT_EQ(types.back(), 21) << "the closing alert last";
        EXPECT_GE(std::count(types.begin(), types.end(), 23), 5) << "the commands as application data";

        ByteRelay again(c.port, c.tlsAfter, c.relay);
        account->ChkPort = again.Port();
        EXPECT_EQ(Retrieve("two"), directText);
    }
}

// An abort from another thread ends a session blocked in the handshake (a
// server that never answers the client's first message) and one blocked in a
// receive over TLS (the relay holds the server's reply to the login back),
// as it ends one without TLS: with "Operation canceled", long before the
// account's timeout.
TEST_F(Pop3TlsServerTest, AbortEndsABlockedHandshakeAndABlockedReceive)
{
    NewUser({"waiting"});
    account->ChkTmout = 600;
    for (bool handshake : {true, false}) {
        SCOPED_TRACE(handshake ? "in the handshake" : "in a receive");
        SilentListener silent(SilentListener::kNeverAnswers);
        ASSERT_TRUE(silent.Ready());
        ByteRelay relay(tls.trusted.tls, "", ByteRelay::kStallOnClientData);
        Use(SECURITY_TLS, handshake ? silent.Port() : relay.Port());
        std::atomic<bool> done{false};
        StatusCode result = ST_OK;
        g_tlsStarting = false;
        std::thread session([&] {
            result = Check();
            done = true;
        });
        if (handshake) {
            // The progress says that the handshake begins; the session waits
            // for an answer to its first message.
            for (int i = 0; i < 3000 && !done && !g_tlsStarting; ++i)
                Sleep(10);
            EXPECT_TRUE(g_tlsStarting);
        } else {
            ASSERT_TRUE(relay.WaitUntilStalled());
        }
        EXPECT_FALSE(done);
        SessionAbort(ST_CANCELLED);
        session.join();
        EXPECT_EQ(result, ST_CANCELLED);
        EXPECT_EQ(Status(), "Operation canceled");
        g_seams.progress.clear();
    }
}

// On a system without TLS 1.2 an account that asks for TLS fails at once,
// before it connects; every other account is checked as before.
TEST_F(Pop3TlsServerTest, SystemWithoutTlsFailsTlsAccountsAloneBeforeConnecting)
{
    NewUser({"plain"});
    const struct {
        const char* system;
        TlsSystemSeams seams;
    } cases[] = {
        {"no SSPI library", {"pigeonwatch-no-such-secur32.dll", nullptr}},
        {"SChannel without TLS 1.2", {nullptr, RefuseTls12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system);
        SetTlsSystemSeams(&c.seams);
        EXPECT_EQ(NetTlsAvailable(), kNetTlsUnavailable);
        for (uint32_t security : {SECURITY_START_TLS, SECURITY_TLS}) {
            SilentListener listener(SilentListener::kNeverAnswers);
            Use(security, listener.Port());
            g_seams.progress.clear();
            EXPECT_EQ(Check(true), ST_SERVER_ERROR);
            EXPECT_EQ(Status(), "This system cannot make TLS 1.2 connections (it needs Windows 7 or later).");
            EXPECT_TRUE(g_seams.progress.empty()) << "not even a connect: " << g_seams.progress[0];
        }
        MailboxDestroy(&account->Mailbox);
        SetOwnedText(&account->ChkServer, servers.pop3Host.c_str());
        Use(SECURITY_NONE, servers.pop3Port);
        EXPECT_EQ(Check(), ST_OK) << Status();
        EXPECT_EQ(Entries(), "plain=0 ");
        SetOwnedText(&account->ChkServer, tls.host.c_str());
    }
    SetTlsSystemSeams(nullptr);
    EXPECT_EQ(NetTlsAvailable(), 0);
}

} // namespace
