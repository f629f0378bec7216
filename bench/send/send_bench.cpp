// send_bench.cpp: what sending a large message costs the SMTP session over
// the protocol itself.
//
// Against the shared submission server (which relays into the sink), it
// sends side by side in one run, round after round:
//   (a) a composed message with a large attachment through RunSmtpSession,
//       as the send thread runs it;
//   (b) the same bytes through a plain client of its own: one blocking
//       socket, AUTH PLAIN, the envelope, then the whole prepared DATA
//       section in large writes.
// It prints the median time of each side and their ratio, and the growth of
// the process's private memory while (a) runs (sampled by a second thread)
// against the size of the message.
//
//   pw_bench_send SENDER RECIPIENT PASSWORD FILE [ROUNDS]
//
// PW_FIXTURE_DIR names the servers' folder, as for the tests.
#include <winsock2.h>  // before windows.h, which the program's headers include

#include "app/engine/net_connection.h"
#include "app/mime/mime_composer.h"
#include "app/send/send_job.h"
#include "app/send/smtp_session.h"
#include "bench/bench_clock.h"
#include "common/mime_codecs.h"
#include "support/mail_fixture.h"

#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

MailServers g_servers;

double Now()
{
    return BenchMilliseconds() / 1000.0;
}

// Under Wine the system's counters stay still, and a file the program opens
// is opened by the Wine server, so "/proc/self" is the server's: the
// process's own Linux status file is found by its command line.
std::string LinuxStatusFile()
{
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA("Z:\\proc\\*", &found);
    if (search == INVALID_HANDLE_VALUE)
        return "";
    std::string status;
    do {
        if (found.cFileName[0] < '0' || found.cFileName[0] > '9')
            continue;
        const std::string dir = std::string("Z:\\proc\\") + found.cFileName;
        FILE* file = fopen((dir + "\\cmdline").c_str(), "rb");
        if (file == nullptr)
            continue;
        char line[4096];
        size_t got = fread(line, 1, sizeof line - 1, file);
        fclose(file);
        for (size_t i = 0; i < got; ++i)
            line[i] = line[i] == '\0' ? ' ' : line[i];
        line[got] = '\0';
        if (strstr(line, "pw_bench_send") != nullptr && strstr(line, "wine-run") == nullptr)
            status = dir + "\\status";
    } while (status.empty() && FindNextFileA(search, &found));
    FindClose(search);
    return status;
}

const std::string g_linuxStatus = LinuxStatusFile();

// The process's private memory in use: resident anonymous memory under
// Wine, the system's private bytes elsewhere.
size_t PrivateBytes()
{
    if (!g_linuxStatus.empty()) {
        FILE* file = fopen(g_linuxStatus.c_str(), "r");
        size_t kilobytes = 0;
        char line[256];
        while (file != nullptr && fgets(line, sizeof line, file) != nullptr) {
            if (strncmp(line, "RssAnon:", 8) == 0)
                kilobytes = size_t(strtoul(line + 8, nullptr, 10));
        }
        if (file != nullptr)
            fclose(file);
        return kilobytes * 1024;
    }
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                         sizeof counters);
    return counters.PrivateUsage;
}

// The largest private memory seen while it runs.
class MemoryWatch {
public:
    MemoryWatch() : peak_(PrivateBytes()), thread_([this] {
        while (!stop_.load()) {
            size_t now = PrivateBytes();
            if (now > peak_.load())
                peak_.store(now);
            Sleep(5);
        }
    }) {}
    size_t Stop()
    {
        stop_.store(true);
        thread_.join();
        return std::max(peak_.load(), PrivateBytes());
    }

private:
    std::atomic<size_t> peak_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The plain client: reads a reply whole (continuation lines included).
struct PlainClient {
    SOCKET sock = INVALID_SOCKET;
    std::string reply;

    bool Read()
    {
        reply.clear();
        char chunk[4096];
        for (;;) {
            int got = recv(sock, chunk, sizeof chunk, 0);
            if (got <= 0)
                return false;
            reply.append(chunk, size_t(got));
            size_t end = reply.size();
            if (end >= 2 && reply.compare(end - 2, 2, "\r\n") == 0) {
                size_t start = reply.rfind('\n', end - 3);
                start = start == std::string::npos ? 0 : start + 1;
                if (end - start < 6 || reply[start + 3] != '-')
                    return reply[0] >= '1' && reply[0] <= '3';
            }
        }
    }
    bool SendAll(const char* data, size_t length)
    {
        while (length > 0) {
            int piece = int(std::min<size_t>(length, 1 << 20));
            int sent = send(sock, data, piece, 0);
            if (sent <= 0)
                return false;
            data += sent;
            length -= size_t(sent);
        }
        return true;
    }
    bool Command(const std::string& line)
    {
        std::string text = line + "\r\n";
        return SendAll(text.data(), text.size()) && Read();
    }
};

bool PlainSend(const std::string& sender, const std::string& recipient, const std::string& password,
               const std::string& data)
{
    PlainClient client;
    client.sock = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(g_servers.submissionPort);
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    std::string plain = std::string(1, '\0') + sender + '\0' + password;
    char* encoded = Base64Encode(plain.data(), ptrdiff_t(plain.size()));
    bool ok = connect(client.sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && client.Read() &&
              client.Command("EHLO bench.example") && client.Command(std::string("AUTH PLAIN ") + encoded) &&
              client.Command("MAIL FROM:<" + sender + "@example.org>") &&
              client.Command("RCPT TO:<" + recipient + "@example.org>") && client.Command("DATA") &&
              client.SendAll(data.data(), data.size()) && client.Read() && client.SendAll("QUIT\r\n", 6);
    free(encoded);
    closesocket(client.sock);
    return ok;
}

// The DATA section the session writes for the job, gathered instead of sent.
std::string DataSection(const SendJob* job)
{
    std::string data;
    DataWriter writer;
    DataWriterOpen(&writer, [](void* context, const char* bytes, uint32_t length) {
        static_cast<std::string*>(context)->append(bytes, length);
        return 0;
    }, &data, 64 * 1024);
    SmtpChannel channel = {{nullptr, 0}, nullptr, 0, &writer};
    SendLine(&channel, "From: \"Bench\" <", job->fromAddress, false);
    SendLine(&channel, "To: ", job->to, false);
    SendLine(&channel, "Subject: ", job->subject, false);
    SendLine(&channel, "Date: Tue, 10 Dec 2002 14:03:01 -0500", nullptr, false);
    SendLine(&channel, "X-Mailer: Pigeonwatch 6.3", nullptr, false);
    const LineSink sink = {[](void* context, const char* line) {
                               return SendLine(static_cast<SmtpChannel*>(context), line, nullptr, false) == 0
                                          ? StatusCode(ST_OK)
                                          : StatusCode(ST_SERVER_ERROR);
                           },
                           &channel};
    WriteMimeBody(job->message, &sink);
    DataWriteRaw(&writer, "\r\n.\r\n", 5);
    DataFlush(&writer);
    DataWriterClose(&writer);
    return data;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 5) {
        fprintf(stderr, "usage: pw_bench_send SENDER RECIPIENT PASSWORD FILE [ROUNDS]\n");
        return 2;
    }
    const std::string sender = argv[1], recipient = argv[2], password = argv[3], file = argv[4];
    const int rounds = argc > 5 ? std::max(1, atoi(argv[5])) : 5;
    std::string error;
    if (!MailFixtureLoad(&g_servers, &error) || g_servers.submissionPort == 0) {
        fprintf(stderr, "pw_bench_send: %s\n", error.empty() ? "no submission service" : error.c_str());
        return 1;
    }
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);

    // Attaching the file (read whole, then kept in base64) shows that the
    // meter sees the heap: it grows by about 2.3 times the file here.
    const size_t beforeAttaching = PrivateBytes();
    MemoryWatch attaching;
    MimeMessage* message = NewComposedMessage();
    SetComposedText(message, "The attachment of the sending benchmark.\r\n", nullptr);
    if (AddAttachment(message, nullptr, 0, file.c_str(), nullptr) != ST_OK) {
        fprintf(stderr, "pw_bench_send: cannot attach %s\n", file.c_str());
        return 1;
    }
    const size_t attachingPeak = attaching.Stop();
    SendJob* job = NewSendJob();
    job->port = g_servers.submissionPort;
    job->timeout = 120;
    job->mode = SendModeComposed;
    job->message = message;
    SetJobText(&job->server, "127.0.0.1");
    SetJobText(&job->heloName, "bench.example");
    SetJobText(&job->login, sender.c_str());
    SetJobText(&job->password, password.c_str());
    SetJobText(&job->fromAddress, (sender + "@example.org").c_str());
    SetJobText(&job->to, (recipient + "@example.org").c_str());
    SetJobText(&job->subject, "Sending benchmark");
    const std::string data = DataSection(job);
    const double messageBytes = double(data.size());

    std::vector<double> session, plain, growth;
    // One untimed round of each side first: the servers' first message.
    for (int round = -1; round < rounds; ++round) {
        NetConnection* connection = NetConnectionCreate();
        char text[kSendErrorCapacity] = "";
        const size_t before = PrivateBytes();
        MemoryWatch watch;
        const double start = Now();
        const int result = RunSmtpSession(job, connection, text, sizeof text, nullptr, 0);
        const double seconds = Now() - start;
        const size_t peak = watch.Stop();
        NetConnectionRelease(connection);
        if (result != 0) {
            fprintf(stderr, "pw_bench_send: the session failed: %s\n", text);
            return 1;
        }
        const double plainStart = Now();
        if (!PlainSend(sender, recipient, password, data)) {
            fprintf(stderr, "pw_bench_send: the plain client failed\n");
            return 1;
        }
        const double plainSeconds = Now() - plainStart;
        if (round < 0)
            continue;
        session.push_back(seconds);
        plain.push_back(plainSeconds);
        growth.push_back(double(peak > before ? peak - before : 0) / messageBytes);
        printf("round %d: session %.3f s, plain client %.3f s, memory growth %.3f x\n", round + 1, seconds,
               plainSeconds, growth.back());
        fflush(stdout);
    }
    printf("memory_meter %s\n", g_linuxStatus.empty() ? "the system's private bytes" : g_linuxStatus.c_str());
    printf("message_bytes %.0f\n", messageBytes);
    printf("attaching_growth_ratio %.3f (private memory while the file is attached / message size)\n",
           double(attachingPeak - std::min(attachingPeak, beforeAttaching)) / messageBytes);
    printf("session_seconds %.3f\n", Median(session));
    printf("plain_client_seconds %.3f\n", Median(plain));
    printf("time_ratio %.2f (goal at most 1.3)\n", Median(session) / Median(plain));
    printf("memory_growth_ratio %.3f (private memory during the send / message size; goal at most 3)\n",
           *std::max_element(growth.begin(), growth.end()));
    ReleaseSendJob(job);
    ReleaseComposedMessage(message);
    WSACleanup();
    return 0;
}
