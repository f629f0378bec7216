// scripted_peer.h: a TCP peer on 127.0.0.1 that plays a fixed script, for
// exact protocol cases (split replies, refusals, silence) that a real server
// will not produce on demand. It records everything the client sent.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct PeerStep {
    enum Kind {
        kSend,       // send data (in pieces of `count` bytes when count > 0)
        kReadLine,   // read one line up to LF
        kReadBytes,  // read exactly `count` bytes
        kReadUntil,  // read up to and including `data` (an SMTP message's end)
        kSilence,    // answer nothing more; wait until the client closes
        kClose,      // close the connection
    } kind;
    std::string data;
    size_t count = 0;
};

PeerStep Send(const std::string& data, size_t pieceSize = 0);
PeerStep ReadLine();
PeerStep ReadBytes(size_t count);
PeerStep ReadUntil(const std::string& marker);
PeerStep Silence();
PeerStep Close();

// Steps of a POP3 conversation: the greeting, then for each reply one command
// line read and the reply sent. The string "<silence>" as a reply stops
// answering. After the last reply the peer reads until the client closes.
std::vector<PeerStep> Pop3Script(const std::string& greeting, const std::vector<std::string>& replies,
                                 size_t pieceSize = 0);

// A TCP socket listening on 127.0.0.1, at the port the system chose (*port).
// The caller has started the socket library.
uintptr_t ListenOnLoopback(int backlog, uint16_t* port);

class ScriptedPeer {
public:
    // One script per connection, accepted one after the other.
    explicit ScriptedPeer(std::vector<std::vector<PeerStep>> connections);
    ~ScriptedPeer();
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    uint16_t Port() const { return port_; }
    // Waits until every connection has ended and returns what the client sent.
    std::string Transcript();
    // Waits (up to 30 seconds) until the peer has reached a Silence step: it
    // has sent everything before it and now only waits for the client.
    bool WaitUntilSilent();
    // No further connection will come (the client gave up before it
    // connected): the peer ends once the connections it has are done.
    void Stop();

private:
    static unsigned __stdcall ThreadMain(void* self);
    void Run();
    std::vector<std::vector<PeerStep>> connections_;
    uintptr_t listener_;
    uint16_t port_ = 0;
    void* thread_ = nullptr;
    void* silent_ = nullptr;
    volatile long stopping_ = 0;
    std::string transcript_;
};
