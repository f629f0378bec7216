// The POP3 session against a scripted peer: each case is a server script, the
// commands the client is expected to send, the result and the mailbox after.
#include "app/engine/mail_records.h"
#include "app/engine/net_connection.h"
#include "app/engine/pop3_session.h"
#include "app/engine/session_seams.h"
#include "common/fixed_text.h"
#include "support/scripted_peer.h"
#include "support/silent_listener.h"

#include <gtest/gtest.h>

#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Ok(const std::string& text = "") { return "+OK" + (text.empty() ? "" : " " + text) + "\r\n"; }
std::string Err(const std::string& text) { return "-ERR " + text + "\r\n"; }
std::string Multi(const std::string& lines) { return "+OK\r\n" + lines + ".\r\n"; }
std::string Headers(const std::string& subject, const std::string& messageId = "")
{
    std::string text = "Received: by x; Tue, 10 Dec 2002 14:03:01 -0500\r\nFrom: Ann <ann@example.org>\r\n"
                       "To: bob@example.org\r\nSubject: " + subject + "\r\n";
    if (!messageId.empty())
        text += "Message-ID: " + messageId + "\r\n";
    return Multi(text + "\r\n");
}

// The collaborators, as a test sets them.
struct FakeCollaborators {
    // Every filter call returns this value. Tests set it per case to choose the actions the
    // session then carries out for the message.
    uint32_t filterAction = 0;
    // Every save returns this. The filter rows named "without folder" set 1 and the other rows 0,
    // and their expected results show how the session treats each.
    StatusCode saveResult = 1;
    // Only ST_OK makes askPassword hand back a copy of password. Any other code leaves the
    // out-pointer null and is returned to the session as the prompt's outcome.
    StatusCode passwordResult = ST_NOT_READY;
    std::string password;
    // Counts prompts, so a test can tell a kept password from a freshly asked one.
    int passwordAsked = 0;
    std::vector<std::string> saved;       // "id partial quiet" of every save
    std::vector<std::string> saveTexts;   // the reply text of every save
    // The header text passed to showFiltered, one item per call.
    std::vector<std::string> shown;
    // The header text passed to returnUserUnknown, one item per call. The return-to-sender tests
    // check when these arrive, not only that they do.
    std::vector<std::string> returned;
    // What setting 18 answers. The filter cases set 7 and then expect "TOP 1 7" on the wire.
    intptr_t linesToDownload = 10;
    // While null, settings 3 and 4 report ST_NOT_READY. Once set, setting 3 answers this pointer
    // and setting 4 answers proxyParam.
    const char* proxyServer = nullptr;
    intptr_t proxyParam = 0;
    // Makes the filter callback throw std::bad_alloc, so the session's handling of exhausted
    // memory can be driven from outside.
    bool filterRunsOutOfMemory = false;
} g_fake;

// InstallFakes points each session seam at a capture-less lambda that reads and records through
// g_fake, so all of a test's settings and observations go through that one global. SetUp resets it
// first, and TearDown passes null to SetSessionSeams again.
void InstallFakes()
{
    // Zero-initialised, so a seam not assigned below stays null.
    SessionSeams seams = {};
    seams.filterAction = [](void*, const char*) {
        if (g_fake.filterRunsOutOfMemory)
            throw std::bad_alloc();
        return g_fake.filterAction;
    };
    // Each save records "<id> whole|partial quiet|loud" and the exact text it was given, then
    // returns saveResult. For example, a whole, quiet save of "a" records "a whole quiet".
    seams.saveMessage = [](Account*, const char* id, bool partial, bool quiet, const char* text) {
        g_fake.saved.push_back(std::string(id) + (partial ? " partial" : " whole") + (quiet ? " quiet" : " loud"));
        g_fake.saveTexts.push_back(text);
        return g_fake.saveResult;
    };
    seams.showFiltered = [](Account*, const char* text) { g_fake.shown.push_back(text); };
    seams.returnUserUnknown = [](Account*, const char* text) { g_fake.returned.push_back(text); };
    seams.askPassword = [](Account*, char** password) {
        ++g_fake.passwordAsked;
        *password = g_fake.passwordResult == ST_OK ? DuplicateText(g_fake.password.c_str()) : nullptr;
        return g_fake.passwordResult;
    };
    // Answers only settings 3, 4 and 18. Any other number, or 3 and 4 without a proxy server,
    // returns ST_NOT_READY and leaves *value as it was.
    seams.getSetting = [](int number, intptr_t* value) {
        if (number == 3 && g_fake.proxyServer != nullptr)
            *value = reinterpret_cast<intptr_t>(g_fake.proxyServer);
        else if (number == 4 && g_fake.proxyServer != nullptr)
            *value = g_fake.proxyParam;
        else if (number == 18)
            *value = g_fake.linesToDownload;
        else
            return StatusCode(ST_NOT_READY);
        return StatusCode(ST_OK);
    };
    SetSessionSeams(&seams);
}

// Each test gets fresh collaborators and an account aimed at loopback with login "joe", password
// "secret" and a two-second timeout. The account is wrapped in one session run from SetUp to
// TearDown.
struct Pop3Test : ::testing::Test {
    Account* account = nullptr;

    void SetUp() override
    {
        // Reset before installing, so counters and recorded lists from an earlier test cannot leak
        // into this one.
        g_fake = FakeCollaborators();
        InstallFakes();
        account = AccountCreate();
        SetOwnedText(&account->ChkServer, "127.0.0.1");
        SetOwnedText(&account->ChkLogin, "joe");
        SetOwnedText(&account->ChkPswd, "secret");
        // Kept short so that tests whose peer stays silent finish quickly.
        account->ChkTmout = 2;
        // Opens the run that TearDown closes. Tests that cancel close and reopen it themselves,
        // because a cancel goes on ending the sessions of the same run.
        SessionRunBegin();
    }
    void TearDown() override
    {
        // Undone in reverse order of SetUp: the run ends before the account it used is released.
        SessionRunEnd();
        AccountRelease(account);
        SetSessionSeams(nullptr);
    }

    // AddEntry seeds the mailbox with an already known message. CopyText bounds the id by the
    // entry's own buffer, and a failed add stops the test at once.
    void AddEntry(const char* uidl, uint32_t state)
    {
        MessageEntry entry = {};
        CopyText(entry.Uidl, sizeof entry.Uidl, uidl);
        entry.State = state;
        ASSERT_EQ(MailboxAdd(&account->Mailbox, &entry), ST_OK);
    }

    // Runs one check as the check thread does: prepare, session, recount.
    StatusCode Check(ScriptedPeer& peer, SessionProgressFn progress = nullptr)
    {
        // Taken from the peer on every call, since each ScriptedPeer listens on its own port.
        account->ChkPort = peer.Port();
        // Preparing before and recounting after the session is the check thread's order. The flag
        // passed here is the account's DontCleanOldMsgs, which decides whether entries the server
        // no longer lists survive.
        MailboxPrepare(account->Mailbox, account->DontCleanOldMsgs != 0, false);
        CheckRequest request = {};
        request.Account = account;
        StatusCode result = Pop3Session(&request, progress);
        // The recount is given the session's result, so which entries are kept or dropped can
        // depend on whether the session succeeded.
        MailboxRecount(account->Mailbox, result);
        return result;
    }

    // Status reads the text the session left for its last outcome, at most 96 bytes including the
    // terminator.
    std::string Status()
    {
        char text[96];
        SessionStatusText(text, sizeof text);
        return text;
    }

    // Entries renders the mailbox as "uidl=state " pairs in mailbox order. Two entries give "aaa=1
    // bbb=2 ", and an empty mailbox gives "".
    std::string Entries()
    {
        std::string list;
        for (uint32_t i = 0; i < MailboxCount(account->Mailbox); ++i) {
            const MessageEntry* e = MailboxEntryAt(account->Mailbox, i);
            list += std::string(e->Uidl) + "=" + std::to_string(e->State) + " ";
        }
        return list;
    }
};

// The greeting used by most scripts. It carries no "<...>" timestamp, so logins against it use
// USER and PASS rather than APOP.
const std::string kGreeting = Ok("POP3 ready");

TEST_F(Pop3Test, ChecksNewMessagesWholeAndInPieces)
{
    // The same exchange is delivered in the pieces counts 0, 1 and 3, so parsing must not depend
    // on how the bytes are split on arrival.
    for (size_t pieces : {size_t(0), size_t(1), size_t(3)}) {
        // Each round starts from an empty mailbox, so both messages are new again.
        MailboxDestroy(&account->Mailbox);
        ScriptedPeer peer({Pop3Script(kGreeting,
                                      {Ok(), Ok("logged in"), Ok("2 6000"), Multi("1 aaa\r\n2 bbb\r\n"),
                                       Headers("first"), Ok("1 5120"), Headers("=?x?= second"), Ok("2 0")},
                                      pieces)});
        // Static, so that the capture-less progress lambda can still reach it and convert to a
        // plain function pointer.
        static std::vector<std::string> progress;
        progress.clear();
        EXPECT_EQ(Check(peer, [](const char* text, intptr_t) { progress.push_back(text); }), ST_OK)
            << "pieces of " << pieces;
        // For each new message the session first fetches its headers with TOP n 0, then its size
        // with LIST n, and sends QUIT only after the last one.
        EXPECT_EQ(peer.Transcript(),
                  "USER joe\r\nPASS secret\r\nSTAT\r\nUIDL\r\nTOP 1 0\r\nLIST 1\r\nTOP 2 0\r\nLIST 2\r\nQUIT\r\n");
        // The progress texts come in a fixed order: connection steps, login, then a "Process" and
        // a "Retrieving" text per message counted against STAT's total of 2.
        EXPECT_EQ(progress, (std::vector<std::string>{"Initializing", "Finding host", "Connecting", "Connected",
                                                      "Authorizing", "Checking mail", "Process message 1 of 2",
                                                      "Retrieving message 1 of 2", "Process message 2 of 2",
                                                      "Retrieving message 2 of 2", "Disconnecting"}));
        EXPECT_EQ(Status(), "No errors");
        ASSERT_EQ(MailboxCount(account->Mailbox), 2u);
        const MessageEntry* first = MailboxEntryAt(account->Mailbox, 0);
        EXPECT_STREQ(first->Uidl, "aaa");
        EXPECT_STREQ(first->From, "Ann <ann@example.org>");
        EXPECT_STREQ(first->To, "bob@example.org");
        EXPECT_STREQ(first->Subject, "first");
        // A LIST size of 5120 bytes is shown as "5.0KB", while the second message's size of 0 is
        // shown as the bare "0".
        EXPECT_STREQ(first->SizeText, "5.0KB");
        EXPECT_EQ(first->Size, 5120u);
        // The year and month come from the Received header's date, 10 Dec 2002, since Headers
        // writes no Date line.
        EXPECT_EQ(first->Date.year, 2002) << "dated by its Received header";
        EXPECT_EQ(first->Date.month, 12);
        EXPECT_EQ(first->State, MSG_NEW);
        const MessageEntry* second = MailboxEntryAt(account->Mailbox, 1);
        EXPECT_STREQ(second->Subject, "=?x?= second") << "not an encoded word: kept as it is";
        EXPECT_STREQ(second->SizeText, "0");
        EXPECT_EQ(MailboxCounters(account->Mailbox)->NewCount, 2u);
    }
}

// Listed entries keep their state. The one marked MSG_DELETE is deleted with DELE 3, the number
// UIDL gave it, and entries UIDL no longer names are dropped whether marked or not.
TEST_F(Pop3Test, KnownMessagesAreConfirmedMarkedOnesDeletedVanishedOnesDropped)
{
    AddEntry("aaa", MSG_UNREAD);
    AddEntry("bbb", MSG_READ);
    AddEntry("ccc", MSG_DELETE);
    AddEntry("gone", MSG_READ);
    AddEntry("gone-marked", MSG_DELETE);
    ScriptedPeer peer({Pop3Script(kGreeting, {Ok(), Ok(), Ok("3 300"), Multi("1 aaa\r\n2 bbb\r\n3 ccc\r\n"),
                                              Ok("deleted")})});
    EXPECT_EQ(Check(peer), ST_OK);
    EXPECT_EQ(peer.Transcript(), "USER joe\r\nPASS secret\r\nSTAT\r\nUIDL\r\nDELE 3\r\nQUIT\r\n");
    // "ccc" is gone after its accepted DELE and QUIT. "gone" and "gone-marked" are gone because
    // the server did not list them.
    EXPECT_EQ(Entries(), "aaa=1 bbb=2 ");
}

// The server deletes a message only when the session ends with QUIT: after a
// failure the entry stays marked, so that the next check deletes it again
// instead of finding it as a new message.
TEST_F(Pop3Test, DeletedEntryStaysMarkedWhenTheSessionFailsBeforeQuit)
{
    AddEntry("aaa", MSG_DELETE);
    AddEntry("bbb", MSG_READ);
    AddEntry("ccc", MSG_DELETE);
    ScriptedPeer peer({Pop3Script(kGreeting, {Ok(), Ok(), Ok("3 300"), Multi("1 aaa\r\n2 bbb\r\n3 ccc\r\n"),
                                              Ok("deleted"), Err("busy")})});
    // The -ERR to the second DELE ends the session with ST_SERVER_ERROR before any QUIT is sent.
    EXPECT_EQ(Check(peer), ST_SERVER_ERROR);
    EXPECT_EQ(peer.Transcript(), "USER joe\r\nPASS secret\r\nSTAT\r\nUIDL\r\nDELE 1\r\nDELE 3\r\n");
    // Both marked entries keep state 3, including "aaa" whose DELE the server accepted.
    EXPECT_EQ(Entries(), "aaa=3 bbb=2 ccc=3 ");

    ScriptedPeer again({Pop3Script(kGreeting, {Ok(), Ok(), Ok("3 300"), Multi("1 aaa\r\n2 bbb\r\n3 ccc\r\n"),
                                               Ok("deleted"), Ok("deleted")})});
    EXPECT_EQ(Check(again), ST_OK);
    EXPECT_EQ(again.Transcript(), "USER joe\r\nPASS secret\r\nSTAT\r\nUIDL\r\nDELE 1\r\nDELE 3\r\nQUIT\r\n");
    // This time QUIT was accepted, so both deleted entries leave the mailbox and only "bbb"
    // remains.
    EXPECT_EQ(Entries(), "bbb=2 ");
}

TEST_F(Pop3Test, KeepRemovedAccountKeepsVanishedEntries)
{
    // With this set, entries the server no longer lists are kept unless they are marked for
    // deletion.
    account->DontCleanOldMsgs = 1;
    AddEntry("aaa", MSG_NEW);
    AddEntry("gone", MSG_READ);
    AddEntry("gone-marked", MSG_DELETE);
    // STAT reports no messages, so the session skips UIDL and goes straight to QUIT.
    ScriptedPeer peer({Pop3Script(kGreeting, {Ok(), Ok(), Ok("0 0")})});
    EXPECT_EQ(Check(peer), ST_OK);
    EXPECT_EQ(peer.Transcript(), "USER joe\r\nPASS secret\r\nSTAT\r\nQUIT\r\n");
    // The entry added as MSG_NEW comes out as 1, the state an unread entry shows above. "gone" is
    // kept and "gone-marked" is dropped.
    EXPECT_EQ(Entries(), "aaa=1 gone=2 ");
}

// With the default keep setting, a server that reports no messages leaves the mailbox empty,
// whatever states the entries had.
TEST_F(Pop3Test, EmptyServerDropsEveryEntry)
{
    AddEntry("aaa", MSG_NEW);
    AddEntry("bbb", MSG_READ);
    ScriptedPeer peer({Pop3Script(kGreeting, {Ok(), Ok(), Ok("0 0")})});
    EXPECT_EQ(Check(peer), ST_OK);
    EXPECT_EQ(Entries(), "");
}

// With UIDL refused, the session lists with LIST and names each message by the Message-ID in its
// TOP headers. A message whose id is already known is only confirmed, with no LIST n. One without
// a Message-ID gets the id " ".
TEST_F(Pop3Test, WithoutUidlMessagesAreNamedByMessageId)
{
    AddEntry("<known@x>", MSG_READ);
    // The id is 204 characters long: "<", 200 letters and "@x>".
    const std::string longId = "<" + std::string(200, 'm') + "@x>";
    ScriptedPeer peer({Pop3Script(kGreeting, {Ok(), Ok(), Ok("3 3000"), Err("unknown command"),
                                              Multi("1 100\r\n2 200\r\n3 300\r\n"),
                                              Headers("one", "<known@x>"), Headers("two"), Ok("2 200"),
                                              Headers("three", longId), Ok("3 300")})});
    EXPECT_EQ(Check(peer), ST_OK);
    EXPECT_EQ(peer.Transcript(), "USER joe\r\nPASS secret\r\nSTAT\r\nUIDL\r\nLIST\r\nTOP 1 0\r\nTOP 2 0\r\n"
                                 "LIST 2\r\nTOP 3 0\r\nLIST 3\r\nQUIT\r\n");
    ASSERT_EQ(MailboxCount(account->Mailbox), 3u);
    EXPECT_EQ(MailboxEntryAt(account->Mailbox, 0)->State, MSG_READ);
    EXPECT_STREQ(MailboxEntryAt(account->Mailbox, 1)->Uidl, " ");
    // An id taken from Message-ID is cut to its first 127 characters, one fewer than the 128 kept
    // from a UIDL in the next test.
    EXPECT_EQ(std::string(MailboxEntryAt(account->Mailbox, 2)->Uidl), longId.substr(0, 127));
}

TEST_F(Pop3Test, LongUidlIsCutTo128Characters)
{
    const std::string id(200, 'x');
    // A 200-character UIDL is listed for message number 3. Only the id kept in the mailbox is
    // checked here.
    ScriptedPeer peer({Pop3Script(kGreeting, {Ok(), Ok(), Ok("1 10"), Multi("3 " + id + "\r\n"), Headers("a"),
                                              Ok("3 10")})});
    EXPECT_EQ(Check(peer), ST_OK);
    ASSERT_EQ(MailboxCount(account->Mailbox), 1u);
    EXPECT_EQ(std::string(MailboxEntryAt(account->Mailbox, 0)->Uidl), id.substr(0, 128));
}

// When ids come from Message-ID, a deletion mark is carried out only if its id names exactly one
// message on the server and one entry. Otherwise the mark is kept, no DELE is sent, and the status
// names the reason.
TEST_F(Pop3Test, MarkWhoseIdIsNotUniqueIsKeptWithoutUidl)
{
    const struct {
        const char* name;
        std::vector<std::pair<const char*, uint32_t>> entries;
        std::vector<std::string> replies;  // after USER, PASS, STAT, UIDL refused, LIST
        std::string commands;              // after USER, PASS, STAT, UIDL, LIST
        std::string after;
    } cases[] = {
        {"the id names two messages",
         {{"<same@x>", MSG_DELETE}, {"<alone@x>", MSG_DELETE}},
         {Multi("1 1\r\n2 1\r\n3 1\r\n"), Headers("a", "<same@x>"), Headers("b", "<same@x>"),
          Headers("c", "<alone@x>"), Ok("deleted")},
         "TOP 1 0\r\nTOP 2 0\r\nTOP 3 0\r\nDELE 3\r\nQUIT\r\n",
         "<same@x>=3 "},
        {"the id names two entries, the marked one second",
         {{" ", MSG_UNREAD}, {" ", MSG_DELETE}},
         {Multi("1 1\r\n"), Headers("a")},
         "TOP 1 0\r\nQUIT\r\n",
         " =1  =3 "},
    };
    for (const auto& c : cases) {
        MailboxDestroy(&account->Mailbox);
        for (const auto& entry : c.entries)
            AddEntry(entry.first, entry.second);
        // The common opening is USER, PASS and STAT accepted and UIDL refused with Err("no"), so
        // every id comes from a Message-ID header.
        std::vector<std::string> replies = {Ok(), Ok(), Ok("3 300"), Err("no")};
        replies.insert(replies.end(), c.replies.begin(), c.replies.end());
        ScriptedPeer peer({Pop3Script(kGreeting, replies)});
        EXPECT_EQ(Check(peer), ST_OK) << c.name;
        EXPECT_EQ(peer.Transcript(), "USER joe\r\nPASS secret\r\nSTAT\r\nUIDL\r\nLIST\r\n" + c.commands) << c.name;
        // In the first case "<alone@x>" is deleted with DELE 3 and vanishes, while "<same@x>"
        // keeps its mark. In the second case both " " entries stay as they were.
        EXPECT_EQ(Entries(), c.after) << c.name << ": the ambiguous mark stays, a unique one is carried out";
        EXPECT_EQ(Status(), "Not deleted: a marked message shares its id with another one.") << c.name;
    }
}

// Each refusal or malformed reply ends the session. The status is the server's own text where it
// sent one, and a fixed text otherwise.
TEST_F(Pop3Test, RefusalsAndMalformedRepliesRecordTheServersText)
{
    const struct {
        const char* name;
        std::string greeting;
        std::vector<std::string> replies;
        StatusCode result;
        std::string status;
    } cases[] = {
        {"greeting refused", Err("go away\r\nmore"), {}, ST_SERVER_ERROR, "go away\r\nmore"},
        {"greeting garbage", "hello\r\n", {}, ST_SERVER_ERROR, "UNKNOWN POP3 response"},
        {"wrong password", kGreeting, {Ok(), Err("[AUTH] Authentication failed.")}, ST_SERVER_ERROR,
         "[AUTH] Authentication failed."},
        {"STAT refused", kGreeting, {Ok(), Ok(), Err("locked\r\nsecond line")}, ST_SERVER_ERROR, "locked"},
        {"multi-line -ERR ends at its line", kGreeting,
         {Ok(), Ok(), Ok("1 1"), Multi("1 a\r\n"), Err("no such message")}, ST_SERVER_ERROR, "no such message"},
        {"empty listing", kGreeting, {Ok(), Ok(), Ok("1 1"), "+OK\r\n.\r\n"}, ST_OK, "No errors"},
        {"line without blank", kGreeting, {Ok(), Ok(), Ok("1 1"), Multi("1\r\n")}, ST_SERVER_ERROR,
         "The server sent a malformed message listing."},
        {"over-long number", kGreeting, {Ok(), Ok(), Ok("1 1"), Multi(std::string(100, '7') + " a\r\n")},
         ST_SERVER_ERROR, "The server sent a malformed message listing."},
    };
    for (const auto& c : cases) {
        MailboxDestroy(&account->Mailbox);
        ScriptedPeer peer({Pop3Script(c.greeting, c.replies)});
        EXPECT_EQ(Check(peer), c.result) << c.name;
        // Trailing CR and LF are trimmed from the expected text. The greeting's "go away\r\nmore"
        // is kept whole, so the greeting's text survives past its line break, while STAT's reply
        // yields only "locked".
        EXPECT_EQ(Status(), std::string(c.status).substr(0, std::string(c.status).find_last_not_of("\r\n") + 1))
            << c.name;
        peer.Transcript();
    }
}

// An account that wants encryption never falls back to a clear connection:
// a server that does not offer STLS, refuses it, or breaks off the handshake
// ends the session before anything of the login is sent.
TEST_F(Pop3Test, EncryptionThatCannotBeHadEndsTheSessionBeforeTheLogin)
{
    const std::string notOffered = "The server does not offer STLS (encryption); the login was not sent.";
    const std::string refused = "The server refused STLS (encryption); the login was not sent.";
    const struct {
        const char* name;
        uint32_t security;
        std::vector<PeerStep> script;
        std::string transcript;  // what the client sent in the clear; "*" ends with its TLS handshake
        std::string status;
    } cases[] = {
        {"CAPA without STLS", SECURITY_START_TLS,
         {Send(kGreeting), ReadLine(), Send(Multi("TOP\r\nUSER\r\nSTLSX\r\n")), Silence()}, "CAPA\r\n", notOffered},
        {"STLS refused", SECURITY_START_TLS,
         {Send(kGreeting), ReadLine(), Send(Multi("stls\r\nUSER\r\n")), ReadLine(), Send(Err("not now")), Silence()},
         "CAPA\r\nSTLS\r\n", refused},
        {"no CAPA, STLS refused", SECURITY_START_TLS,
         {Send(kGreeting), ReadLine(), Send(Err("unknown command")), ReadLine(), Send(Err("unknown command")),
          Silence()},
         "CAPA\r\nSTLS\r\n", refused},
        {"STLS accepted, then the server closes", SECURITY_START_TLS,
         {Send(kGreeting), ReadLine(), Send(Multi("STLS\r\n")), ReadLine(), Send(Ok("Begin TLS")), Close()},
         "CAPA\r\nSTLS\r\n", "Connection reset by peer"},
        {"a server without TLS answers the handshake", SECURITY_TLS, {Send(kGreeting), Silence()}, "*",
         "The encrypted connection (TLS) with the server could not be made."},
        {"a security setting this program does not know", 3, {}, "",
         "The account's security setting is unknown; nothing was sent."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // ChkSecurity chooses how the connection is secured. The value 3 is none of the known
        // settings and ends the session before any connection is made.
        account->ChkSecurity = c.security;
        std::vector<std::vector<PeerStep>> connections;
        // The unknown-setting case gets no scripted connection. Stop is then called below, since
        // the session never connects.
        if (!c.script.empty())
            connections.push_back(c.script);
        ScriptedPeer peer(connections);
        EXPECT_EQ(Check(peer), ST_SERVER_ERROR);
        EXPECT_EQ(Status(), c.status);
        if (connections.empty())
            peer.Stop();
        std::string sent = peer.Transcript();
        // In every case no USER command reaches the peer, encrypted or not.
        EXPECT_EQ(sent.find("USER"), std::string::npos) << sent;
        if (c.transcript == "*") {
            EXPECT_EQ(sent.substr(0, 1), "\x16") << "a TLS handshake record";
        } else {
            EXPECT_EQ(sent, c.transcript);
        }
    }
}

TEST_F(Pop3Test, SilentServerTimesOut)
{
    // A one-second timeout keeps both silent waits short.
    account->ChkTmout = 1;
    {
        ScriptedPeer peer({{Silence()}});
        // No greeting at all gives ST_TIMEOUT. A timeout while waiting for the answer to PASS
        // gives ST_SERVER_ERROR, with the same status text.
        EXPECT_EQ(Check(peer), ST_TIMEOUT) << "no greeting";
        EXPECT_EQ(Status(), "Connection timed out");
    }
    {
        ScriptedPeer peer({Pop3Script(kGreeting, {Ok(), "<silence>"})});
        EXPECT_EQ(Check(peer), ST_SERVER_ERROR) << "no answer to PASS";
        EXPECT_EQ(Status(), "Connection timed out");
    }
}

TEST_F(Pop3Test, ConnectionRefusedIsAServerError)
{
    // A port that was free a moment ago has no listener.
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left zero, so the system picks a free one, which getsockname reads back.
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    int length = sizeof address;
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    // Closing the probe frees the port, so nothing listens there when the session connects.
    closesocket(probe);
    account->ChkPort = ntohs(address.sin_port);
    CheckRequest request = {};
    request.Account = account;
    // Called directly rather than through Check, so the mailbox is neither prepared nor recounted
    // around the refused connect.
    EXPECT_EQ(Pop3Session(&request, nullptr), ST_SERVER_ERROR);
    EXPECT_EQ(Status(), "Connection refused");
}

TEST_F(Pop3Test, ApopIsUsedWhenTheGreetingCarriesATimestamp)
{
    // With ChkSecured set, the session logs in with APOP when the greeting carries a complete
    // "<...>" timestamp. An unclosed "<" or no timestamp falls back to USER and PASS.
    account->ChkSecured = 1;
    SetOwnedText(&account->ChkLogin, "mrose");
    SetOwnedText(&account->ChkPswd, "tanstaaf");
    const struct {
        std::string greeting;
        std::string login;
    } cases[] = {
        {Ok("POP3 server ready <1896.697170952@dbc.mtview.ca.us>"),
         "APOP mrose c4c9334bac560ecc979e58001b3e22fb\r\n"},
        {Ok("POP3 server ready <1896.697170952@dbc"), "USER mrose\r\nPASS tanstaaf\r\n"},
        {Ok("POP3 server ready"), "USER mrose\r\nPASS tanstaaf\r\n"},
    };
    for (const auto& c : cases) {
        // APOP logs in with one command, so its script holds one reply fewer before the answer to
        // STAT.
        bool apop = c.login.rfind("APOP", 0) == 0;
        std::vector<std::string> replies = apop ? std::vector<std::string>{Ok(), Ok("0 0")}
                                                : std::vector<std::string>{Ok(), Ok(), Ok("0 0")};
        ScriptedPeer peer({Pop3Script(c.greeting, replies)});
        EXPECT_EQ(Check(peer), ST_OK);
        EXPECT_EQ(peer.Transcript(), c.login + "STAT\r\nQUIT\r\n");
    }
}

TEST_F(Pop3Test, LoginValuesThatWouldBreakTheCommandLineAreRefusedUnsent)
{
    const struct {
        const char* login;
        std::string password;
        const char* status;
    } cases[] = {
        {"joe\r\nDELE 1", "pw", "The login name or password contains a line break; it was not sent."},
        {"joe", "pw\nDELE 1", "The login name or password contains a line break; it was not sent."},
        {"joe", std::string(300, 'p'), "The login name or password is too long; it was not sent."},
    };
    for (const auto& c : cases) {
        SetOwnedText(&account->ChkLogin, c.login);
        SetOwnedText(&account->ChkPswd, c.password.c_str());
        ScriptedPeer peer({Pop3Script(kGreeting, {Ok(), Ok(), Ok("0 0")})});
        // Each bad value gives ST_BAD_ARGUMENT and an empty transcript, so the check happens
        // before any command is written.
        EXPECT_EQ(Check(peer), ST_BAD_ARGUMENT);
        EXPECT_EQ(Status(), c.status);
        EXPECT_EQ(peer.Transcript(), "") << "nothing of the login was sent";
    }
}

TEST_F(Pop3Test, PasswordPromptAnswersAndRefusals)
{
    // Ask Once: the answer is kept for later checks; a failed login forgets it.
    account->ChkPswdType = 1;
    // No stored password, so the session has to ask through askPassword.
    SetOwnedText(&account->ChkPswd, nullptr);
    g_fake.passwordResult = ST_OK;
    g_fake.password = "typed";
    {
        ScriptedPeer peer({Pop3Script(kGreeting, {Ok(), Ok(), Ok("0 0")})});
        EXPECT_EQ(Check(peer), ST_OK);
        EXPECT_EQ(peer.Transcript(), "USER joe\r\nPASS typed\r\nSTAT\r\nQUIT\r\n");
        // After the successful login the typed answer is stored in the account for later checks.
        ASSERT_NE(account->ChkPswd, nullptr);
        EXPECT_STREQ(account->ChkPswd, "typed");
    }
    {
        ScriptedPeer peer({Pop3Script(kGreeting, {Ok(), Err("bad")})});
        EXPECT_EQ(Check(peer), ST_SERVER_ERROR);
        // The count stays at 1, so this check used the stored password without asking.
        EXPECT_EQ(g_fake.passwordAsked, 1) << "the kept password was used";
        // The -ERR to PASS clears the stored password, so the next check asks again.
        EXPECT_EQ(account->ChkPswd, nullptr);
    }
    // Ask Each Time: an empty answer and a cancel.
    account->ChkPswdType = 2;
    // A prompt that returns ST_NOT_READY ends the session with that code and the status "No
    // password".
    g_fake.passwordResult = ST_NOT_READY;
    {
        ScriptedPeer peer({Pop3Script(kGreeting, {})});
        EXPECT_EQ(Check(peer), ST_NOT_READY);
        EXPECT_EQ(Status(), "No password");
    }
    g_fake.passwordResult = ST_CANCELLED;
    {
        ScriptedPeer peer({Pop3Script(kGreeting, {})});
        EXPECT_EQ(Check(peer), ST_CANCELLED);
        EXPECT_EQ(Status(), "Operation canceled");
    }
}

// FilterCase holds one row per filter action. commands follows the common opening, entries is the
// mailbox afterwards, saved is the first save record, and shown says whether headers were shown.
struct FilterCase {
    const char* name;
    uint32_t action;
    StatusCode saveResult;
    std::string commands;  // after USER, PASS, STAT, UIDL, TOP 1 0
    StatusCode result;
    std::string entries;
    std::string saved;
    bool shown;
};

TEST_F(Pop3Test, FilterActionsAreCarriedOutInOrder)
{
    // The reply to RETR or TOP 1 7 holds a dot-stuffed "..dot" line. The saveTexts check shows the
    // save receives this reply byte for byte, status line and terminator included.
    const std::string body = "+OK\r\nSubject: x\r\n\r\nline\r\n..dot\r\n.\r\n";
    const FilterCase cases[] = {
        {"none", 0, 0, "LIST 1\r\nQUIT\r\n", ST_OK, "a=0 ", "", false},
        {"delete", 0x01, 0, "DELE 1\r\nQUIT\r\n", ST_OK, "", "", false},
        {"delete, no notice", 0x41, 0, "DELE 1\r\nQUIT\r\n", ST_OK, "", "", false},
        {"no notice", 0x40, 0, "LIST 1\r\nQUIT\r\n", ST_OK, "a=1 ", "", false},
        {"save and delete", 0x11, 0, "RETR 1\r\nLIST 1\r\nDELE 1\r\nQUIT\r\n", ST_OK, "a=0 ", "a whole quiet", false},
        {"retrieve and delete", 0x03, 0, "RETR 1\r\nLIST 1\r\nDELE 1\r\nQUIT\r\n", ST_OK, "a=0 ", "", false},
        {"first lines", 0x04, 0, "TOP 1 7\r\nLIST 1\r\nQUIT\r\n", ST_OK, "a=0 ", "a partial quiet", false},
        {"show headers", 0x08, 0, "LIST 1\r\nQUIT\r\n", ST_OK, "a=0 ", "", true},
        {"save without folder", 0x10, 1, "RETR 1\r\n", ST_SERVER_ERROR, "", "a whole quiet", false},
        {"retrieve without folder", 0x02, 1, "RETR 1\r\nLIST 1\r\nQUIT\r\n", ST_OK, "a=0 ", "a whole quiet", false},
        {"return to sender", 0x20, 0, "LIST 1\r\nQUIT\r\n", ST_OK, "a=0 ", "", false},
    };
    for (const FilterCase& c : cases) {
        MailboxDestroy(&account->Mailbox);
        g_fake.saved.clear();
        g_fake.shown.clear();
        g_fake.returned.clear();
        g_fake.filterAction = c.action;
        g_fake.saveResult = c.saveResult;
        // Every row sees 7 as the line count, so a partial retrieval is sent as "TOP 1 7".
        g_fake.linesToDownload = 7;
        // A row retrieves when its commands hold RETR or TOP 1 7, and only then is the body reply
        // scripted.
        bool retrieves = c.commands.find("RETR") != std::string::npos || c.commands.find("TOP 1 7") != std::string::npos;
        // Replies are appended in the order the row's commands expect them: body, then the size
        // for LIST 1, then the answer to DELE 1.
        std::vector<std::string> replies = {Ok(), Ok(), Ok("1 100"), Multi("1 a\r\n"), Headers("subject")};
        if (retrieves)
            replies.push_back(body);
        if (c.commands.find("LIST 1") != std::string::npos)
            replies.push_back(Ok("1 100"));
        if (c.commands.find("DELE 1") != std::string::npos)
            replies.push_back(Ok());
        // The return-to-sender row needs an accepted QUIT, because its report is held until then.
        if (c.action & 0x20)
            replies.push_back(Ok("bye"));  // a report waits for the QUIT to be accepted
        ScriptedPeer peer({Pop3Script(kGreeting, replies)});
        EXPECT_EQ(Check(peer), c.result) << c.name;
        EXPECT_EQ(peer.Transcript(), "USER joe\r\nPASS secret\r\nSTAT\r\nUIDL\r\nTOP 1 0\r\n" + c.commands) << c.name;
        EXPECT_EQ(Entries(), c.entries) << c.name;
        // Only the first save of a row is compared. Rows that never save expect "".
        std::string saved = g_fake.saved.empty() ? "" : g_fake.saved[0];
        EXPECT_EQ(saved, c.saved) << c.name;
        if (!g_fake.saveTexts.empty()) {
            EXPECT_EQ(g_fake.saveTexts.back(), body) << "the save gets the whole reply: " << c.name;
        }
        EXPECT_EQ(g_fake.shown.size(), c.shown ? 1u : 0u) << c.name;
        if (c.shown) {
            // The shown header text starts with a newline followed by the Received line.
            EXPECT_EQ(g_fake.shown[0].substr(0, 10), "\nReceived:") << "the header text is shown";
        }
        EXPECT_EQ(g_fake.returned.size(), c.action == 0x20 ? 1u : 0u) << c.name;
        // A failed save in the "save without folder" row ends the session with ST_SERVER_ERROR, no
        // QUIT and an empty mailbox. The "retrieve without folder" row goes on despite the same
        // failing save.
        if (c.result == ST_SERVER_ERROR) {
            EXPECT_EQ(Status(), "Filter: message save operation failed.");
        } else if (MailboxCount(account->Mailbox) == 1) {
            EXPECT_STREQ(MailboxEntryAt(account->Mailbox, 0)->Subject, "subject")
                << "the entry is built from the header text even after a retrieval: " << c.name;
        }
        // Cleared at the end of a round, while the other lists are cleared at its start. Either
        // way no round sees another round's saves.
        g_fake.saveTexts.clear();
    }
}

// A message returned to its sender is reported once the session's QUIT was
// accepted, and only then: a session that fails after the DELE leaves the
// message on the server, and the check that finds it again reports it. A
// message kept on the server whose report was not sent comes back as new.
TEST_F(Pop3Test, ReturnedMessagesAreReportedOnlyAfterTheQuitIsAccepted)
{
    // The common opening sent in every check of this test.
    const std::string login = "USER joe\r\nPASS secret\r\nSTAT\r\nUIDL\r\n";
    const struct {
        const char* name;
        uint32_t action;
        std::vector<std::string> failing;  // the replies of a check that fails after the first message
        std::string failingCommands;
        std::vector<std::string> passing;  // then the replies of a check that ends well
        std::string passingCommands;
        size_t reports;                    // reports sent by the two checks together
        std::string entries;
    } cases[] = {
        {"returned and deleted", 0x21,
         {Ok(), Ok(), Ok("2 200"), Multi("1 a\r\n2 b\r\n"), Headers("one"), Ok(), Err("gone")},
         login + "TOP 1 0\r\nDELE 1\r\nTOP 2 0\r\n",
         {Ok(), Ok(), Ok("2 200"), Multi("1 a\r\n2 b\r\n"), Headers("one"), Ok(), Headers("two"), Ok(), Ok("bye")},
         login + "TOP 1 0\r\nDELE 1\r\nTOP 2 0\r\nDELE 2\r\nQUIT\r\n", 2, ""},
        {"returned and kept", 0x20,
         {Ok(), Ok(), Ok("2 200"), Multi("1 a\r\n2 b\r\n"), Headers("one"), Ok("1 100"), Err("gone")},
         login + "TOP 1 0\r\nLIST 1\r\nTOP 2 0\r\n",
         {Ok(), Ok(), Ok("2 200"), Multi("1 a\r\n2 b\r\n"), Headers("one"), Ok("1 100"), Headers("two"),
          Ok("2 100"), Ok("bye")},
         login + "TOP 1 0\r\nLIST 1\r\nTOP 2 0\r\nLIST 2\r\nQUIT\r\n", 2, "a=0 b=0 "},
        {"QUIT refused", 0x21,
         {Ok(), Ok(), Ok("1 100"), Multi("1 a\r\n"), Headers("one"), Ok(), Err("some deleted messages not removed")},
         login + "TOP 1 0\r\nDELE 1\r\nQUIT\r\n",
         {Ok(), Ok(), Ok("1 100"), Multi("1 a\r\n"), Headers("one"), Ok(), Ok("bye")},
         login + "TOP 1 0\r\nDELE 1\r\nQUIT\r\n", 1, ""},
    };
    for (const auto& c : cases) {
        MailboxDestroy(&account->Mailbox);
        g_fake.returned.clear();
        g_fake.filterAction = c.action;
        {
            ScriptedPeer peer({Pop3Script(kGreeting, c.failing)});
            // The failing check's result is not compared. Only what it sent and what it left
            // behind are checked.
            Check(peer);
            EXPECT_EQ(peer.Transcript(), c.failingCommands) << c.name;
            EXPECT_TRUE(g_fake.returned.empty()) << c.name << ": nothing is reported yet";
            // Even in the kept case, a message whose report was not sent is not recorded as seen.
            // The next check therefore treats it as new and handles it again.
            EXPECT_EQ(Entries(), "") << c.name << ": the unreported message is not kept as seen";
        }
        ScriptedPeer peer({Pop3Script(kGreeting, c.passing)});
        EXPECT_EQ(Check(peer), ST_OK) << c.name;
        EXPECT_EQ(peer.Transcript(), c.passingCommands) << c.name;
        // Counted over both checks together. The "QUIT refused" row has one message, so it ends
        // with one report, not two.
        ASSERT_EQ(g_fake.returned.size(), c.reports) << c.name;
        EXPECT_EQ(g_fake.returned[0].substr(0, 10), "\nReceived:") << c.name << ": the header text is returned";
        EXPECT_NE(g_fake.returned[0].find("Subject: one"), std::string::npos) << c.name;
        EXPECT_EQ(Entries(), c.entries) << c.name;
    }
}

TEST_F(Pop3Test, RetrievalFetchesOnlyTheTargetIntoTheRequestBuffer)
{
    // A large message, so that the buffer grows many times over.
    std::string big = "+OK\r\nSubject: big\r\n\r\n";
    // 40000 body lines of about sixty bytes each, several megabytes in all.
    for (int i = 0; i < 40000; ++i)
        big += "line " + std::to_string(i) + " of a long message body, long enough to count\r\n";
    big += ".\r\n";
    const struct {
        uint32_t flags;
        std::string command;
        std::string saved;
    } cases[] = {
        {REQ_RETRIEVE_WHOLE, "RETR 2\r\n", "bbb whole loud"},
        {REQ_RETRIEVE_TOP, "TOP 2 5\r\n", "bbb partial loud"},
        {REQ_RETRIEVE_WHOLE | REQ_NO_SAVE, "RETR 2\r\n", ""},
    };
    for (const auto& c : cases) {
        g_fake.saved.clear();
        AddEntry("bbb", MSG_READ);
        ScriptedPeer peer({Pop3Script(kGreeting, {Ok(), Ok(), Ok("3 3"), Multi("1 aaa\r\n2 bbb\r\n3 ccc\r\n"), big})});
        account->ChkPort = peer.Port();
        CheckRequest request = {};
        // The flags choose between RETR and TOP, with request.Lines as the TOP count. With
        // REQ_NO_SAVE no save is made, yet Buffer is still filled.
        request.Flags = c.flags;
        request.Account = account;
        // The session looks up the target in the UIDL listing and fetches only message 2. No TOP n
        // 0 or LIST is sent for the other messages.
        request.TargetUidl = "bbb";
        request.Lines = 5;
        EXPECT_EQ(Pop3Session(&request, nullptr), ST_OK);
        EXPECT_EQ(peer.Transcript(), "USER joe\r\nPASS secret\r\nSTAT\r\nUIDL\r\n" + c.command + "QUIT\r\n");
        // Buffer holds the full reply as received, and the caller releases it with free.
        ASSERT_NE(request.Buffer, nullptr);
        EXPECT_EQ(std::string(request.Buffer), big);
        EXPECT_EQ(g_fake.saved.empty() ? "" : g_fake.saved[0], c.saved);
        free(request.Buffer);
        // Destroyed so that the next round adds "bbb" to an empty mailbox.
        MailboxDestroy(&account->Mailbox);
    }
}

// A long retrieval that the user cancels or skips from another thread.
TEST_F(Pop3Test, CancelAndSkipFromAnotherThreadEndTheSession)
{
    for (StatusCode code : {ST_SKIPPED, ST_CANCELLED}) {
        // The peer falls silent after the first part of the message.
        ScriptedPeer peer({Pop3Script(kGreeting, {Ok(), Ok(), Ok("1 100"), Multi("1 a\r\n"), Headers("x"),
                                                  "+OK\r\nSubject: x\r\n\r\npart of the body...\r\n"})});
        // In the filter table, action 0x02 makes the session send RETR 1, so here it waits inside
        // a body that never ends.
        g_fake.filterAction = 0x02;
        // Thirty seconds, so only the abort can end the wait within the ten-second bound checked
        // below.
        account->ChkTmout = 30;
        // The abort is sent only once the peer has fallen silent, so it lands during the blocked
        // receive.
        std::thread aborter([&peer, code] {
            peer.WaitUntilSilent();
            SessionAbort(code);
        });
        DWORD started = GetTickCount();
        EXPECT_EQ(Check(peer), code);
        aborter.join();
        EXPECT_LT(GetTickCount() - started, 10000u) << "the blocked receive woke up";
        EXPECT_EQ(Status(), "Operation canceled");
        peer.Transcript();

        // The next session of the run: a skip is over, a cancel ends the run.
        ScriptedPeer next({Pop3Script(kGreeting, {Ok(), Ok(), Ok("0 0")})});
        // In the same run, a skip ends only the session it hit, while a cancel also ends the next
        // session.
        StatusCode after = Check(next);
        if (code == ST_SKIPPED) {
            EXPECT_EQ(after, ST_OK);
            EXPECT_EQ(next.Transcript(), "USER joe\r\nPASS secret\r\nSTAT\r\nQUIT\r\n");
        } else {
            EXPECT_EQ(after, ST_CANCELLED);
            EXPECT_EQ(Status(), "Operation canceled");
            // Closing and reopening the run clears the cancel, so the following session can run.
            SessionRunEnd();
            SessionRunBegin();
            // Its result is not checked. It only lets the peer's scripted connection be used and
            // end.
            Check(next);  // let the peer's connection end
            next.Transcript();
        }
    }
}

// A cancel or skip that comes before the session's socket exists has nothing
// to close: the session still ends at its next step, having sent nothing.
TEST_F(Pop3Test, AbortBeforeTheConnectionExistsEndsTheSessionUnsent)
{
    // Static, so the capture-less progress lambda can read it.
    static StatusCode abortWith;
    for (StatusCode code : {ST_SKIPPED, ST_CANCELLED}) {
        abortWith = code;
        AddEntry("aaa", MSG_DELETE);
        ScriptedPeer peer({Pop3Script(kGreeting, {Ok(), Ok(), Ok("1 100"), Multi("1 aaa\r\n"), Ok("deleted")})});
        EXPECT_EQ(Check(peer,
                        [](const char* text, intptr_t) {
                            // "Initializing" is the first progress text, so the abort lands before
                            // any socket exists.
                            if (strcmp(text, "Initializing") == 0)
                                SessionAbort(abortWith);
                        }),
                  code);
        peer.Stop();  // the session never connected
        EXPECT_EQ(peer.Transcript(), "");
        EXPECT_EQ(Status(), "Operation canceled");
        // The marked entry keeps its mark, since no DELE reached the server.
        EXPECT_EQ(Entries(), "aaa=3 ");
        MailboxDestroy(&account->Mailbox);
        SessionRunEnd();
        SessionRunBegin();
    }
}

// A server that never answers, neither the connection request nor once
// connected: the account's timeout bounds the connect, and a cancel or skip
// ends the session at once in either wait.
TEST_F(Pop3Test, SilentServerIsLeftAtOnceWhenCancelledOrSkipped)
{
    // The same request is used for every session in this test.
    CheckRequest request = {};
    request.Account = account;
    {
        // Built so that connection attempts hang. Ready reports whether its backlog could be
        // filled to get that effect.
        SilentListener stalled(SilentListener::kConnectsHang);
        ASSERT_TRUE(stalled.Ready()) << "the listener's backlog could not be filled";
        account->ChkPort = stalled.Port();
        // With a one-second limit, the hanging connect ends in ST_TIMEOUT.
        account->ChkTmout = 1;
        EXPECT_EQ(Pop3Session(&request, nullptr), ST_TIMEOUT);
        EXPECT_EQ(Status(), "Connection timed out");
    }

    // The abort comes once the session reports the step it then waits in.
    static HANDLE reached = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Static, so the capture-less progress lambda can read which step text should release the
    // aborter.
    static const char* waitsAfter;
    const struct {
        SilentListener::Mode mode;
        const char* waitsAfter;
    } cases[] = {
        {SilentListener::kConnectsHang, "Connecting"},
        {SilentListener::kNeverAnswers, "Connected"},
    };
    // A long limit, so an early end can only come from the abort.
    account->ChkTmout = 60;
    for (const auto& c : cases) {
        SilentListener silent(c.mode);
        ASSERT_TRUE(silent.Ready());
        account->ChkPort = silent.Port();
        waitsAfter = c.waitsAfter;
        for (StatusCode code : {ST_SKIPPED, ST_CANCELLED}) {
            // The event has to be reset before each round, because it was made manual-reset and
            // stays set once signalled.
            ResetEvent(reached);
            std::thread aborter([code] {
                // Waits at most thirty seconds for the step, then aborts either way.
                WaitForSingleObject(reached, 30000);
                SessionAbort(code);
            });
            DWORD started = GetTickCount();
            EXPECT_EQ(Pop3Session(&request,
                                  [](const char* text, intptr_t) {
                                      if (strcmp(text, waitsAfter) == 0)
                                          SetEvent(reached);
                                  }),
                      code)
                << c.waitsAfter;
            // Both waits, the hanging connect and the silent peer, end in well under the 60-second
            // limit.
            EXPECT_LT(GetTickCount() - started, 10000u) << c.waitsAfter << ": long before the 60-second limit";
            aborter.join();
            EXPECT_EQ(Status(), "Operation canceled");
            // Reopening the run after every round keeps a cancel from reaching the next round.
            SessionRunEnd();
            SessionRunBegin();
        }
    }
}

// A server that never ends a reply gets no more than the reply's bound: the
// session ends with a text that says so, instead of taking all memory.
TEST_F(Pop3Test, EndlessRepliesEndTheSessionAtTheirBound)
{
    // 300000 bytes with no line end, longer than any reply bound the session keeps.
    const std::string endless(300000, 'x');
    std::string endlessListing = "+OK\r\n";
    // UIDL lines are repeated up to about 300000 bytes, with no terminating dot.
    while (endlessListing.size() < 300000)
        endlessListing += "1 aaa\r\n";
    const struct {
        const char* name;
        std::string greeting;
        std::vector<std::string> replies;
        std::string commands;
    } cases[] = {
        {"greeting", "+OK " + endless, {}, ""},
        {"status line", kGreeting, {Ok(), "+OK " + endless}, "USER joe\r\nPASS secret\r\n"},
        {"listing of one message", kGreeting, {Ok(), Ok(), Ok("1 100"), endlessListing},
         "USER joe\r\nPASS secret\r\nSTAT\r\nUIDL\r\n"},
    };
    for (const auto& c : cases) {
        ScriptedPeer peer({Pop3Script(c.greeting, c.replies)});
        // Each case ends with ST_SERVER_ERROR and sends no QUIT after the over-long reply.
        EXPECT_EQ(Check(peer), ST_SERVER_ERROR) << c.name;
        EXPECT_EQ(Status(), "The server's reply is too long.") << c.name;
        EXPECT_EQ(peer.Transcript(), c.commands) << c.name << ": no QUIT";
    }
}

TEST_F(Pop3Test, OverlongServerNameForTheSocks5ProxyHasATextOfItsOwn)
{
    // Answering settings 3 and 4 makes the session use a proxy. The parameter value is passed
    // through as given.
    g_fake.proxyServer = "127.0.0.1";
    g_fake.proxyParam = 0x05000438;
    // 256 characters, one more than the 255 the status text names.
    SetOwnedText(&account->ChkServer, std::string(256, 'h').c_str());
    CheckRequest request = {};
    request.Account = account;
    EXPECT_EQ(Pop3Session(&request, nullptr), ST_SERVER_ERROR);
    EXPECT_EQ(Status(), "The server name is longer than a SOCKS 5 proxy accepts (255 characters).");
}

// Memory that runs out in the session (here in a collaborator) ends it like
// any other failure; the program goes on, and so does the next session.
TEST_F(Pop3Test, RunningOutOfMemoryEndsTheSessionWithNoMemory)
{
    g_fake.filterRunsOutOfMemory = true;
    {
        ScriptedPeer peer({Pop3Script(kGreeting, {Ok(), Ok(), Ok("1 100"), Multi("1 aaa\r\n"), Headers("a")})});
        EXPECT_EQ(Check(peer), ST_NO_MEMORY);
        EXPECT_EQ(peer.Transcript(), "USER joe\r\nPASS secret\r\nSTAT\r\nUIDL\r\nTOP 1 0\r\n") << "no QUIT";
        EXPECT_EQ(Status(), "No memory.");
        // The message whose filter call failed is not kept in the mailbox.
        EXPECT_EQ(Entries(), "");
    }
    g_fake.filterRunsOutOfMemory = false;
    // The same server and message, with memory available again, gives an ordinary check.
    ScriptedPeer peer({Pop3Script(kGreeting, {Ok(), Ok(), Ok("1 100"), Multi("1 aaa\r\n"), Headers("a"), Ok("1 100")})});
    EXPECT_EQ(Check(peer), ST_OK);
    // The message is now kept as new, state 0.
    EXPECT_EQ(Entries(), "aaa=0 ");
}

TEST_F(Pop3Test, NoRequestOrAccountIsNotReady)
{
    // A null request, or a request with no Account, returns ST_NOT_READY.
    EXPECT_EQ(Pop3Session(nullptr, nullptr), ST_NOT_READY);
    CheckRequest request = {};
    EXPECT_EQ(Pop3Session(&request, nullptr), ST_NOT_READY);
}

} // namespace
