/*
 * Provides two slow servers for testing client timeouts. The first reads whole HTTP requests,
 * works out an answer and sends it either at once or one byte per interval; the second accepts
 * connections and never answers, at most dribbling bytes into them. Both spot a departed client by
 * a receive that does not block. Counters and descriptor lists are changed under a mutex, and the
 * slow loops wait in ways that a shutdown can cut short.
 */
#include "TricklingHttpServer.h"

#include "ControllerSimulator.h"
#include "ZANCommandCodes.h"
#include "ZANPacket.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Corvane::Testing {

namespace {

// One request's header and body; false when the client closed the connection first.
bool readRequest(int fd, std::string &path, std::string &body)
{
    std::size_t length = 0;
    if (!readRequestHead(fd, path, length)) {
        return false;
    }
    // The buffer is sized before reading, at most 64 KiB, so an announced length cannot make it
    // allocate more.
    body.assign(std::min<std::size_t>(length, 64 * 1024), '\0');
    std::size_t got = 0;
    // A body may arrive in several pieces, so receiving goes on until the buffer is full.
    while (got < body.size()) {
        const ssize_t n = ::recv(fd, body.data() + got, body.size() - got, 0);
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

// The loopback path wins over the responder, and the responder over the built-in acknowledgement.
// A body that does not decode as a packet, or a reply that does not encode, gives an empty answer,
// which still goes out as a 200 with length 0.
std::string answerTo(const std::string &path, const std::string &body,
                     const std::function<std::vector<u8>(const std::vector<u8> &)> &responder)
{
    if (path == "/loopback") {
        return "Ricevuto: " + body;
    }
    if (responder) {
        const std::vector<u8> answer = responder(std::vector<u8>(body.begin(), body.end()));
        return std::string(answer.begin(), answer.end());
    }
    ZANPacket request{};
    if (ZANPacket_decode(reinterpret_cast<const u8 *>(body.data()), static_cast<u16>(body.size()), &request) !=
        ZAN_PACKET_OK) {
        return {};
    }
    ZANPacket reply{};
    ControllerSimulator::prepareReply(request, reply, ZAN_CMD_ACK);
    u8 encoded[ZAN_PACKET_MAX_ENCODED];
    u16 length = 0;
    if (ZANPacket_encode(&reply, encoded, sizeof encoded, &length) != ZAN_PACKET_OK) {
        return {};
    }
    return std::string(reinterpret_cast<const char *>(encoded), length);
}

// True when the client has closed its side (or reset the connection); data it sent is dropped.
bool clientGone(int fd)
{
    char scratch[256];
    while (true) {
        // Pending bytes have to be read away first, since the end of the stream shows only behind
        // them. With nothing pending, EAGAIN means the client is still there.
        const ssize_t n = ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
        if (n > 0) {
            continue;
        }
        return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }
}

} // namespace

TricklingHttpServer::TricklingHttpServer(Options options)
    : _options(std::move(options)),
      _connections({.noDelay = true, .name = "trickling server"}, [this](int fd) { serve(fd); })
{
}

void TricklingHttpServer::serve(int fd)
{
    std::string path;
    std::string body;
    while (readRequest(fd, path, body)) {
        bool trickle = false;
        {
            std::lock_guard<std::mutex> lock(_connections.mutex());
            // The count is tested before it grows: with wholeReplies 2, the first two requests are
            // answered whole and the third is the first that may trickle. Requests for other paths
            // count too, as do those on other connections.
            trickle = _requests >= _options.wholeReplies && (_options.onlyPath.empty() || _options.onlyPath == path);
            ++_requests;
        }
        // Waiters are woken before the reply starts, so a test can act while it is still
        // trickling.
        _connections.changed().notify_all();
        const std::string answer = answerTo(path, body, _options.responder);
        std::string head = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                           std::to_string(answer.size()) + "\r\n";
        if (!_options.keepAlive.empty()) {
            head += "Keep-Alive: " + _options.keepAlive + "\r\n";
        }
        head += "\r\n";
        // For Part::Body the header goes at once and only the body is paced; otherwise header and
        // body trickle as one string. If the header fails, the body is not tried.
        const bool sent = _options.part == Part::Body ? send(fd, head, false) && send(fd, answer, trickle)
                                                      : send(fd, head + answer, trickle);
        std::lock_guard<std::mutex> lock(_connections.mutex());
        if (!sent) {
            // Only a trickled reply cut off by its client counts as abandoned, not a failed whole
            // reply or one interrupted by the server's own stop.
            if (trickle && !_connections.stopping()) {
                ++_abandoned;
                _connections.changed().notify_all();
            }
            return;
        }
        // Whole replies count as well as trickled ones. It means the last byte was handed to the
        // socket, not that the client has read it.
        ++_finished;
        _connections.changed().notify_all();
    }
}

bool TricklingHttpServer::send(int fd, const std::string &reply, bool trickle)
{
    if (!trickle) {
        return ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(reply.size());
    }
    for (const char c : reply) {
        // The wait comes before each byte, the first included, so 100 bytes at 50 ms take at least
        // 5 seconds. An empty reply succeeds without waiting.
        if (!_connections.pause(_options.interval)) {
            return false;
        }
        // The client is checked first because a send to a peer that has just closed can still
        // succeed, and the departure would be noticed a byte late.
        if (clientGone(fd) || ::send(fd, &c, 1, MSG_NOSIGNAL) != 1) {
            return false;
        }
    }
    return true;
}

std::size_t TricklingHttpServer::requestCount() const
{
    std::lock_guard<std::mutex> lock(_connections.mutex());
    return _requests;
}

std::size_t TricklingHttpServer::finishedReplies() const
{
    std::lock_guard<std::mutex> lock(_connections.mutex());
    return _finished;
}

std::size_t TricklingHttpServer::abandonedReplies() const
{
    std::lock_guard<std::mutex> lock(_connections.mutex());
    return _abandoned;
}

bool TricklingHttpServer::waitForRequests(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(_connections.mutex());
    // The predicate is evaluated under the lock, so a request counted before the call is not
    // missed; after the limit it is evaluated once more.
    return _connections.changed().wait_for(lock, limit, [&] { return _requests >= count; });
}

bool TricklingHttpServer::waitForFinished(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(_connections.mutex());
    return _connections.changed().wait_for(lock, limit, [&] { return _finished >= count; });
}

bool TricklingHttpServer::waitForAbandoned(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(_connections.mutex());
    return _connections.changed().wait_for(lock, limit, [&] { return _abandoned >= count; });
}

SilentPort::SilentPort(std::chrono::milliseconds dribble)
    : _dribble(dribble), _listener({.name = "silent port"}, [this](int fd) { return accepted(fd); })
{
    // Without a positive interval no thread is started and the port stays entirely silent.
    if (_dribble.count() > 0) {
        _dribbleThread = std::thread([this] { dribbleLoop(); });
    }
}

SilentPort::~SilentPort()
{
    {
        // The flag is set under the mutex so that the dribbling thread cannot miss the wake-up
        // between testing it and going to sleep.
        std::lock_guard<std::mutex> lock(_mutex);
        _stopping = true;
    }
    _stop.notify_all();
    // The thread is joined before the descriptors are closed, since it sends to them; the listener
    // is stopped before the list is walked, since accepted appends to it.
    if (_dribbleThread.joinable()) {
        _dribbleThread.join();
    }
    _listener.stop();
    for (const int fd : _connections) {
        ::close(fd);
    }
}

// Keeps the descriptor open in the list until the destructor closes it, and returns an empty
// Serve, as there is nothing to run for the connection.
LoopbackListener::Serve SilentPort::accepted(int fd)
{
    std::lock_guard<std::mutex> lock(_mutex);
    _connections.push_back(fd);
    return {};
}

void SilentPort::dribbleLoop()
{
    // A handshake record of 16 KiB announced and never sent whole: each byte keeps a waiting receive going.
    static const unsigned char kRecord[] = {0x16, 0x03, 0x03, 0x40, 0x00, 0x02, 0x00, 0x3F, 0xFC};
    std::size_t sent = 0;
    std::unique_lock<std::mutex> lock(_mutex);
    // A timeout gives false and sends one more byte; stopping gives true and ends the loop. The
    // mutex is released during the wait, which lets accepted add connections.
    while (!_stop.wait_for(lock, _dribble, [this] { return _stopping; })) {
        // Once the nine bytes of the table are used up, zeros follow for as long as the port
        // lives. The sends do not block, because the mutex is held and one full socket would hold
        // up the others.
        const unsigned char byte = sent < sizeof kRecord ? kRecord[sent] : 0;
        for (const int fd : _connections) {
            ::send(fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        ++sent;
    }
}

std::size_t SilentPort::connectionCount() const
{
    std::lock_guard<std::mutex> lock(_mutex);
    return _connections.size();
}

bool SilentPort::waitForClosed(std::size_t count, std::chrono::milliseconds limit) const
{
    // A steady clock keeps the limit unaffected by changes to the system time.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (true) {
        // A client's close signals no condition variable, so the connections are polled and
        // counted afresh each round; one closed earlier still reads as closed.
        std::size_t closed = 0;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            for (const int fd : _connections) {
                closed += clientGone(fd) ? 1 : 0;
            }
        }
        if (closed >= count) {
            return true;
        }
        // The limit is tested after counting, so even a limit of 0 looks once.
        if (std::chrono::steady_clock::now() >= end) {
            return false;
        }
        // The sleep is outside the lock, leaving accepted and the dribbling thread free to run
        // between rounds.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace Corvane::Testing
