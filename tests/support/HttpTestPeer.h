// What the HTTP test peers on 127.0.0.1 share: the connections they serve, with the lock their state is kept
// under, and the reading of a request's head.
#pragma once

#include "LoopbackListener.h"
#include "ZANTypes.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace Corvane::Testing {

// Each accepted connection is served on a thread of its own and held, so that the end of the peer can shut every
// one down (ending the waits on its socket), join the threads and then close them. A peer declares it last among
// its members: it calls `serve` from the moment it exists, and its end comes first.
class ServedConnections {
public:
    ServedConnections(LoopbackListener::Options options, std::function<void(int fd)> serve);
    ~ServedConnections();
    ServedConnections(const ServedConnections &) = delete;
    ServedConnections &operator=(const ServedConnections &) = delete;

    u16 port() const { return _listener.port(); }
    std::string address() const { return _listener.address(); }

    // The peer's lock, and the signal of every change of its state under it, its end included.
    std::mutex &mutex() const { return _mutex; }
    std::condition_variable &changed() const { return _changed; }
    // Under the lock: whether the peer is ending.
    bool stopping() const { return _stopping; }
    // Waits (real time) for `length`; false when the peer ends meanwhile.
    bool pause(std::chrono::milliseconds length) const;

private:
    LoopbackListener::Serve accepted(int fd);

    std::function<void(int fd)> _serve;
    mutable std::mutex _mutex;
    mutable std::condition_variable _changed;
    bool _stopping = false;
    std::vector<int> _connections;
    // Last: it calls back into the members above from the moment it exists.
    LoopbackListener _listener;
};

// The request line and headers: the path and the announced body length (0 without one); false when the client
// closed the connection first or the head runs past 64 KB.
bool readRequestHead(int fd, std::string &path, std::size_t &contentLength);

} // namespace Corvane::Testing
