// The waits of one network exchange on its connection. A socket time-out counts each receive on its own, so a peer
// that trickles a byte now and then would hold an exchange for ever; here the socket never blocks, and every send or
// receive that must wait polls for the time that the exchange's current end leaves. A send also ends when the peer
// takes no byte for a while, but never while its bytes keep moving.
#pragma once

#include <Poco/Net/StreamSocketImpl.h>

#include <chrono>

class ExchangeWaits {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // A new exchange: nothing has timed out yet.
    void begin() { _timedOut = false; }
    // Every wait from now on ends by `end`.
    void setEnd(TimePoint end)
    {
        _end = end;
        _stall = std::chrono::microseconds::max();
    }
    // Sending: a wait in which the peer takes no byte ends after `stall`, every wait by `end`.
    void setSendEnds(std::chrono::microseconds stall, TimePoint end)
    {
        _end = end;
        _stall = stall;
    }
    TimePoint end() const { return _end; }

    // Waits until socket `fd` is ready for `events` (poll's POLLIN, POLLOUT); throws Poco::TimeoutException when an
    // end comes first.
    void wait(int fd, short events);
    // True once a wait of the exchange ended by its end.
    bool timedOut() const { return _timedOut; }

private:
    TimePoint _end = TimePoint::max();
    std::chrono::microseconds _stall = std::chrono::microseconds::max();
    bool _timedOut = false;
};

// A TCP socket whose sends and receives wait only as the exchange's waits allow. The waits outlive the socket.
class BoundedStreamSocketImpl : public Poco::Net::StreamSocketImpl {
public:
    explicit BoundedStreamSocketImpl(ExchangeWaits &waits) : _waits(waits) {}

    // Sends all `length` bytes, or throws.
    int sendBytes(const void *buffer, int length, int flags = 0) override;
    // The bytes that are there, at least one; 0 when the peer closed its side.
    int receiveBytes(void *buffer, int length, int flags = 0) override;

private:
    ExchangeWaits &_waits;
};
