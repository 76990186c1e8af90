// The one overall end of a network exchange. Socket time-outs count each receive on its own, so a peer that
// trickles a byte now and then, or a TLS handshake that never ends, would hold the exchange for ever; the cutter
// shuts the connection down when the end comes, and every wait on it returns at once.
#pragma once

#include <chrono>

class ConnectionCutter {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    ConnectionCutter();
    ~ConnectionCutter();
    ConnectionCutter(const ConnectionCutter &) = delete;
    ConnectionCutter &operator=(const ConnectionCutter &) = delete;

    // Watches the connection of socket `fd`, to be cut at `end` (real time), instead of what was watched before.
    // The cutter keeps its own descriptor of the socket, so a number that the owner closes and the system hands
    // out again is never touched; the connection itself stays open until the next watch() or release().
    void watch(int fd, TimePoint end);
    // An exchange on the watched connection that must be over by `end`; nothing without a connection.
    void setEnd(TimePoint end);
    // Between exchanges: the connection is kept, never cut.
    void idle();
    // Stops watching and lets the connection go.
    void release();
    // True once an end came before the exchange was over: it failed by its time-out. Cleared by watch().
    bool cut() const;

private:
    friend class ConnectionCutterTask;

    // Guarded by the task's mutex.
    int _fd = -1;
    TimePoint _end = TimePoint::max();
    bool _cut = false;
};
