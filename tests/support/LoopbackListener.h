// A listening TCP socket on 127.0.0.1 for the test peers: it accepts on a thread of its own and hands every
// connection to its owner, which may have it served on a thread of its own as well. stop() joins them all.
#pragma once

#include "ZANTypes.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace Corvane::Testing {

class LoopbackListener {
public:
    // Serves one connection on a thread of its own.
    using Serve = std::function<void()>;
    // Called on the accept thread for each new connection, which it takes over (closes or keeps); what it
    // returns, when not empty, runs on a new thread.
    using Accepted = std::function<Serve(int fd)>;

    struct Options {
        u16 port = 0;                  // 0: any free port
        bool reuseAddress = false;     // SO_REUSEADDR: a fixed port may be taken again at once
        bool noDelay = false;          // TCP_NODELAY on each accepted connection
        int receiveBuffer = 0;         // SO_RCVBUF, which accepted connections inherit; 0: the system's
        std::string name = "listener"; // begins the text of what the constructor throws
    };

    // Listens at once and starts accepting; throws std::runtime_error when it cannot listen.
    LoopbackListener(Options options, Accepted accepted);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener &) = delete;
    LoopbackListener &operator=(const LoopbackListener &) = delete;

    u16 port() const { return _port; }
    // "127.0.0.1:<port>", the address form the device code takes.
    std::string address() const;

    // Stops accepting, then joins the accept thread and every serving thread; the owner makes those end first
    // (shuts their connections down). Once is enough; later calls do nothing.
    void stop();

private:
    void acceptLoop();

    Accepted _accepted;
    bool _noDelay = false;
    int _fd = -1;
    u16 _port = 0;
    std::thread _acceptThread;
    // Only the accept thread adds to it; stop() reads it after that thread has ended.
    std::vector<std::thread> _serving;
};

} // namespace Corvane::Testing
