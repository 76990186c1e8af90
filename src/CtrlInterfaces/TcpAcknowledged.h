// How far the peer has acknowledged what a TCP socket sent, and when the system means to resend what it has not.
// Apart from the socket classes: the kernel's own record of a connection has the fields that the C library's copy
// lacks, and the two headers cannot meet.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

struct TcpDelivery {
    // The bytes the peer has acknowledged since the connection began.
    std::uint64_t acknowledged = 0;
    // When the system resends what the peer has not acknowledged, if it has not heard by then: the time since its
    // last send of data subtracted from its retransmission time-out (backed off after each resend), plus a round
    // trip for the resent bytes' acknowledgement to come back. Negative once that moment has passed.
    std::chrono::microseconds resendAnsweredIn{0};
};

// The delivery state of socket `fd`; none when the system cannot tell (not a TCP socket, or a kernel without the
// counter).
std::optional<TcpDelivery> tcpDelivery(int fd);
