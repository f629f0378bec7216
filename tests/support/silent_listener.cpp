// silent_listener.cpp: a listener that accepts nothing, its backlog filled
// when connects are to hang.
#include "support/silent_listener.h"

#include "support/scripted_peer.h"

#include <winsock2.h>

namespace {

// A filler whose connect has not completed after this long is taken as one
// that the full backlog holds off; one that completes does so at once on the
// loopback interface.
constexpr long kProbeMilliseconds = 500;
constexpr int kMostFillers = 64;

} // namespace

SilentListener::SilentListener(Mode mode)
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = ListenOnLoopback(mode == kConnectsHang ? 1 : 8, &port_);
    ready_ = mode == kNeverAnswers;
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);

    for (int i = 0; i < kMostFillers && !ready_; ++i) {
        SOCKET filler = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        u_long nonBlocking = 1;
        ioctlsocket(filler, FIONBIO, &nonBlocking);
        connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
        fillers_.push_back(filler);
        fd_set writable;
        FD_ZERO(&writable);
        FD_SET(filler, &writable);
        timeval wait = {0, kProbeMilliseconds * 1000};
        ready_ = select(0, nullptr, &writable, nullptr, &wait) == 0;
    }
}

SilentListener::~SilentListener()
{
    for (uintptr_t filler : fillers_)
        closesocket(SOCKET(filler));
    closesocket(SOCKET(listener_));
    WSACleanup();
}
