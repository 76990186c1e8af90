// The waits of one network exchange on its connection. A socket time-out counts each receive on its own, so a peer
// that trickles a byte now and then would hold an exchange for ever; here the socket never blocks, and every send or
// receive that must wait polls for the time that the exchange's current end leaves. From the request's first byte
// until the peer has acknowledged its last, the exchange ends when the peer acknowledges no byte for a while, but
// never while its bytes keep moving: the system calls a socket writable only once a good part of its send buffer has
// drained, which on a slow link takes far longer than the peer's silence may. Nor while the system still means to
// resend what a slow link with a deep queue dropped: its retransmission time-out there runs past the peer's silence,
// and the bytes it has not resent yet are still on their way. The reply's time begins once the last byte has
// crossed.
#pragma once

#include <Poco/Net/StreamSocketImpl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>

class ExchangeWaits {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    // However far the system backs off its resends, a peer that acknowledges nothing for this long ends the exchange.
    static constexpr std::chrono::seconds kLongestStall{60};

    // A new exchange: nothing has timed out yet.
    void begin()
    {
        _timedOut = false;
        _following = false;
        _delivering = false;
        _cap = TimePoint::max();
    }
    // Every wait from now on ends by `end`.
    void setEnd(TimePoint end)
    {
        _end = end;
        _stall = std::chrono::microseconds::max();
        _following = false;
        _delivering = false;
    }
    // Sending: the exchange ends once the peer has acknowledged no byte for `stall` and the system has no resend of
    // the connection's bytes still to try (never later than kLongestStall after the last acknowledged byte), every
    // wait by `end`.
    void setSendEnds(std::chrono::microseconds stall, TimePoint end)
    {
        _end = end;
        _stall = stall;
        _following = true;
        _delivering = false;
        _acknowledged.reset();
        _resendAnswered.reset();
        _lastProgress = std::chrono::steady_clock::now();
    }
    // The request was handed to the socket. Bytes the system holds for the socket have not crossed the link yet:
    // until the peer has acknowledged them all, the waits keep the send's ends (its stall and its least rate); the
    // reply has `replyTime` from the moment the last byte was acknowledged, never past `limit`.
    void setReplyEnds(std::chrono::microseconds replyTime, TimePoint limit);
    // No wait from now on goes past `cap` (the caller's deadline, a read's own time-out).
    void capEnd(TimePoint cap) { _cap = std::min(_cap, cap); }

    // Waits until socket `fd` is ready for `events` (poll's POLLIN, POLLOUT); throws Poco::TimeoutException when an
    // end comes first.
    void wait(int fd, short events);
    // True once a wait of the exchange ended by its end.
    bool timedOut() const { return _timedOut; }

    // The end that the peer's silence sets: `stall` after the last acknowledged byte (`lastProgress`), or the
    // acknowledgement of the system's next resend (`resendAnswered`) when that comes later, within kLongestStall.
    static TimePoint stallEnd(TimePoint lastProgress, std::chrono::microseconds stall,
                              std::optional<TimePoint> resendAnswered);

private:
    // While the request goes: notes when the peer last acknowledged a byte. Where the system cannot tell, each wait's
    // start counts as progress, so that the stall is that wait's own length.
    void followProgress(int fd, TimePoint now, TimePoint waitStart);
    // Once the request was handed over: starts the reply's time when the peer has acknowledged every byte.
    void followDelivery(int fd, TimePoint now);

    TimePoint _end = TimePoint::max();
    TimePoint _cap = TimePoint::max();
    std::chrono::microseconds _stall = std::chrono::microseconds::max();
    bool _timedOut = false;

    bool _following = false;
    std::optional<std::uint64_t> _acknowledged;
    TimePoint _lastProgress{};
    // When the acknowledgement of the system's next resend is due; none while it has no resend to try.
    std::optional<TimePoint> _resendAnswered;

    bool _delivering = false;
    std::chrono::microseconds _replyTime{};
    TimePoint _limit = TimePoint::max();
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
