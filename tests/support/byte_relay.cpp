// byte_relay.cpp: the one-byte-at-a-time relay, on a thread of the test.
#include "support/byte_relay.h"

#include "support/scripted_peer.h"

#include <winsock2.h>

#include <process.h>

namespace {

void NoDelay(SOCKET sock)
{
    BOOL on = TRUE;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

} // namespace

ByteRelay::ByteRelay(uint16_t targetPort, const std::string& tlsAfter, bool stallOnClientData)
    : target_(targetPort), tlsAfter_(tlsAfter), stallOnData_(stallOnClientData)
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = ListenOnLoopback(1, &port_);
    stalled_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    thread_ = reinterpret_cast<void*>(_beginthreadex(nullptr, 0, &ByteRelay::ThreadMain, this, 0, nullptr));
}

ByteRelay::~ByteRelay()
{
    closesocket(SOCKET(listener_));
    if (thread_ != nullptr) {
        WaitForSingleObject(thread_, 30000);
        CloseHandle(thread_);
    }
    CloseHandle(stalled_);
    WSACleanup();
}

bool ByteRelay::WaitUntilStalled()
{
    return WaitForSingleObject(stalled_, 30000) == WAIT_OBJECT_0;
}

std::string ByteRelay::ClientBytes()
{
    if (thread_ != nullptr) {
        WaitForSingleObject(thread_, 60000);
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    return client_;
}

std::vector<int> ByteRelay::ClientRecordTypes()
{
    ClientBytes();
    std::vector<int> types = recordTypes_;
    if (recordsFrom_ != std::string::npos && recordsRead_ < client_.size())
        types.push_back(-1);
    return types;
}

std::string ByteRelay::ServerBytes()
{
    ClientBytes();
    return server_;
}

unsigned __stdcall ByteRelay::ThreadMain(void* self)
{
    static_cast<ByteRelay*>(self)->Run();
    return 0;
}

// Reads the client's whole TLS records: a type byte, two version bytes and
// a two-byte length, then that many bytes.
void ByteRelay::ReadClientRecords()
{
    if (recordsFrom_ == std::string::npos) {
        if (tlsAfter_.empty()) {
            recordsFrom_ = 0;
        } else {
            size_t at = client_.find(tlsAfter_);
            if (at == std::string::npos)
                return;
            recordsFrom_ = at + tlsAfter_.size();
        }
        recordsRead_ = recordsFrom_;
    }
    while (client_.size() >= recordsRead_ + 5) {
        size_t length = size_t(uint8_t(client_[recordsRead_ + 3])) << 8 | uint8_t(client_[recordsRead_ + 4]);
        if (client_.size() < recordsRead_ + 5 + length)
            return;
        int type = uint8_t(client_[recordsRead_]);
        recordTypes_.push_back(type);
        recordsRead_ += 5 + length;
        if (type == 23 && stallOnData_ && !holding_) {
            holding_ = true;
            SetEvent(stalled_);
        }
    }
}

void ByteRelay::Run()
{
    sockaddr_in address = {};
    int length = sizeof address;
    SOCKET client = accept(SOCKET(listener_), reinterpret_cast<sockaddr*>(&address), &length);
    if (client == INVALID_SOCKET)
        return;
    SOCKET server = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in target = {};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    target.sin_port = htons(target_);
    if (connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
        closesocket(client);
        closesocket(server);
        return;
    }
    NoDelay(client);
    NoDelay(server);
    bool clientOpen = true, serverOpen = true;
    while (clientOpen && (serverOpen || holding_)) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(client, &readable);
        if (serverOpen && !holding_)
            FD_SET(server, &readable);
        timeval wait = {1, 0};
        if (select(0, &readable, nullptr, nullptr, &wait) == SOCKET_ERROR)
            break;
        char byte;
        if (FD_ISSET(client, &readable)) {
            if (recv(client, &byte, 1, 0) != 1) {
                clientOpen = false;
            } else {
                client_ += byte;
                ReadClientRecords();
                if (serverOpen)
                    send(server, &byte, 1, 0);
            }
        }
        if (serverOpen && !holding_ && FD_ISSET(server, &readable)) {
            if (recv(server, &byte, 1, 0) != 1) {
                serverOpen = false;
                shutdown(client, SD_SEND);
            } else {
                server_ += byte;
                send(client, &byte, 1, 0);
            }
        }
    }
    closesocket(client);
    closesocket(server);
}
