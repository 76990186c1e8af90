/*
 * Each accepted socket is recorded under the lock before its serving thread starts, so the
 * destructor can reach it and wake a thread blocked on it. The destructor sets the stop flag and
 * shuts the sockets down, signals the waiters, joins the threads through the listener and closes
 * the descriptors last. Reading a request's head uses none of that state, only the bare socket.
 */
#include "HttpTestPeer.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include <sys/socket.h>
#include <unistd.h>

namespace Corvane::Testing {

ServedConnections::ServedConnections(LoopbackListener::Options options, std::function<void(int fd)> serve)
    : _serve(std::move(serve)), _listener(std::move(options), [this](int fd) { return accepted(fd); })
{
}

ServedConnections::~ServedConnections()
{
    {
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
        for (const int fd : _connections) {
            ::shutdown(fd, SHUT_RDWR);
        }
    }
    _changed.notify_all();
    // Called without the lock: accepted() and pause() take it on the threads joined here, so
    // holding it would deadlock.
    _listener.stop();
    for (const int fd : _connections) {
        ::close(fd);
    }
}

LoopbackListener::Serve ServedConnections::accepted(int fd)
{
    std::lock_guard<std::mutex> lock(_mutex);
    // The destructor's shutdown loop has already run, so a connection recorded now would never be
    // woken.
    if (_stopping) {
        ::close(fd);
        return {};
    }
    _connections.push_back(fd);
    return [this, fd] { _serve(fd); };
}

bool ServedConnections::pause(std::chrono::milliseconds length) const
{
    std::unique_lock<std::mutex> lock(_mutex);
    return !_changed.wait_for(lock, length, [this] { return _stopping; });
}

bool readRequestHead(int fd, std::string &path, std::size_t &contentLength)
{
    constexpr std::string_view kHeadEnd = "\r\n\r\n";
    std::string head;
    const auto ended = [&head, kHeadEnd] {
        return head.size() >= kHeadEnd.size() &&
               std::string_view(head).substr(head.size() - kHeadEnd.size()) == kHeadEnd;
    };
    char c = 0;
    // One byte at a time, so that the body stays unread in the socket for the caller.
    while (!ended()) {
        // A head that does not end within its bound is no request.
        if (head.size() >= 64 * 1024 || ::recv(fd, &c, 1, 0) != 1) {
            return false;
        }
        head.push_back(c);
    }
    const std::size_t firstBlank = head.find(' ');
    const std::size_t secondBlank = head.find(' ', firstBlank + 1);
    // For "GET /a HTTP/1.1" the blanks are at 3 and 6, so substr(4, 2) gives "/a".
    path = firstBlank == std::string::npos ? std::string() : head.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    std::string lower = head;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char x) { return std::tolower(x); });
    const std::size_t at = lower.find("content-length:");
    contentLength = at == std::string::npos ? 0 : std::strtoul(head.c_str() + at + 15, nullptr, 10);
    return true;
}

} // namespace Corvane::Testing
