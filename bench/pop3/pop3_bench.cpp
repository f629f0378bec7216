// pop3_bench.cpp: how much the POP3 session costs over the protocol itself.
//
// Against the shared Dovecot server, it times side by side in one run:
//   (a) a check of a mailbox whose messages are all known already, against a
//       minimal client that sends only USER, PASS, STAT, UIDL and QUIT;
//   (b) a first check of a mailbox of new messages, against a minimal client
//       that also sends the same TOP n 0 and LIST n for every message;
//   (c) a check of the mailbox of (a) with every 20th entry marked for
//       deletion, against a minimal client that sends DELE for as many
//       messages after UIDL. Each run of either side first puts as many
//       messages back on the server and runs the session's check once,
//       untimed (the session learns them in that check before its entries
//       are marked), so that both start on a server in the same state.
// The minimal client reads each reply whole and parses nothing, and like the
// session it sends QUIT without waiting for its reply, so a ratio near 1
// means the session adds nothing that grows faster than the traffic.
//
// Then the same session over POP3 over TLS (the test servers' trusted
// certificate, whose authority must be trusted in the Wine prefix) against
// itself in the clear, side by side in the same run:
//   (d) a check of the mailbox of (a), every message known;
//   (e) a first check of the mailbox of (b), every message new.
// Their goal is at most 1.5: what TLS adds is the handshake and the records'
// cryptography, nothing per line.
//
//   pw_bench_pop3 KNOWN_USER NEW_USER PASSWORD [ROUNDS]
//
// Both users must exist with the same password (scripts/bench-pop3 makes
// them). PW_FIXTURE_DIR names the servers' folder, as for the tests.
#include "app/engine/mail_records.h"
#include "app/engine/pop3_session.h"
#include "app/engine/session_seams.h"
#include "common/fixed_text.h"
#include "support/mail_fixture.h"

#include <winsock2.h>
#include <windows.h>

#include "bench/bench_clock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

MailServers g_servers;

// The minimal client: blocking socket, one growing buffer, no parsing beyond
// finding the end of a reply.
struct MinimalClient {
    SOCKET sock = INVALID_SOCKET;
    std::vector<char> buffer = std::vector<char>(65536);
    size_t length = 0;

    bool Connect()
    {
        sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(g_servers.pop3Port);
        address.sin_addr.s_addr = inet_addr(g_servers.pop3Host.c_str());
        return connect(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && Read(false);
    }

    // Reads one reply into the buffer; a multi-line one up to its "." line.
    bool Read(bool multiLine)
    {
        length = 0;
        for (;;) {
            if (buffer.size() - length < 4096)
                buffer.resize(buffer.size() * 2);
            int got = recv(sock, buffer.data() + length, int(buffer.size() - length), 0);
            if (got <= 0)
                return false;
            length += size_t(got);
            if (length >= 1 && buffer[0] == '-')
                multiLine = false;
            const char* end = multiLine ? "\r\n.\r\n" : "\r\n";
            size_t endLength = strlen(end);
            if (length >= endLength && memcmp(buffer.data() + length - endLength, end, endLength) == 0)
                return buffer[0] == '+';
        }
    }

    bool Send(const std::string& line)
    {
        std::string text = line + "\r\n";
        return send(sock, text.data(), int(text.size()), 0) == int(text.size());
    }

    bool Command(const std::string& line, bool multiLine) { return Send(line) && Read(multiLine); }

    void Close()
    {
        closesocket(sock);
        sock = INVALID_SOCKET;
    }
};

// Every deleteEvery-th message is deleted, at most deleteCount of them.
bool MinimalCheck(const std::string& user, const std::string& password, bool topAndList,
                  unsigned deleteEvery = 0, unsigned deleteCount = 0)
{
    MinimalClient client;
    bool ok = client.Connect() && client.Command("USER " + user, false) &&
              client.Command("PASS " + password, false) && client.Command("STAT", false);
    unsigned count = ok ? unsigned(atoi(client.buffer.data() + 4)) : 0;
    ok = ok && client.Command("UIDL", true);
    for (unsigned n = 1; ok && topAndList && n <= count; ++n) {
        ok = client.Command("TOP " + std::to_string(n) + " 0", true) &&
             client.Command("LIST " + std::to_string(n), false);
    }
    for (unsigned k = 1; ok && deleteEvery > 0 && k <= deleteCount && k * deleteEvery <= count; ++k)
        ok = client.Command("DELE " + std::to_string(k * deleteEvery), false);
    ok = ok && client.Send("QUIT");
    client.Close();
    return ok;
}

// Puts count numbered messages into the user's mailbox on the server.
bool PutMessages(const std::string& user, unsigned count)
{
    static unsigned serial = 0;
    for (unsigned i = 0; i < count; ++i) {
        ++serial;
        std::string text = "From: Refill " + std::to_string(serial) + " <refill@example.org>\r\n"
                           "To: bench@example.org\r\nSubject: Put back, number " + std::to_string(serial) +
                           "\r\nDate: Tue, 10 Dec 2002 14:03:01 -0500\r\nMessage-ID: <" + std::to_string(serial) +
                           ".refill@example.org>\r\n\r\nBody.\r\n";
        if (MailFixturePutMessage(g_servers, user, text).empty())
            return false;
    }
    return true;
}

// One check as the check thread runs it, with a progress report as the
// progress window would take it.
bool EngineCheck(Account* account)
{
    SessionRunBegin();
    MailboxPrepare(account->Mailbox, account->DontCleanOldMsgs != 0, false);
    CheckRequest request = {};
    request.Account = account;
    static size_t progressSeen = 0;
    StatusCode result = Pop3Session(&request, [](const char* text, intptr_t) { progressSeen = progressSeen + strlen(text); });
    MailboxRecount(account->Mailbox, result);
    char status[96];
    SessionStatusText(status, sizeof status);
    SessionRunEnd();
    if (result != ST_OK)
        fprintf(stderr, "check failed: %s\n", status);
    return result == ST_OK;
}

Account* MakeAccount(const std::string& user, const std::string& password)
{
    Account* account = AccountCreate();
    SetOwnedText(&account->ChkServer, g_servers.pop3Host.c_str());
    account->ChkPort = g_servers.pop3Port;
    SetOwnedText(&account->ChkLogin, user.c_str());
    SetOwnedText(&account->ChkPswd, password.c_str());
    return account;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Marks every deleteEvery-th entry for deletion, at most deleteCount of them,
// as the user does in the result window.
void MarkEntries(Account* account, unsigned deleteEvery, unsigned deleteCount)
{
    for (unsigned k = 1; k <= deleteCount && k * deleteEvery <= MailboxCount(account->Mailbox); ++k)
        MailboxEntryAt(account->Mailbox, k * deleteEvery - 1)->State = MSG_DELETE;
}

// Runs run() and leaves its time in *milliseconds.
template <typename Run>
bool Timed(double* milliseconds, Run run)
{
    double start = BenchMilliseconds();
    bool ok = run();
    *milliseconds = BenchMilliseconds() - start;
    return ok;
}

// Milliseconds: the median and the best run of each side.
struct Comparison {
    double engine;
    double minimal;
    double engineBest;
    double minimalBest;
};

// Times the two sides alternately, after one untimed run of each. A side is
// run as side(&milliseconds): it prepares what it needs untimed and times
// only the check itself.
template <typename EngineRun, typename MinimalRun>
bool Compare(int rounds, EngineRun engineRun, MinimalRun minimalRun, Comparison* result)
{
    double unused = 0;
    if (!engineRun(&unused) || !minimalRun(&unused))
        return false;
    std::vector<double> engine, minimal;
    for (int i = 0; i < rounds; ++i) {
        double took = 0;
        if (!engineRun(&took))
            return false;
        engine.push_back(took);
        if (!minimalRun(&took))
            return false;
        minimal.push_back(took);
    }
    result->engine = Median(engine);
    result->minimal = Median(minimal);
    result->engineBest = *std::min_element(engine.begin(), engine.end());
    result->minimalBest = *std::min_element(minimal.begin(), minimal.end());
    return true;
}

void Print(const char* name, uint32_t messages, const Comparison& c, const char* sides = "engine %.1f ms, minimal client %.1f ms",
           double goal = 1.3)
{
    double ratio = c.engine / c.minimal;
    printf("%s, %u messages:\n    ", name, unsigned(messages));
    printf(sides, c.engine, c.minimal);
    printf(": ratio %.2f (goal %.2f %s); best runs %.1f / %.1f ms: %.2f\n", ratio, goal,
           ratio <= goal ? "met" : "MISSED", c.engineBest, c.minimalBest, c.engineBest / c.minimalBest);
}

Account* MakeTlsAccount(const MailTlsServers& tls, const std::string& user, const std::string& password)
{
    Account* account = MakeAccount(user, password);
    SetOwnedText(&account->ChkServer, tls.host.c_str());
    account->ChkPort = tls.trusted.tls;
    account->ChkSecurity = SECURITY_TLS;
    return account;
}

// (d) and (e): the session over TLS against itself in the clear.
bool CompareTls(int rounds, const std::string& knownUser, const std::string& newUser, const std::string& password)
{
    MailTlsServers tls;
    std::string error;
    if (!MailFixtureLoadTls(&tls, &error)) {
        fprintf(stderr, "pw_bench_pop3: %s\n", error.c_str());
        return false;
    }
    const char* sides = "over TLS %.1f ms, in the clear %.1f ms";
    Account* knownTls = MakeTlsAccount(tls, knownUser, password);
    Account* knownClear = MakeAccount(knownUser, password);
    Comparison second = {};
    bool ok = EngineCheck(knownTls) && EngineCheck(knownClear) &&
              Compare(rounds, [&](double* ms) { return Timed(ms, [&] { return EngineCheck(knownTls); }); },
                      [&](double* ms) { return Timed(ms, [&] { return EngineCheck(knownClear); }); }, &second);
    uint32_t knownCount = MailboxCount(knownTls->Mailbox);
    AccountRelease(knownTls);
    AccountRelease(knownClear);
    if (!ok) {
        fprintf(stderr, "pw_bench_pop3: (d) failed\n");
        return false;
    }
    Print("(d) second check over POP3 over TLS, all known", knownCount, second, sides, 1.5);

    Account* freshTls = MakeTlsAccount(tls, newUser, password);
    Account* freshClear = MakeAccount(newUser, password);
    Comparison first = {};
    auto firstCheck = [&](Account* account, double* ms) {
        MailboxDestroy(&account->Mailbox);
        return Timed(ms, [&] { return EngineCheck(account); });
    };
    ok = Compare(rounds, [&](double* ms) { return firstCheck(freshTls, ms); },
                 [&](double* ms) { return firstCheck(freshClear, ms); }, &first);
    uint32_t newCount = MailboxCount(freshTls->Mailbox);
    AccountRelease(freshTls);
    AccountRelease(freshClear);
    if (!ok) {
        fprintf(stderr, "pw_bench_pop3: (e) failed\n");
        return false;
    }
    Print("(e) first check over POP3 over TLS, all new", newCount, first, sides, 1.5);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: pw_bench_pop3 KNOWN_USER NEW_USER PASSWORD [ROUNDS]\n");
        return 2;
    }
    std::string knownUser = argv[1], newUser = argv[2], password = argv[3];
    int rounds = argc > 4 ? std::max(1, atoi(argv[4])) : 9;
    std::string error;
    if (!MailFixtureLoad(&g_servers, &error)) {
        fprintf(stderr, "pw_bench_pop3: %s\n", error.c_str());
        return 2;
    }
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    printf("POP3 check against Dovecot on %s:%u, %d runs of each side, taken in turn\n", g_servers.pop3Host.c_str(),
           unsigned(g_servers.pop3Port), rounds);

    // (a) Every message known: the first check, untimed, lists them all.
    Account* known = MakeAccount(knownUser, password);
    Comparison second = {};
    bool ok = EngineCheck(known) &&
              Compare(rounds, [&](double* ms) { return Timed(ms, [&] { return EngineCheck(known); }); },
                      [&](double* ms) { return Timed(ms, [&] { return MinimalCheck(knownUser, password, false); }); },
                      &second);
    uint32_t knownCount = MailboxCount(known->Mailbox);
    if (!ok) {
        fprintf(stderr, "pw_bench_pop3: (a) failed\n");
        return 1;
    }
    Print("(a) second check, all known", knownCount, second);

    // (b) Every message new: each engine run starts from an empty mailbox.
    Account* fresh = MakeAccount(newUser, password);
    Comparison first = {};
    ok = Compare(rounds,
                 [&](double* ms) {
                     MailboxDestroy(&fresh->Mailbox);
                     return Timed(ms, [&] { return EngineCheck(fresh); });
                 },
                 [&](double* ms) { return Timed(ms, [&] { return MinimalCheck(newUser, password, true); }); },
                 &first);
    uint32_t newCount = MailboxCount(fresh->Mailbox);
    AccountRelease(fresh);
    if (!ok) {
        fprintf(stderr, "pw_bench_pop3: (b) failed\n");
        return 1;
    }
    Print("(b) first check, all new", newCount, first);

    // (c) The mailbox of (a) with every 20th entry marked. Both sides delete
    // messages, so each run first puts as many back.
    const unsigned kDeleteEvery = 20;
    const unsigned kDeletes = knownCount / kDeleteEvery;
    Comparison deleting = {};
    ok = Compare(rounds,
                 [&](double* ms) {
                     if (!PutMessages(knownUser, kDeletes) || !EngineCheck(known))
                         return false;
                     MarkEntries(known, kDeleteEvery, kDeletes);
                     return Timed(ms, [&] { return EngineCheck(known); });
                 },
                 [&](double* ms) {
                     // The same untimed check as the session's side: the
                     // server learns the messages put back in the same way
                     // (TOP and LIST for each) and has the same work after
                     // it, which may still run while the timed check starts.
                     return PutMessages(knownUser, kDeletes) && EngineCheck(known) &&
                            Timed(ms, [&] { return MinimalCheck(knownUser, password, false, kDeleteEvery, kDeletes); });
                 },
                 &deleting);
    AccountRelease(known);
    if (!ok) {
        fprintf(stderr, "pw_bench_pop3: (c) failed\n");
        return 1;
    }
    char name[64];
    snprintf(name, sizeof name, "(c) check deleting %u marked", kDeletes);
    Print(name, knownCount, deleting);

    ok = CompareTls(rounds, knownUser, newUser, password);
    WSACleanup();
    return ok ? 0 : 1;
}
