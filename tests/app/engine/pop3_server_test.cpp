// The POP3 session against the real test servers: a Dovecot POP3 server, and
// the same server through a Dante SOCKS 5 and SOCKS 4 proxy. Every test makes
// users of its own and changes their mailboxes on the server side directly.
#include "app/engine/mail_records.h"
#include "app/engine/pop3_session.h"
#include "app/engine/session_seams.h"
#include "common/fixed_text.h"
#include "session_checks.h"
#include "support/mail_fixture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

std::string Message(const std::string& subject)
{
    return "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: " + subject +
           "\r\nMessage-ID: <" + subject + "@example.org>\r\n\r\nThe body of " + subject +
           ".\r\n.a line that starts with a dot\r\n";
}

// The proxy settings the session reads through its seam.
struct ProxySetting {
    std::string host;  // "" for no proxy
    uint32_t param = 0;
} g_proxy;

StatusCode ProxySettingSeam(int number, intptr_t* value)
{
    if (g_proxy.host.empty())
        return ST_NOT_READY;
    if (number == 3) {
        *value = reinterpret_cast<intptr_t>(g_proxy.host.c_str());
        return ST_OK;
    }
    if (number == 4) {
        *value = intptr_t(g_proxy.param);
        return ST_OK;
    }
    return ST_NOT_READY;
}

struct Pop3ServerTest : ::testing::Test {
    static MailServers servers;
    static std::string loadError;
    Account* account = nullptr;
    std::string user;

    static void SetUpTestSuite()
    {
        if (!MailFixtureLoad(&servers, &loadError))
            servers.pop3Port = 0;
    }

    void SetUp() override
    {
        ASSERT_NE(servers.pop3Port, 0) << loadError;
        g_proxy = ProxySetting();
        SessionSeams seams = {};
        seams.getSetting = ProxySettingSeam;
        SetSessionSeams(&seams);
        account = AccountCreate();
        SetOwnedText(&account->ChkServer, servers.pop3Host.c_str());
        account->ChkPort = servers.pop3Port;
        account->ChkTmout = 10;
    }

    void TearDown() override
    {
        AccountRelease(account);
        SetSessionSeams(nullptr);
    }

    // A new user of the server, logged in to by the account, holding these
    // messages; returns their file names on the server.
    std::vector<std::string> NewUser(const std::vector<std::string>& subjects, const char* password = "s3cret pw")
    {
        std::vector<std::string> files;
        user = MailFixtureNewUser(servers, "pop", password);
        EXPECT_FALSE(user.empty());
        SetOwnedText(&account->ChkLogin, user.c_str());
        SetOwnedText(&account->ChkPswd, password);
        for (const std::string& subject : subjects) {
            files.push_back(MailFixturePutMessage(servers, user, Message(subject)));
            EXPECT_FALSE(files.back().empty());
        }
        return files;
    }

    // One check as the check thread runs it.
    StatusCode Check() { return CheckAsTheCheckThread(account); }

    std::string Status() { return SessionStatus(); }

    // "subject=state" of every entry, sorted by subject.
    std::string Entries() { return EntriesBySubject(account); }

    // The number of messages on the server once it has carried out a QUIT:
    // the session does not wait for QUIT's reply, so the server may still be
    // removing deleted messages when the check returns. Waits up to five
    // seconds for the count to become `expected`.
    int CountOnServerSettled(int expected)
    {
        int count = MailFixtureCountMessages(servers, user);
        for (int i = 0; i < 50 && count != expected; ++i) {
            Sleep(100);
            count = MailFixtureCountMessages(servers, user);
        }
        return count;
    }

    MessageEntry* EntryWithSubject(const std::string& subject)
    {
        for (uint32_t i = 0; i < MailboxCount(account->Mailbox); ++i) {
            MessageEntry* e = MailboxEntryAt(account->Mailbox, i);
            if (subject == e->Subject)
                return e;
        }
        return nullptr;
    }
};

MailServers Pop3ServerTest::servers;
std::string Pop3ServerTest::loadError;

TEST_F(Pop3ServerTest, ListsAMailboxWithUserPassAndWithApop)
{
    const struct {
        uint8_t secured;
        const char* method;
    } cases[] = {{0, "method=PLAIN"}, {1, "method=APOP"}};
    for (const auto& c : cases) {
        MailboxDestroy(&account->Mailbox);
        account->ChkSecured = c.secured;
        NewUser({"alpha", "beta", "gamma"});
        ASSERT_EQ(Check(), ST_OK) << Status();
        EXPECT_EQ(Status(), "No errors");
        EXPECT_EQ(Entries(), "alpha=0 beta=0 gamma=0 ");
        const MessageEntry* beta = EntryWithSubject("beta");
        ASSERT_NE(beta, nullptr);
        EXPECT_STREQ(beta->From, "Ann <ann@example.org>");
        EXPECT_STREQ(beta->To, "bob@example.org");
        EXPECT_EQ(beta->Size, Message("beta").size()) << "the size the server listed";
        EXPECT_EQ(strlen(beta->Uidl), 16u) << "the server's UIDL: " << beta->Uidl;
        EXPECT_EQ(MailboxCounters(account->Mailbox)->NewCount, 3u);

        std::string logins = MailFixtureLogLines(servers.pop3LogFile, "Login: user=<" + user + ">");
        EXPECT_NE(logins.find(c.method), std::string::npos) << logins;
    }
}

TEST_F(Pop3ServerTest, RetrievesOneMessageByItsIdAsTheServerSendsIt)
{
    NewUser({"one", "two"});
    ASSERT_EQ(Check(), ST_OK) << Status();
    const MessageEntry* two = EntryWithSubject("two");
    ASSERT_NE(two, nullptr);
    CheckRequest request = {};
    request.Flags = REQ_RETRIEVE_WHOLE | REQ_NO_SAVE;
    request.Account = account;
    request.TargetUidl = two->Uidl;
    SessionRunBegin();
    EXPECT_EQ(Pop3Session(&request, nullptr), ST_OK) << Status();
    SessionRunEnd();
    ASSERT_NE(request.Buffer, nullptr);
    std::string reply = request.Buffer;
    free(request.Buffer);
    ASSERT_EQ(reply.compare(0, 3, "+OK"), 0) << reply;
    std::string stuffed = Message("two");
    stuffed.insert(stuffed.find("\r\n.a line") + 2, ".");
    EXPECT_EQ(reply.substr(reply.find("\r\n") + 2), stuffed + ".\r\n") << "the reply as the server sent it";
}

TEST_F(Pop3ServerTest, LaterChecksConfirmKnownDeleteMarkedAndDropVanishedMessages)
{
    std::vector<std::string> files = NewUser({"a-kept", "b-marked", "c-vanishing", "d-kept"});
    ASSERT_EQ(Check(), ST_OK) << Status();
    ASSERT_EQ(Entries(), "a-kept=0 b-marked=0 c-vanishing=0 d-kept=0 ");

    // The user reads one and marks one for deletion; another client removes
    // one on the server; a new one arrives.
    EntryWithSubject("d-kept")->State = MSG_READ;
    EntryWithSubject("b-marked")->State = MSG_DELETE;
    ASSERT_TRUE(MailFixtureRemoveMessage(servers, user, files[2]));
    ASSERT_FALSE(MailFixturePutMessage(servers, user, Message("e-new")).empty());

    ASSERT_EQ(Check(), ST_OK) << Status();
    EXPECT_EQ(Entries(), "a-kept=1 d-kept=2 e-new=0 ");
    EXPECT_EQ(CountOnServerSettled(3), 3) << "the marked message is gone on the server";
    const MailboxCounterSet* counters = MailboxCounters(account->Mailbox);
    EXPECT_EQ(counters->NewCount, 1u);
    EXPECT_EQ(counters->UnreadCount, 1u);
    EXPECT_EQ(counters->OldCount, 1u);

    // Nothing changed: every message is known and none is new.
    ASSERT_EQ(Check(), ST_OK) << Status();
    EXPECT_EQ(Entries(), "a-kept=1 d-kept=2 e-new=1 ");
    EXPECT_EQ(MailFixtureCountMessages(servers, user), 3);
}

TEST_F(Pop3ServerTest, WrongPasswordIsAServerErrorWithTheServersText)
{
    for (uint8_t secured : {0, 1}) {
        account->ChkSecured = secured;
        NewUser({"unread"});
        SetOwnedText(&account->ChkPswd, "not the password");
        EXPECT_EQ(Check(), ST_SERVER_ERROR) << "APOP " << int(secured);
        EXPECT_EQ(Status(), "[AUTH] Authentication failed.") << "APOP " << int(secured);
        EXPECT_EQ(MailboxCount(account->Mailbox), 0u);
    }
}

TEST_F(Pop3ServerTest, ChecksThroughTheSocksProxy)
{
    for (uint32_t version : {5u, 4u}) {
        MailboxDestroy(&account->Mailbox);
        NewUser({"proxied", "relayed"});
        std::string before = MailFixtureLogLines(servers.socksLogFile, "");
        g_proxy.host = "127.0.0.1";
        g_proxy.param = (version << 24) | servers.socksPort;
        ASSERT_EQ(Check(), ST_OK) << "SOCKS " << version << ": " << Status();
        EXPECT_EQ(Entries(), "proxied=0 relayed=0 ") << "SOCKS " << version;

        // The proxy logged the connection it relayed to the POP3 server, under
        // its rule for the version asked for: pass(1) SOCKS 4, pass(2) SOCKS 5.
        std::string after = MailFixtureLogLines(servers.socksLogFile, "");
        ASSERT_GT(after.size(), before.size());
        std::string added = after.substr(before.size());
        std::string relayed = (version == 4 ? "pass(1): tcp/connect" : "pass(2): tcp/connect");
        EXPECT_NE(added.find(relayed), std::string::npos) << added;
        EXPECT_NE(added.find(" 127.0.0.1." + std::to_string(servers.pop3Port)), std::string::npos) << added;
    }
}

} // namespace
