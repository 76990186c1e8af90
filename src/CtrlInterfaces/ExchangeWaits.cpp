#include "ExchangeWaits.h"

#include "TcpDelivery.h"

#include <Poco/Exception.h>

#include <algorithm>
#include <cerrno>

#include <linux/sockios.h>

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {

// How often the acknowledged bytes are counted while the request crosses the link: a writable socket or the reply
// wakes the wait at once, so this only sets how late progress, or its absence, is noticed.
constexpr std::chrono::milliseconds kProgressCheck{25};

// The bytes of the socket's send queue that the peer has not acknowledged yet; 0 when the system cannot tell.
int unacknowledgedBytes(int fd)
{
    int queued = 0;
    if (::ioctl(fd, SIOCOUTQ, &queued) != 0) {
        return 0;
    }
    return std::max(queued, 0);
}

} // namespace

void ExchangeWaits::setReplyEnds(std::chrono::microseconds replyTime, TimePoint limit)
{
    // The stall goes on counting from the last byte acknowledged while sending.
    _delivering = true;
    _replyTime = replyTime;
    _limit = limit;
}

void ExchangeWaits::followProgress(int fd, TimePoint now, TimePoint waitStart)
{
    const std::optional<TcpDelivery> delivery = tcpDelivery(fd);
    if (!delivery) {
        _lastProgress = std::max(_lastProgress, waitStart);
        _resendAnswered.reset();
        return;
    }
    if (_acknowledged && delivery->acknowledged > *_acknowledged) {
        _lastProgress = now;
    }
    _acknowledged = delivery->acknowledged;
    _resendAnswered.reset();
    if (delivery->resendAnsweredIn) {
        _resendAnswered = now + *delivery->resendAnsweredIn;
    }
}

ExchangeWaits::TimePoint ExchangeWaits::stallEnd(TimePoint lastProgress, std::chrono::microseconds stall,
                                                 std::optional<TimePoint> resendAnswered)
{
    const TimePoint end = lastProgress + stall;
    if (!resendAnswered) {
        return end;
    }
    return std::max(end, std::min(*resendAnswered, lastProgress + std::chrono::microseconds(kLongestStall)));
}

void ExchangeWaits::followDelivery(int fd, TimePoint now)
{
    if (unacknowledgedBytes(fd) != 0) {
        return;
    }
    _following = false;
    _delivering = false;
    _stall = std::chrono::microseconds::max();
    _end = std::max(std::min(_limit, now + _replyTime), now + std::chrono::milliseconds(1));
}

void ExchangeWaits::wait(int fd, short events)
{
    using namespace std::chrono;
    const auto start = steady_clock::now();
    while (true) {
        const auto now = steady_clock::now();
        if (_following) {
            followProgress(fd, now, start);
        }
        if (_delivering && (events & POLLIN) != 0) {
            followDelivery(fd, now);
        }
        TimePoint end = std::min(_end, _cap);
        // Bytes acknowledged now and then keep the request going; none for the stall ends it, once the system has
        // had its chance to resend what was lost.
        if (_following && _stall != microseconds::max()) {
            end = std::min(end, stallEnd(_lastProgress, _stall, _resendAnswered));
        }
        if (now >= end) {
            _timedOut = true;
            throw Poco::TimeoutException();
        }
        // Rounded up: a wait that ends before its end would poll again at once.
        auto left = ceil<milliseconds>(end - now);
        if (_following) {
            left = std::min(left, kProgressCheck);
        }
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(std::min<long long>(left.count(), 24LL * 3600 * 1000)));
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
        const ssize_t n = ::send(sockfd(), bytes + sent, static_cast<std::size_t>(length - sent),
                                 flags | MSG_DONTWAIT | MSG_NOSIGNAL);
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
