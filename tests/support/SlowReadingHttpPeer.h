// An HTTP peer on 127.0.0.1 that takes each request's body slowly: a step of bytes, then a pause, with a small
// receive buffer, so that the client's send waits on it as on a slow link; or it takes the first bytes and then
// nothing for a long while, as a peer that stops reading. The header is read at once, and every request that came
// whole is answered at once: the loopback echo ("Ricevuto: " and the number), any other path with the reply body.
#pragma once

#include "HttpTestPeer.h"
#include "ZANTypes.h"

#include <chrono>
#include <cstddef>
#include <limits>
#include <string>
#include <vector>

namespace Corvane::Testing {

class SlowReadingHttpPeer {
public:
    struct Options {
        std::size_t step = 4096;                                         // body bytes taken at a time
        std::chrono::milliseconds pause{100};                            // after each step
        std::size_t stopAfter = std::numeric_limits<std::size_t>::max(); // body bytes taken before the stop
        std::chrono::milliseconds stopFor{0};                            // how long it then takes nothing
        std::string replyBody = R"({"error":0})";                        // the answer to every request but the echo
        int receiveBuffer = 16 * 1024;                                   // the connections' SO_RCVBUF
    };

    explicit SlowReadingHttpPeer(Options options);
    SlowReadingHttpPeer(const SlowReadingHttpPeer &) = delete;
    SlowReadingHttpPeer &operator=(const SlowReadingHttpPeer &) = delete;

    u16 port() const { return _connections.port(); }
    std::string address() const { return _connections.address(); }

    // Requests whose body came whole and was answered, the echo's too; the paths in their order.
    std::vector<std::string> answeredPaths() const;
    // Requests whose client closed the connection before the last byte of the body.
    std::size_t abandonedRequests() const;
    // Of those, the ones whose client reset the connection, dropping what it had not sent yet, rather than
    // closing it in order after its last byte.
    std::size_t resetRequests() const;
    // Wait (real time) until that many requests were abandoned; false after `limit`.
    bool waitForAbandoned(std::size_t count, std::chrono::milliseconds limit) const;

private:
    void serve(int fd);
    // Takes `length` body bytes at the options' pace; false when the client went away (`reset` tells how) or the
    // peer stops.
    bool readBody(int fd, std::size_t length, std::string &body, bool &reset);

    Options _options;

    std::vector<std::string> _answered;
    std::size_t _abandoned = 0;
    std::size_t _reset = 0;
    // Last: it calls back into the members above from the moment it exists.
    ServedConnections _connections;
};

} // namespace Corvane::Testing
