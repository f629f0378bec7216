// byte_relay.h: a TCP relay on 127.0.0.1 between the program and a server,
// for the tests of encrypted connections. It records what each side sent and
// reads the TLS records of the client as they pass (the bytes after a marker,
// such as "STLS\r\n", or all of them; the server's only when TLS starts at
// once), and it can pass them on in ways a real network may:
//   kOneByteAtATime     every byte its own send, with no delay, so that the
//                       client receives handshake messages and records in
//                       the smallest pieces TCP gives;
//   kGreetingWithHandshake
//                       (TLS from the start) the server's last handshake
//                       messages (from its switch to the new keys) are held
//                       back until its first record of data has come, and
//                       all go out in one send: the client reads the
//                       greeting with the end of the handshake;
//   kStallOnClientData  one byte at a time until the client sends its first
//                       record of data; from then nothing of the server's
//                       goes on, so that the client waits in a receive that
//                       nothing ends but an abort.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ByteRelay {
public:
    enum Mode { kOneByteAtATime, kGreetingWithHandshake, kStallOnClientData };

    // Relays one connection to 127.0.0.1:targetPort. tlsAfter: the client's
    // bytes that end the clear part of the conversation ("" when TLS starts
    // at once).
    ByteRelay(uint16_t targetPort, const std::string& tlsAfter, Mode mode = kOneByteAtATime);
    ~ByteRelay();
    ByteRelay(const ByteRelay&) = delete;
    ByteRelay& operator=(const ByteRelay&) = delete;

    uint16_t Port() const { return port_; }
    // Waits (up to 30 seconds) until the server's bytes are held back for
    // good (kStallOnClientData).
    bool WaitUntilStalled();
    // Waits until the connection has ended, then what the client sent, and
    // the content types of its TLS records in order (20 switch to new keys,
    // 21 alert, 22 handshake, 23 application data), with -1 for an
    // incomplete record at the end.
    std::string ClientBytes();
    std::vector<int> ClientRecordTypes();
    // What the server sent (after the connection ended).
    std::string ServerBytes();

private:
    // The TLS records of one side's bytes, read as they come.
    struct Records {
        size_t from = std::string::npos;  // where they begin
        size_t read = 0;                  // how far whole records were read
        std::vector<int> types;
        // Reads the whole records in bytes from `from` on; returns the types
        // of those it read now.
        std::vector<int> Read(const std::string& bytes);
    };
    static unsigned __stdcall ThreadMain(void* self);
    void Run();
    bool ForwardFromClient(uintptr_t client, uintptr_t server);
    bool ForwardFromServer(uintptr_t server, uintptr_t client);
    uint16_t target_;
    std::string tlsAfter_;
    Mode mode_;
    uintptr_t listener_;
    uint16_t port_ = 0;
    void* thread_ = nullptr;
    void* stalled_ = nullptr;
    std::string client_, server_;
    Records clientRecords_, serverRecords_;
    bool holding_ = false;     // the server's bytes are kept back
    size_t heldFrom_ = 0;      // kGreetingWithHandshake: where the held bytes begin
};
