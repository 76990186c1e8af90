// What the kernel's record of a connection tells about its delivery: the acknowledged bytes, and while bytes are in
// flight, when the acknowledgement of the next resend is due. The record's times: rto and rtt in microseconds, the
// last send and the last acknowledgement in milliseconds ago.
#include "TcpDelivery.h"

#include <linux/tcp.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace {

using namespace std::chrono_literals;

struct RecordCase {
    const char *name;
    std::uint32_t unacked;
    std::uint32_t rtoUs;
    std::uint32_t rttUs;
    std::uint32_t lastDataSentMs;
    std::uint32_t lastAckRecvMs;
    std::optional<std::chrono::microseconds> resendAnsweredIn;
};

void PrintTo(const RecordCase &c, std::ostream *os)
{
    *os << c.name;
}

class TcpDeliveryOf : public testing::TestWithParam<RecordCase> {};

TEST_P(TcpDeliveryOf, CountsTheResendFromTheLaterOfTheLastSendAndTheLastAcknowledgement)
{
    const RecordCase &c = GetParam();
    tcp_info info{};
    info.tcpi_bytes_acked = 123456;
    info.tcpi_unacked = c.unacked;
    info.tcpi_rto = c.rtoUs;
    info.tcpi_rtt = c.rttUs;
    info.tcpi_last_data_sent = c.lastDataSentMs;
    info.tcpi_last_ack_recv = c.lastAckRecvMs;

    const TcpDelivery delivery = tcpDeliveryOf(info);

    EXPECT_EQ(delivery.acknowledged, 123456u);
    EXPECT_EQ(delivery.resendAnsweredIn, c.resendAnsweredIn);
}

INSTANTIATE_TEST_SUITE_P(
    Records, TcpDeliveryOf,
    testing::Values(
        // Nothing in flight (all acknowledged, or a peer whose window is closed): no resend to wait for.
        RecordCase{"NothingInFlight", 0, 10'800'000, 4'000'000, 2'000, 5'000, std::nullopt},
        // A deep queue: 10.8 s time-out, 4 s round trip, last sent 2 s ago, acknowledged 5 s ago.
        RecordCase{"SentAfterTheLastAcknowledgement", 3, 10'800'000, 4'000'000, 2'000, 5'000, 12'800ms},
        RecordCase{"AcknowledgedAfterTheLastSend", 3, 10'800'000, 4'000'000, 7'000, 1'000, 13'800ms},
        // The resend and its round trip have passed: due already.
        RecordCase{"PastDue", 1, 1'000'000, 500'000, 20'000, 20'000, -18'500ms}),
    [](const testing::TestParamInfo<RecordCase> &info) { return std::string(info.param.name); });

} // namespace
