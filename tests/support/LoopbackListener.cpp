/*
 * The socket is bound and listening before the accept thread starts, so clients can connect as
 * soon as the constructor returns. The accept loop hands each descriptor to the owner's callback
 * and starts a thread when that returns something to run. Stopping joins the accept thread before
 * it walks the serving threads, which is why their list needs no lock.
 */
#include "LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>

namespace Corvane::Testing {

LoopbackListener::LoopbackListener(Options options, Accepted accepted)
    : _accepted(std::move(accepted)), _noDelay(options.noDelay)
{
    // A client that goes away mid-answer must not end the test program.
    std::signal(SIGPIPE, SIG_IGN);
    _fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (_fd < 0) {
        throw std::runtime_error(options.name + ": socket");
    }
    if (options.reuseAddress) {
        const int yes = 1;
        ::setsockopt(_fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    }
    if (options.receiveBuffer > 0) {
        // Set before listening, so that the window the connections offer is small from their start.
        ::setsockopt(_fd, SOL_SOCKET, SO_RCVBUF, &options.receiveBuffer, sizeof options.receiveBuffer);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(options.port);
    if (::bind(_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(_fd, 16) != 0) {
        ::close(_fd);
        throw std::runtime_error(options.name + ": bind");
    }
    // With port 0 the system picks one at bind, so the real number is read back.
    socklen_t length = sizeof address;
    ::getsockname(_fd, reinterpret_cast<sockaddr *>(&address), &length);
    _port = ntohs(address.sin_port);
    _acceptThread = std::thread([this] { acceptLoop(); });
}

LoopbackListener::~LoopbackListener()
{
    stop();
}

std::string LoopbackListener::address() const
{
    return "127.0.0.1:" + std::to_string(_port);
}

void LoopbackListener::stop()
{
    // A joined thread is no longer joinable, so the destructor's call after an explicit stop()
    // ends here and does not close `_fd` twice.
    if (!_acceptThread.joinable()) {
        return;
    }
    // Wakes the waiting accept, which then fails.
    ::shutdown(_fd, SHUT_RDWR);
    // Joined before `_fd` is closed, or accept could run on a descriptor number already reused.
    _acceptThread.join();
    ::close(_fd);
    for (auto &thread : _serving) {
        thread.join();
    }
    _serving.clear();
}

void LoopbackListener::acceptLoop()
{
    while (true) {
        const int fd = ::accept(_fd, nullptr, nullptr);
        if (fd < 0) {
            return;
        }
        if (_noDelay) {
            const int yes = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        }
        // Runs on this thread, so later clients wait in the listen backlog until it returns.
        Serve serve = _accepted(fd);
        if (serve) {
            _serving.emplace_back(std::move(serve));
        }
    }
}

} // namespace Corvane::Testing
