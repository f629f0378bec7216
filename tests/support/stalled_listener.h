// stalled_listener.h: a port on 127.0.0.1 where a connect never completes,
// as at a host that drops every connection request: a listening socket that
// accepts nothing, its backlog filled with connections of its own, so that
// the system ignores any further request. For the connect time limit and for
// aborting a connect in progress.
#pragma once
#include <cstdint>
#include <vector>

class StalledListener {
public:
    StalledListener();
    ~StalledListener();
    StalledListener(const StalledListener&) = delete;
    StalledListener& operator=(const StalledListener&) = delete;

    uint16_t Port() const { return port_; }
    // Whether the backlog is full, so that a connect to Port() hangs.
    bool Stalled() const { return stalled_; }

private:
    uintptr_t listener_;
    std::vector<uintptr_t> fillers_;
    uint16_t port_ = 0;
    bool stalled_ = false;
};
