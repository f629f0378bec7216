// scripted_peer.cpp: the scripted TCP peer, on a thread of the test process.
#include "support/scripted_peer.h"

#include <winsock2.h>

#include <process.h>

#include <algorithm>

// For kSend the count field holds the piece size, and 0 means the data goes out in one send; the
// other makers leave data or count empty where their step does not use it.
PeerStep Send(const std::string& data, size_t pieceSize) { return {PeerStep::kSend, data, pieceSize}; }
PeerStep ReadLine() { return {PeerStep::kReadLine, "", 0}; }
PeerStep ReadBytes(size_t count) { return {PeerStep::kReadBytes, "", count}; }
PeerStep ReadUntil(const std::string& marker) { return {PeerStep::kReadUntil, marker, 0}; }
PeerStep Silence() { return {PeerStep::kSilence, "", 0}; }
PeerStep Close() { return {PeerStep::kClose, "", 0}; }

std::vector<PeerStep> Pop3Script(const std::string& greeting, const std::vector<std::string>& replies,
                                 size_t pieceSize)
{
    // For example, greeting "+OK" with replies {"+OK 2", "<silence>"} gives Send, ReadLine, Send,
    // ReadLine, Silence; the marker ends the script at once, so only one Silence step is ever
    // added.
    std::vector<PeerStep> steps{Send(greeting, pieceSize)};
    for (const std::string& reply : replies) {
        steps.push_back(ReadLine());
        if (reply == "<silence>") {
            steps.push_back(Silence());
            return steps;
        }
        steps.push_back(Send(reply, pieceSize));
    }
    steps.push_back(Silence());
    return steps;
}

uintptr_t ListenOnLoopback(int backlog, uint16_t* port)
{
    SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port, which getsockname then reads back into *port.
    address.sin_port = 0;
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, backlog);
    int length = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    *port = ntohs(address.sin_port);
    return listener;
}

ScriptedPeer::ScriptedPeer(std::vector<std::vector<PeerStep>> connections)
    : connections_(std::move(connections))
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = ListenOnLoopback(4, &port_);
    // Manual-reset and unsignalled at first: once a Silence step sets it, every later
    // WaitUntilSilent returns at once.
    silent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = reinterpret_cast<void*>(_beginthreadex(nullptr, 0, &ScriptedPeer::ThreadMain, this, 0, nullptr));
}

ScriptedPeer::~ScriptedPeer()
{
    // Closing the listener first makes a pending accept fail, so Run returns and the wait below
    // can end.
    closesocket(SOCKET(listener_));
    if (thread_ != nullptr) {
        WaitForSingleObject(thread_, 10000);
        CloseHandle(thread_);
    }
    CloseHandle(silent_);
    WSACleanup();
}

std::string ScriptedPeer::Transcript()
{
    if (thread_ != nullptr) {
        WaitForSingleObject(thread_, 30000);
        CloseHandle(thread_);
        // Clearing the handle keeps the destructor from waiting on it and closing it a second
        // time; after a 30-second timeout the partial transcript is still returned.
        thread_ = nullptr;
    }
    return transcript_;
}

bool ScriptedPeer::WaitUntilSilent()
{
    return WaitForSingleObject(silent_, 30000) == WAIT_OBJECT_0;
}

void ScriptedPeer::Stop()
{
    // A connection of its own wakes the accept, which then sees the stop.
    InterlockedExchange(&stopping_, 1);
    SOCKET waker = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);
    // If every script has already been accepted, this connection just stays in the backlog until
    // the listener closes.
    connect(waker, reinterpret_cast<sockaddr*>(&address), sizeof address);
    closesocket(waker);
}

unsigned __stdcall ScriptedPeer::ThreadMain(void* self)
{
    static_cast<ScriptedPeer*>(self)->Run();
    return 0;
}

void ScriptedPeer::Run()
{
    for (const std::vector<PeerStep>& steps : connections_) {
        // Connections are served strictly one after another, so a client connecting while an
        // earlier script runs waits in the backlog.
        SOCKET client = accept(SOCKET(listener_), nullptr, nullptr);
        if (client == INVALID_SOCKET)
            return;
        // Comparing 0 with 0 reads the flag atomically without changing it.
        if (InterlockedCompareExchange(&stopping_, 0, 0) != 0) {
            closesocket(client);
            return;
        }
        bool open = true;
        for (const PeerStep& step : steps) {
            if (!open)
                break;
            switch (step.kind) {
            case PeerStep::kSend: {
                // For example, piece 3 and data "+OK\r\n" send "+OK" and then "\r\n", with a 2 ms
                // pause after each, so the client sees separate reads.
                size_t piece = step.count > 0 ? step.count : step.data.size();
                for (size_t at = 0; at < step.data.size(); at += piece) {
                    size_t n = std::min(piece, step.data.size() - at);
                    send(client, step.data.data() + at, int(n), 0);
                    if (step.count > 0)
                        Sleep(2);
                }
                break;
            }
            case PeerStep::kReadLine:
            case PeerStep::kReadBytes:
            case PeerStep::kReadUntil: {
                size_t got = 0;
                for (;;) {
                    char c;
                    // Reading one byte at a time never takes bytes beyond this step's end, which
                    // leaves them for the next step.
                    int n = recv(client, &c, 1, 0);
                    // A close or an error from the client ends the connection, and the remaining
                    // steps are skipped.
                    if (n <= 0) {
                        open = false;
                        break;
                    }
                    transcript_.push_back(c);
                    ++got;
                    if (step.kind == PeerStep::kReadLine && c == '\n')
                        break;
                    if (step.kind == PeerStep::kReadBytes && got == step.count)
                        break;
                    // got >= marker size makes sure the matched tail lies within this step's
                    // bytes, e.g. marker "\r\n.\r\n" needs at least five bytes read.
                    if (step.kind == PeerStep::kReadUntil && got >= step.data.size() &&
                        transcript_.compare(transcript_.size() - step.data.size(), step.data.size(), step.data) == 0)
                        break;
                }
                break;
            }
            case PeerStep::kSilence: {
                // The event is set before draining, so a test can act while the peer still holds
                // the connection open.
                SetEvent(silent_);
                char c;
                while (recv(client, &c, 1, 0) > 0)
                    transcript_.push_back(c);
                open = false;
                break;
            }
            case PeerStep::kClose:
                open = false;
                break;
            }
        }
        // shutdown before closesocket lets the client see an orderly end of the stream.
        shutdown(client, SD_BOTH);
        closesocket(client);
    }
}
