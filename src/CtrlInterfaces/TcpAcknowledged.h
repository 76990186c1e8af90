// How far the peer has acknowledged what a TCP socket sent. Apart from the socket classes: the kernel's own
// record of a connection has the counter that the C library's copy lacks, and the two headers cannot meet.
#pragma once

#include <cstdint>
#include <optional>

// The bytes the peer has acknowledged on socket `fd` since the connection began; none when the system cannot tell
// (not a TCP socket, or a kernel without the counter).
std::optional<std::uint64_t> tcpAcknowledgedBytes(int fd);
