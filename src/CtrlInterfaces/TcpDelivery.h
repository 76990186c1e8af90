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
    // While bytes are in flight: when the acknowledgement of the system's next resend of them is due. The system
    // resends once its retransmission time-out (backed off after each resend) has passed since it last sent or
    // heard from the peer; the acknowledgement takes a round trip more. Negative once that moment has passed; none
    // with nothing in flight (a peer whose window is closed has acknowledged all it was sent).
    std::optional<std::chrono::microseconds> resendAnsweredIn;
};

struct tcp_info;

// The delivery state of socket `fd`; none when the system cannot tell (not a TCP socket, or a kernel without the
// counter).
std::optional<TcpDelivery> tcpDelivery(int fd);
// The delivery state that the kernel's record `info` of a connection tells.
TcpDelivery tcpDeliveryOf(const tcp_info &info);
