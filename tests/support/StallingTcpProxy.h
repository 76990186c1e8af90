// A TCP proxy on 127.0.0.1 in front of another local port that stops reading what the client sends after a number
// of bytes, for a while, and then reads again: a link whose far end stalled with bytes still queued on this side.
// It tells how the client's stream ended once it read again (an orderly end after the last byte, or a reset that
// dropped what the client still held) and how many bytes came after the stall. Bytes are passed on both ways
// unchanged, so the peer behind it may speak TLS.
#pragma once

#include "HttpTestPeer.h"
#include "ZANTypes.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace Corvane::Testing {

class StallingTcpProxy {
public:
    struct Options {
        u16 upstreamPort = 0;
        std::size_t stopAfter = 0;           // client bytes of a connection passed on before the stall
        std::chrono::milliseconds stopFor{}; // how long it then reads nothing from that client
        int receiveBuffer = 16 * 1024;       // SO_RCVBUF of the client's connections
    };
    enum class End { Open, Orderly, Reset };

    explicit StallingTcpProxy(Options options);
    StallingTcpProxy(const StallingTcpProxy &) = delete;
    StallingTcpProxy &operator=(const StallingTcpProxy &) = delete;

    u16 port() const { return _connections.port(); }

    // Waits (real time) until a stalled connection's client stream has ended; how it ended, Open after `limit`.
    End waitForStalledEnd(std::chrono::milliseconds limit) const;
    // The client bytes of the stalled connection that came after the stall.
    std::size_t bytesAfterStall() const;

private:
    void serve(int client);

    Options _options;
    End _stalledEnd = End::Open;
    std::size_t _afterStall = 0;
    // Last: it calls back into the members above from the moment it exists.
    ServedConnections _connections;
};

} // namespace Corvane::Testing
