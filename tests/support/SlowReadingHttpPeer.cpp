#include "SlowReadingHttpPeer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <sys/socket.h>
#include <unistd.h>

namespace Corvane::Testing {

namespace {

// The request line and headers; false when the client closed the connection first.
bool readHead(int fd, std::string &path, std::size_t &contentLength)
{
    std::string head;
    char c = 0;
    while (head.size() < 64 * 1024 && head.find("\r\n\r\n") == std::string::npos) {
        if (::recv(fd, &c, 1, 0) != 1) {
            return false;
        }
        head.push_back(c);
    }
    const std::size_t firstBlank = head.find(' ');
    const std::size_t secondBlank = head.find(' ', firstBlank + 1);
    path = firstBlank == std::string::npos ? std::string() : head.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char x) { return std::tolower(x); });
    const std::size_t at = lower.find("content-length:");
    contentLength = at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 15, nullptr, 10);
    return true;
}

} // namespace

SlowReadingHttpPeer::SlowReadingHttpPeer(Options options)
    : _options(std::move(options)),
      _listener({.noDelay = true, .receiveBuffer = _options.receiveBuffer, .name = "slow reading peer"},
                [this](int fd) { return accepted(fd); })
{
}

SlowReadingHttpPeer::~SlowReadingHttpPeer()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
        for (const int fd : _connections) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    _changed.notify_all();
    _listener.stop();
    for (const int fd : _connections) {
        ::close(fd);
    }
}

LoopbackListener::Serve SlowReadingHttpPeer::accepted(int fd)
{
    std::lock_guard<std::mutex> lock(_mutex);
    if (_stopping) {
        ::close(fd);
        return {};
    }
    _connections.push_back(fd);
    return [this, fd] { serve(fd); };
}

void SlowReadingHttpPeer::serve(int fd)
{
    std::string path;
    std::size_t length = 0;
    while (readHead(fd, path, length)) {
        std::string body;
        if (!readBody(fd, length, body)) {
            std::lock_guard<std::mutex> lock(_mutex);
            if (!_stopping) {
                ++_abandoned;
                _changed.notify_all();
            }
            return;
        }
        const bool echo = path == "/loopback";
        const std::string answer = echo ? "Ricevuto: " + body : _options.replyBody;
        const std::string reply = std::string("HTTP/1.1 200 OK\r\nContent-Type: ") +
                                  (echo ? "application/octet-stream" : "application/json") +
                                  "\r\nContent-Length: " + std::to_string(answer.size()) + "\r\n\r\n" + answer;
        if (::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(reply.size())) {
            return;
        }
        std::lock_guard<std::mutex> lock(_mutex);
        _answered.push_back(path);
        _changed.notify_all();
    }
}

bool SlowReadingHttpPeer::readBody(int fd, std::size_t length, std::string &body)
{
    std::size_t taken = 0;
    std::string scratch(std::max<std::size_t>(_options.step, 1), '\0');
    bool stopped = false;
    while (taken < length) {
        if (!stopped && taken >= _options.stopAfter) {
            stopped = true;
            if (!pause(_options.stopFor)) {
                return false;
            }
        }
        std::size_t want = std::min(scratch.size(), length - taken);
        if (!stopped) {
            want = std::min(want, _options.stopAfter - taken);
        }
        // A step is taken whole, however the bytes arrive.
        std::size_t got = 0;
        while (got < want) {
            const ssize_t n = ::recv(fd, scratch.data() + got, want - got, 0);
            if (n <= 0) {
                return false;
            }
            got += static_cast<std::size_t>(n);
        }
        if (body.size() < 64 * 1024) {
            body.append(scratch.data(), std::min(got, 64 * 1024 - body.size()));
        }
        taken += got;
        if (taken < length && !pause(_options.pause)) {
            return false;
        }
    }
    return true;
}

bool SlowReadingHttpPeer::pause(std::chrono::milliseconds length)
{
    std::unique_lock<std::mutex> lock(_mutex);
    return !_changed.wait_for(lock, length, [this] { return _stopping; });
}

std::vector<std::string> SlowReadingHttpPeer::answeredPaths() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _answered;
}

std::size_t SlowReadingHttpPeer::abandonedRequests() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _abandoned;
}

bool SlowReadingHttpPeer::waitForAbandoned(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(_mutex);
    return _changed.wait_for(lock, limit, [&] { return _abandoned >= count; });
}

} // namespace Corvane::Testing
