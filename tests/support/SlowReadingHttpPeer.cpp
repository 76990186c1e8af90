/*
 * Drains request bodies at a set pace and then answers, so that a client's send backs up behind
 * the small receive buffer. For a connection, serve loops over head, body and answer until a head
 * cannot be read, a body breaks off or a send falls short. The pacing lives in readBody, whose
 * pauses also end when the peer stops. Results are written under the mutex of _connections and
 * announced through its condition variable, so tests on other threads can read or wait for them.
 */
#include "SlowReadingHttpPeer.h"

#include <algorithm>
#include <cerrno>

#include <sys/socket.h>

namespace Corvane::Testing {

// The buffer size is read from _options because the parameter has already been moved from; this
// needs _options to be declared before _connections.
SlowReadingHttpPeer::SlowReadingHttpPeer(Options options)
    : _options(std::move(options)),
      _connections({.noDelay = true, .receiveBuffer = _options.receiveBuffer, .name = "slow reading peer"},
                   [this](int fd) { serve(fd); })
{
}

void SlowReadingHttpPeer::serve(int fd)
{
    std::string path;
    std::size_t length = 0;
    while (readRequestHead(fd, path, length)) {
        std::string body;
        bool reset = false;
        if (!readBody(fd, length, body, reset)) {
            std::lock_guard<std::mutex> lock(_connections.mutex());
            // A body also breaks off when the peer itself stops, and that must not count as a
            // client giving up.
            if (!_connections.stopping()) {
                ++_abandoned;
                _reset += reset ? 1 : 0;
                _connections.changed().notify_all();
            }
            return;
        }
        const bool echo = path == "/loopback";
        const std::string answer = echo ? "Ricevuto: " + body : _options.replyBody;
        const std::string reply = std::string("HTTP/1.1 200 OK\r\nContent-Type: ") +
                                  (echo ? "application/octet-stream" : "application/json") +
                                  "\r\nContent-Length: " + std::to_string(answer.size()) + "\r\n\r\n" + answer;
        // Listed before the reply goes, so that a client holding its reply finds its request among them.
        {
            std::lock_guard<std::mutex> lock(_connections.mutex());
            _answered.push_back(path);
            _connections.changed().notify_all();
        }
        if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size())) {
            return;
        }
    }
}

bool SlowReadingHttpPeer::readBody(int fd, std::size_t length, std::string &body, bool &reset)
{
    std::size_t taken = 0;
    // A step of 0 is raised to 1, since a read of no bytes would never bring the loop to its end.
    std::string scratch(std::max<std::size_t>(_options.step, 1), '\0');
    bool stopped = false;
    while (taken < length) {
        // The long stop happens once, and only if the body is longer than stopAfter; with 0 it
        // comes before the first byte.
        if (!stopped && taken >= _options.stopAfter) {
            stopped = true;
            if (!_connections.pause(_options.stopFor)) {
                return false;
            }
        }
        std::size_t want = std::min(scratch.size(), length - taken);
        if (!stopped) {
            // The step before the stop is cut to land on it exactly: with step 4096 and stopAfter
            // 10000 the reads are 4096, 4096 and 1808. The subtraction cannot wrap, as taken is
            // still below stopAfter here.
            want = std::min(want, _options.stopAfter - taken);
        }
        // A step is taken whole, however the bytes arrive.
        std::size_t got = 0;
        while (got < want) {
            const ssize_t n = ::recv(fd, scratch.data() + got, want - got, 0);
            if (n <= 0) {
                reset = n < 0 && errno == ECONNRESET;
                return false;
            }
            got += static_cast<std::size_t>(n);
        }
        // Only the first 64 KiB are kept for the echo; later bytes are counted and dropped, so a
        // huge upload costs little memory.
        if (body.size() < 64 * 1024) {
            body.append(scratch.data(), std::min(got, 64 * 1024 - body.size()));
        }
        taken += got;
        // No pause follows the last step, so the answer is not held back.
        if (taken < length && !_connections.pause(_options.pause)) {
            return false;
        }
    }
    return true;
}

std::vector<std::string> SlowReadingHttpPeer::answeredPaths() const
{
    std::lock_guard<std::mutex> lock(_connections.mutex());
    return _answered;
}

std::size_t SlowReadingHttpPeer::abandonedRequests() const
{
    std::lock_guard<std::mutex> lock(_connections.mutex());
    return _abandoned;
}

std::size_t SlowReadingHttpPeer::resetRequests() const
{
    std::lock_guard<std::mutex> lock(_connections.mutex());
    return _reset;
}

bool SlowReadingHttpPeer::waitForAbandoned(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(_connections.mutex());
    // The result is the predicate's value, so a count already reached returns true at once.
    return _connections.changed().wait_for(lock, limit, [&] { return _abandoned >= count; });
}

} // namespace Corvane::Testing
