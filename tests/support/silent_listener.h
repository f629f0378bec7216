// silent_listener.h: a port on 127.0.0.1 that never answers, as a host that
// drops connection requests or a server that hangs: a listening socket that
// accepts nothing. A connection to it completes (the system queues it) and
// then hears nothing, not even a close, whatever the client sends or shuts
// down. With its backlog filled by connections of its own, the system
// ignores any further request, and a connect hangs instead.
#pragma once
#include <cstdint>
#include <vector>

class SilentListener {
public:
    enum Mode {
        kNeverAnswers,  // connects complete, nothing comes back
        kConnectsHang,  // connects are never answered
    };
    explicit SilentListener(Mode mode);
    ~SilentListener();
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    uint16_t Port() const { return port_; }
    // Whether the listener behaves as its mode says (the backlog could be
    // filled).
    bool Ready() const { return ready_; }

private:
    uintptr_t listener_;
    std::vector<uintptr_t> fillers_;
    uint16_t port_ = 0;
    bool ready_ = false;
};
