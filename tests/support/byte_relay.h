// byte_relay.h: a TCP relay on 127.0.0.1 between the program and a server,
// for the tests of encrypted connections. It forwards the bytes of both
// directions one at a time (each one its own send, with no delay), so that
// the client receives handshake messages and records in the smallest pieces
// TCP gives, and it records what each side sent.
//
// It reads the client's TLS records as they pass (the bytes after a marker,
// such as "STLS\r\n", or all of them): with stallOnClientData it stops
// forwarding the server's bytes once the client has sent its first record of
// application data, so that the client waits in a receive that nothing ends
// but an abort.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class ByteRelay {
public:
    // Relays one connection to 127.0.0.1:targetPort. tlsAfter: the client's
    // bytes that end the clear part of the conversation ("" when TLS starts
    // at once).
    ByteRelay(uint16_t targetPort, const std::string& tlsAfter, bool stallOnClientData = false);
    ~ByteRelay();
    ByteRelay(const ByteRelay&) = delete;
    ByteRelay& operator=(const ByteRelay&) = delete;

    uint16_t Port() const { return port_; }
    // Waits (up to 30 seconds) until the server's bytes are held back.
    bool WaitUntilStalled();
    // Waits until the connection has ended, then what the client sent, and
    // the content types of its TLS records in order (20 change cipher spec,
    // 21 alert, 22 handshake, 23 application data), with -1 for an
    // incomplete record at the end.
    std::string ClientBytes();
    std::vector<int> ClientRecordTypes();
    // What the server sent (after the connection ended).
    std::string ServerBytes();

private:
    static unsigned __stdcall ThreadMain(void* self);
    void Run();
    void ReadClientRecords();
    uint16_t target_;
    std::string tlsAfter_;
    bool stallOnData_;
    uintptr_t listener_;
    uint16_t port_ = 0;
    void* thread_ = nullptr;
    void* stalled_ = nullptr;
    std::string client_, server_;
    size_t recordsFrom_ = std::string::npos;  // where the client's TLS records begin
    size_t recordsRead_ = 0;                   // how far they were read
    std::vector<int> recordTypes_;
    bool holding_ = false;
};
