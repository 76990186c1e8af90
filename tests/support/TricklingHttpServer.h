// An HTTP peer on 127.0.0.1 that answers every request, but slowly: one byte of the reply at a time, each after
// a pause, so that no single receive of the client ever waits long. It answers the loopback echo ("Ricevuto: "
// and the number) and each safety packet: with an ACK of the request's flags, sequence and token, or with what a
// responder (a simulated controller's) makes of it.
#pragma once

#include "HttpTestPeer.h"
#include "LoopbackListener.h"
#include "ZANTypes.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Corvane::Testing {

class TricklingHttpServer {
public:
    enum class Part {
        Header, // the whole reply trickles, from its status line on
        Body,   // the header goes at once, then the body trickles
    };

    struct Options {
        std::chrono::milliseconds interval{3000}; // between two bytes of a trickled reply
        Part part = Part::Header;
        std::size_t wholeReplies = 0; // the first replies go at once, as a healthy peer sends them
        std::string keepAlive;        // the value of a "Keep-Alive" header on every reply; empty: none
        std::string onlyPath;         // only the replies to requests on this path trickle; empty: all
        // The encoded answer to an encoded safety packet (SimulatedController::encodedResponder); none: an ACK.
        std::function<std::vector<u8>(const std::vector<u8> &)> responder;
    };

    explicit TricklingHttpServer(Options options);
    TricklingHttpServer(const TricklingHttpServer &) = delete;
    TricklingHttpServer &operator=(const TricklingHttpServer &) = delete;

    u16 port() const { return _connections.port(); }
    // "127.0.0.1:<port>".
    std::string address() const { return _connections.address(); }

    std::size_t requestCount() const;
    // Replies sent to their last byte.
    std::size_t finishedReplies() const;
    // Trickled replies whose client closed the connection before their last byte.
    std::size_t abandonedReplies() const;
    // Wait (real time) until that many requests arrived, replies were finished or abandoned; false after `limit`.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds limit) const;
    bool waitForFinished(std::size_t count, std::chrono::milliseconds limit) const;
    bool waitForAbandoned(std::size_t count, std::chrono::milliseconds limit) const;

private:
    void serve(int fd);
    // Sends `reply` whole or trickled; false when the client went away or the server stops.
    bool send(int fd, const std::string &reply, bool trickle);

    Options _options;

    std::size_t _requests = 0;
    std::size_t _finished = 0;
    std::size_t _abandoned = 0;
    // Last: it calls back into the members above from the moment it exists.
    ServedConnections _connections;
};

// A port that takes TCP connections and never starts TLS: connections are accepted and held open until the object
// goes. Silent, or with `dribble` the start of a TLS record one byte at a time, each after that pause, never
// complete.
class SilentPort {
public:
    explicit SilentPort(std::chrono::milliseconds dribble = std::chrono::milliseconds(0));
    ~SilentPort();
    SilentPort(const SilentPort &) = delete;
    SilentPort &operator=(const SilentPort &) = delete;

    u16 port() const { return _listener.port(); }
    std::string address() const { return _listener.address(); }
    std::size_t connectionCount() const;
    // Connections the client has closed (or shut down); waits (real time) until at least `count`.
    bool waitForClosed(std::size_t count, std::chrono::milliseconds limit) const;

private:
    LoopbackListener::Serve accepted(int fd);
    void dribbleLoop();

    std::chrono::milliseconds _dribble;
    std::thread _dribbleThread;
    mutable std::mutex _mutex;
    std::condition_variable _stop;
    bool _stopping = false;
    std::vector<int> _connections;
    // Last: it calls back into the members above from the moment it exists.
    LoopbackListener _listener;
};

} // namespace Corvane::Testing
