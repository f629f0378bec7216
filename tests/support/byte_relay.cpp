// byte_relay.cpp: the relay, on a thread of the test.
#include "support/byte_relay.h"

#include "support/scripted_peer.h"

#include <winsock2.h>

#include <process.h>

namespace {

// Turns off Nagle's coalescing, so each one-byte send in kOneByteAtATime leaves at once as its own
// TCP segment instead of being batched with the next.
void NoDelay(SOCKET sock)
{
    BOOL on = TRUE;
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&on), sizeof on);
}

// send may take fewer bytes than asked, so this loops until all are gone; it stops with false on
// an error or a zero return, and the callers ignore that result.
bool SendAll(SOCKET sock, const char* data, size_t length)
{
    while (length > 0) {
        int sent = send(sock, data, int(length), 0);
        if (sent <= 0)
            return false;
        data += sent;
        length -= size_t(sent);
    }
    return true;
}

} // namespace

// A TLS record has a 5-byte header: the type in byte 0 and the body length, big-endian, in bytes 3
// and 4. For example, header 17 03 03 00 20 (hex) gives type 23 and 32 body bytes, so read moves
// on by 37. An incomplete header or body stops the loop with read still at that record's start, so
// the next call resumes there.
std::vector<int> ByteRelay::Records::Read(const std::string& bytes)
{
    std::vector<int> now;
    // No record start is known yet (the marker has not been seen), so nothing is read.
    if (from == std::string::npos)
        return now;
    while (bytes.size() >= read + 5) {
        size_t length = size_t(uint8_t(bytes[read + 3])) << 8 | uint8_t(bytes[read + 4]);
        if (bytes.size() < read + 5 + length)
            break;
        now.push_back(uint8_t(bytes[read]));
        read += 5 + length;
    }
    // types keeps every type read so far, in order; the return value holds only this call's.
    types.insert(types.end(), now.begin(), now.end());
    return now;
}

ByteRelay::ByteRelay(uint16_t targetPort, const std::string& tlsAfter, Mode mode)
    : target_(targetPort), tlsAfter_(tlsAfter), mode_(mode)
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = ListenOnLoopback(1, &port_);
    // Manual-reset and initially unset: once the relay thread sets it, every later
    // WaitUntilStalled returns at once.
    stalled_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // Without a marker, both sides' records start at byte 0. With one, the client's start is set
    // once the marker is seen, and serverRecords_.from is set nowhere else, so the server's bytes
    // are then never read as records.
    if (tlsAfter_.empty()) {
        clientRecords_.from = clientRecords_.read = 0;
        serverRecords_.from = serverRecords_.read = 0;
    }
    // Started last, because Run reads every member set above.
    thread_ = reinterpret_cast<void*>(_beginthreadex(nullptr, 0, &ByteRelay::ThreadMain, this, 0, nullptr));
}

ByteRelay::~ByteRelay()
{
    // Closing the listener makes a pending accept fail, so Run returns when no client ever
    // connected.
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

// Joins the relay thread (up to 60 seconds) so client_ is no longer being written. thread_ then
// becomes null, so later calls and the destructor do not wait again.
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
    std::vector<int> types = clientRecords_.types;
    // Bytes past the last whole record mean an unfinished one: for example, 123 bytes with read at
    // 120 end the list with -1.
    if (clientRecords_.from != std::string::npos && clientRecords_.read < client_.size())
        types.push_back(-1);
    return types;
}

std::string ByteRelay::ServerBytes()
{
    // Only for the join; the server's bytes are complete once the thread has ended.
    ClientBytes();
    return server_;
}

unsigned __stdcall ByteRelay::ThreadMain(void* self)
{
    static_cast<ByteRelay*>(self)->Run();
    return 0;
}

// The client's bytes go on as they come (one at a time but when the greeting
// is to come with the handshake); false once the client has closed.
bool ByteRelay::ForwardFromClient(uintptr_t client, uintptr_t server)
{
    char bytes[4096];
    // One byte per recv, so each byte is forwarded in its own send, except in
    // kGreetingWithHandshake.
    int got = recv(SOCKET(client), bytes, mode_ == kGreetingWithHandshake ? int(sizeof bytes) : 1, 0);
    if (got <= 0)
        return false;
    client_.append(bytes, size_t(got));
    if (clientRecords_.from == std::string::npos) {
        // Searches all the client bytes so far, so a marker split across two receives is still
        // found. Example: "STLS\r\n" found at 10 makes the records begin at 16.
        size_t at = client_.find(tlsAfter_);
        if (at != std::string::npos)
            clientRecords_.from = clientRecords_.read = at + tlsAfter_.size();
    }
    for (int type : clientRecords_.Read(client_)) {
        // The first whole application-data record (type 23) starts the stall. The bytes that
        // completed it still go to the server, but Run stops reading the server from then on.
        if (type == 23 && mode_ == kStallOnClientData && !holding_) {
            holding_ = true;
            SetEvent(stalled_);
        }
    }
    SendAll(SOCKET(server), bytes, size_t(got));
    return true;
}

// The server's bytes; false once the server has closed.
bool ByteRelay::ForwardFromServer(uintptr_t server, uintptr_t client)
{
    char bytes[4096];
    int got = recv(SOCKET(server), bytes, mode_ == kGreetingWithHandshake ? int(sizeof bytes) : 1, 0);
    if (got <= 0)
        return false;
    // Where this chunk begins in server_, so the part before a held record can be sent on its own.
    size_t before = server_.size();
    server_.append(bytes, size_t(got));
    serverRecords_.Read(server_);
    if (mode_ != kGreetingWithHandshake) {
        SendAll(SOCKET(client), bytes, size_t(got));
        return true;
    }
    // Held from the switch to the new keys (record type 20) on, until a
    // record of data is whole; then everything held goes in one send.
    size_t recordStart = serverRecords_.from == std::string::npos ? server_.size() : serverRecords_.from;
    if (!holding_ && serverRecords_.from != std::string::npos) {
        // Walks the headers from the first record, not from read, to find the first record of type
        // 20 among everything received. For example, records of 90 and 6 bytes starting at 0 put
        // the next header at 96.
        for (size_t at = recordStart; at + 5 <= server_.size();) {
            if (uint8_t(server_[at]) == 20) {
                holding_ = true;
                heldFrom_ = at;
                break;
            }
            at += 5 + (size_t(uint8_t(server_[at + 3])) << 8 | uint8_t(server_[at + 4]));
        }
        if (!holding_) {
            SendAll(SOCKET(client), bytes, size_t(got));
            return true;
        }
        // What came before the held part goes on now.
        if (heldFrom_ > before)
            SendAll(SOCKET(client), server_.data() + before, heldFrom_ - before);
    }
    // Holding lasts until any server record read so far is application data (type 23). Then
    // everything from heldFrom_ on goes out in one send, and later bytes take the direct path
    // above.
    if (holding_) {
        bool data = false;
        for (int type : serverRecords_.types)
            data = data || type == 23;
        if (data) {
            SendAll(SOCKET(client), server_.data() + heldFrom_, server_.size() - heldFrom_);
            holding_ = false;
            mode_ = kOneByteAtATime;  // the rest as it comes
        }
    } else {
        SendAll(SOCKET(client), bytes, size_t(got));
    }
    return true;
}

void ByteRelay::Run()
{
    sockaddr_in address = {};
    int length = sizeof address;
    // Serves exactly one connection: the first client accepted.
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
    const bool stalls = mode_ == kStallOnClientData;
    // Continues past the server's close while holding, so in the stall the loop ends only when the
    // client closes or select fails.
    while (clientOpen && (serverOpen || holding_)) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(client, &readable);
        // In the stall the server is no longer read, so its bytes stay unread in the socket.
        bool readServer = serverOpen && !(stalls && holding_);
        if (readServer)
            FD_SET(server, &readable);
        // A one-second timeout so the loop re-checks the open and holding states even when nothing
        // arrives.
        timeval wait = {1, 0};
        if (select(0, &readable, nullptr, nullptr, &wait) == SOCKET_ERROR)
            break;
        if (FD_ISSET(client, &readable))
            clientOpen = ForwardFromClient(client, server);
        if (readServer && FD_ISSET(server, &readable) && !ForwardFromServer(server, client)) {
            serverOpen = false;
            // The half-close lets the client see the end of the stream, except in the stall, where
            // it must keep waiting.
            if (!(stalls && holding_))
                shutdown(client, SD_SEND);
        }
    }
    closesocket(client);
    closesocket(server);
}
