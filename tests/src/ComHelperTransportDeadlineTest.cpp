// The engine over HTTP, where a reply may take the link's whole request time-out: the time that the engine's
// deadline leaves reaches the link, and the keep-alive echo of a peer that trickles its answer holds neither the
// next request nor the close for longer than one exchange.
#include "ComHelper.h"
#include "AnyReplyCheck.h"
#include "ComHelperResponseOldNewCallback.h"
#include "ControllerSimulator.h"
#include "CtrlHttpInterface.h"
#include "FakeClock.h"
#include "HangGuard.h"
#include "LogCapture.h"
#include "ScopedSessionRecord.h"
#include "TricklingHttpServer.h"
#include "ZANCommandCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

namespace {

using Corvane::ComHelper;
using Corvane::ComHelperResponseOldNewCallback;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

class TransportDeadlineTest : public ::testing::Test {
protected:
    int getStatus(u32 attempts)
    {
        ZANPacket packet;
        std::memset(&packet, 0, sizeof packet);
        ZANPacket_initHeader(&packet, ZAN_CMD_GET_STATUS, 0, helper.nextSequence(), 0);
        ZANPacket response{};
        return helper.sendCommand(&packet, &response, attempts, 0, 0, 500, &check);
    }

    void shortenRequestTimeOut()
    {
        auto *http = dynamic_cast<CtrlHttpInterface *>(helper.getCtrlInterface());
        ASSERT_NE(http, nullptr);
        std::lock_guard<std::recursive_mutex> guard(http->mutex());
        http->setRequestTimeoutForTests(Poco::Timespan(0, 400'000));
    }

    ScopedSessionRecord session{ScopedSessionRecord::Start::Clear};
    ScopedFakeClock fakeClock;
    LogCapture log;
    ComHelper helper{nullptr, nullptr};
    ComHelperResponseOldNewCallback check = anyReplyCheck();
};

// Every reply comes 2 s late, well within the link's 10 s; under a deadline that leaves 300 ms no try waits for
// it, and the command fails.
TEST_F(TransportDeadlineTest, TheTimeLeftReachesTheHttpLink)
{
    ControllerSimulator sim;
    sim.setDefaultKeepAlive("timeout=100000");
    ASSERT_TRUE(helper.open("http", sim.address()));
    sim.script({SimStep::normal().after(2s), SimStep::normal().after(2s), SimStep::normal().after(2s)});
    {
        ComHelper::DeadlineScope bounded(helper, fakeClock.clock().now() + 300ms);
        EXPECT_EQ(getStatus(3), -1);
    }
    EXPECT_TRUE(log.contains("HTTP Exception 1: Timeout"));
    EXPECT_EQ(helper.getCtrlInterface()->deadline(), std::nullopt) << "only the exchanges under the scope had it";
    // Without the scope the same late reply is taken.
    sim.script(SimStep::normal().after(300ms));
    EXPECT_EQ(getStatus(1), 0);
    helper.close();
}

TEST_F(TransportDeadlineTest, ATrickledKeepAliveEchoHoldsNeitherTheNextRequestNorTheClose)
{
    // The connect echo comes whole, every later echo a byte every 100 ms (the whole answer would take about
    // 10 s); safety packets are acknowledged at once.
    TricklingHttpServer peer({100ms, TricklingHttpServer::Part::Header, 1, {}, "/loopback", {}});
    ASSERT_TRUE(helper.open("http", peer.address()));
    shortenRequestTimeOut();

    // The link has been idle for its 3 s: the keep-alive task sends its echo, which trickles.
    fakeClock.clock().advance(3001ms);
    ASSERT_TRUE(peer.waitForRequests(2, kHangGuard));
    // The request waits for the link only until the echo's exchange ends, and is answered.
    EXPECT_EQ(getStatus(1), 0);
    EXPECT_TRUE(peer.waitForFinished(2, kHangGuard));
    EXPECT_TRUE(peer.waitForAbandoned(1, kHangGuard));
    EXPECT_EQ(peer.finishedReplies(), 2u) << "the connect echo and the acknowledgement; the trickled echo was cut";

    // The next echo trickles as well; closing waits for it only as long.
    fakeClock.clock().advance(3001ms);
    ASSERT_TRUE(peer.waitForRequests(4, kHangGuard));
    helper.close();
    EXPECT_EQ(helper.getCtrlInterface(), nullptr);
    EXPECT_EQ(peer.finishedReplies(), 2u);
    EXPECT_TRUE(peer.waitForAbandoned(2, kHangGuard));
}

} // namespace
