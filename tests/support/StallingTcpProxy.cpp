/*
 * Relays a client's connection to a local port and interrupts the client's direction once, after a
 * set number of bytes. Each connection gets its own upstream socket and a second thread for the
 * way back, while serve itself carries the client's bytes and does the stall. When the client's
 * direction is over, serve joins that thread and publishes how the stream ended under the mutex of
 * _connections, where the waiting test picks it up.
 */
#include "StallingTcpProxy.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace Corvane::Testing {

namespace {

// Returns a connected descriptor that the caller must close, or -1 when the socket or the
// connection fails.
int connectUpstream(u16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const char *bytes, std::size_t length)
{
    while (length > 0) {
        // A send may take only part of the bytes, so the rest is offered again; MSG_NOSIGNAL turns
        // a broken connection into an error instead of SIGPIPE.
        const ssize_t n = ::send(fd, bytes, length, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        bytes += n;
        length -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

StallingTcpProxy::StallingTcpProxy(Options options)
    : _options(options),
      _connections({.noDelay = true, .receiveBuffer = options.receiveBuffer, .name = "stalling proxy"},
                   [this](int fd) { serve(fd); })
{
}

void StallingTcpProxy::serve(int client)
{
    const int upstream = connectUpstream(_options.upstreamPort);
    if (upstream < 0) {
        return;
    }
    // The way back is passed on as it comes; it ends when either side goes.
    std::thread back([client, upstream] {
        char buffer[16 * 1024];
        ssize_t n = 0;
        // After this loop only the client's receiving side is shut down, so it sees the end of the
        // answer while its own bytes can still be read.
        while ((n = ::recv(upstream, buffer, sizeof buffer, 0)) > 0 &&
               sendAll(client, buffer, static_cast<std::size_t>(n))) {
        }
        ::shutdown(client, SHUT_WR);
    });
    char buffer[16 * 1024];
    std::size_t passed = 0;
    bool stalled = false;
    std::size_t afterStall = 0;
    End end = End::Open;
    while (true) {
        std::size_t want = sizeof buffer;
        // Reads are capped so that the stall falls on the exact byte: with stopAfter 20000 at most
        // 16384 bytes are read first, then at most 3616 remain.
        if (!stalled && _options.stopAfter - passed < want) {
            want = _options.stopAfter - passed;
        }
        // This must come before the receive, because a receive of 0 bytes returns 0 and would pass
        // for an orderly end.
        if (!stalled && want == 0) {
            stalled = true;
            if (!_connections.pause(_options.stopFor)) {
                break;
            }
            continue;
        }
        const ssize_t n = ::recv(client, buffer, want, 0);
        if (n <= 0) {
            // An error other than a reset leaves Open, which waitForStalledEnd does not take as an
            // end.
            end = n == 0 ? End::Orderly : (errno == ECONNRESET ? End::Reset : End::Open);
            break;
        }
        passed += static_cast<std::size_t>(n);
        if (stalled) {
            afterStall += static_cast<std::size_t>(n);
        }
        if (!sendAll(upstream, buffer, static_cast<std::size_t>(n))) {
            break;
        }
    }
    ::shutdown(upstream, SHUT_RDWR);
    // The shutdown above wakes the thread from its receive. It must be joined before the
    // descriptor is closed, or it could use a number already given to another socket.
    back.join();
    ::close(upstream);
    // Connections that ended before their stall report nothing; among several stalled ones the
    // last to finish overwrites the others.
    if (stalled) {
        std::lock_guard<std::mutex> lock(_connections.mutex());
        _stalledEnd = end;
        _afterStall = afterStall;
        _connections.changed().notify_all();
    }
}

StallingTcpProxy::End StallingTcpProxy::waitForStalledEnd(std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(_connections.mutex());
    _connections.changed().wait_for(lock, limit, [this] { return _stalledEnd != End::Open; });
    return _stalledEnd;
}

std::size_t StallingTcpProxy::bytesAfterStall() const
{
    std::lock_guard<std::mutex> lock(_connections.mutex());
    return _afterStall;
}

} // namespace Corvane::Testing
