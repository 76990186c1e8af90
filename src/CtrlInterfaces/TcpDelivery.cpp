#include "TcpDelivery.h"

#include <linux/tcp.h>

#include <algorithm>
#include <cstddef>
#include <netinet/in.h>
#include <sys/socket.h>

std::optional<TcpDelivery> tcpDelivery(int fd)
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
    return tcpDeliveryOf(info);
}

TcpDelivery tcpDeliveryOf(const tcp_info &info)
{
    using std::chrono::microseconds;
    using std::chrono::milliseconds;
    TcpDelivery delivery;
    delivery.acknowledged = info.tcpi_bytes_acked;
    if (info.tcpi_unacked > 0) {
        // The resend timer runs from whichever came later, the last send or the last acknowledgement.
        const milliseconds sinceTimerStart(std::min(info.tcpi_last_data_sent, info.tcpi_last_ack_recv));
        delivery.resendAnsweredIn = microseconds(info.tcpi_rto) + microseconds(info.tcpi_rtt) -
                                    std::chrono::duration_cast<microseconds>(sinceTimerStart);
    }
    return delivery;
}
