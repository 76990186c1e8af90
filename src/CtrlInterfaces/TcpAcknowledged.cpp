/*
 * Reads the kernel's TCP record of a socket for the bytes its peer has acknowledged, giving none
 * when the query fails or the record stops short of that counter.
 */
#include "TcpAcknowledged.h"

#include <linux/tcp.h>

#include <cstddef>
#include <netinet/in.h>
#include <sys/socket.h>

std::optional<std::uint64_t> tcpAcknowledgedBytes(int fd)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) {
        return std::nullopt;
    }
    // An older kernel fills a shorter record.
    if (length < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked) {
        return std::nullopt;
    }
    return info.tcpi_bytes_acked;
}
