#include "ExchangeWaits.h"

#include <Poco/Exception.h>

#include <algorithm>
#include <cerrno>

#include <poll.h>
#include <sys/socket.h>

void ExchangeWaits::wait(int fd, short events)
{
    using namespace std::chrono;
    const auto start = steady_clock::now();
    const auto stallEnd = _stall == microseconds::max() ? TimePoint::max() : start + _stall;
    const TimePoint end = std::min(_end, stallEnd);
    while (true) {
        const auto now = steady_clock::now();
        if (now >= end) {
            _timedOut = true;
            throw Poco::TimeoutException();
        }
        // Rounded up: a wait that ends before its end would poll again at once.
        const auto left = ceil<milliseconds>(end - now).count();
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left, 24LL * 3600 * 1000)));
        if (ready > 0) {
            // An error or hang-up is ready too: the send or receive that follows tells what it is.
            return;
        }
        if (ready < 0 && errno != EINTR) {
            throw Poco::IOException("Cannot wait for the connection");
        }
    }
}

int BoundedStreamSocketImpl::sendBytes(const void *buffer, int length, int flags)
{
    const char *bytes = static_cast<const char *>(buffer);
    int sent = 0;
    while (sent < length) {
        const ssize_t n =
            ::send(sockfd(), bytes + sent, static_cast<std::size_t>(length - sent), flags | MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0) {
            sent += static_cast<int>(n);
            continue;
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (error != EAGAIN && error != EWOULDBLOCK) {
            SocketImpl::error(error);
        }
        _waits.wait(sockfd(), POLLOUT);
    }
    return sent;
}

int BoundedStreamSocketImpl::receiveBytes(void *buffer, int length, int flags)
{
    while (true) {
        const ssize_t n = ::recv(sockfd(), buffer, static_cast<std::size_t>(length), flags | MSG_DONTWAIT);
        if (n >= 0) {
            return static_cast<int>(n);
        }
        const int error = errno;
        if (error == EINTR) {
            continue;
        }
        if (error != EAGAIN && error != EWOULDBLOCK) {
            SocketImpl::error(error);
        }
        _waits.wait(sockfd(), POLLIN);
    }
}
