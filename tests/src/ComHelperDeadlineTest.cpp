// The engine's deadline scope over the two USB links, whose reads poll: against a controller that never
// answers, no attempt starts after the deadline and the last one waits only for the time left, in virtual time.
#include "ComHelper.h"
#include "AnyReplyCheck.h"
#include "ComHelperResponseOldNewCallback.h"
#include "FakeBulkUsbDevice.h"
#include "FakeClock.h"
#include "FakeCp2130UsbDevice.h"
#include "FakeUsbBackend.h"
#include "LogCapture.h"
#include "ScopedSessionRecord.h"
#include "ZANCommandCodes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <optional>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

struct SilentLink {
    const char *name;
    std::function<std::shared_ptr<FakeUsbDevice>()> make;
    std::function<std::size_t(const FakeUsbDevice &)> requests; // the safety packets the device received
};

class DeadlineScopeTest : public ::testing::TestWithParam<SilentLink> {
protected:
    void SetUp() override
    {
        device = GetParam().make();
        usb.add(device);
        ASSERT_TRUE(helper.open("usb", device->serial()));
    }
    void TearDown() override
    {
        helper.close();
        EXPECT_EQ(usb.liveHandles, 0);
    }

    // One GET_STATUS exchange of `attempts` tries (20 ms before the send, 100 ms before the read, reads of
    // 500 ms); its virtual duration.
    std::chrono::milliseconds exchange(u32 attempts, int &result)
    {
        ZANPacket request;
        std::memset(&request, 0, sizeof request);
        ZANPacket_initHeader(&request, ZAN_CMD_GET_STATUS, 0, helper.nextSequence(), 0);
        ZANPacket response{};
        const auto start = clock.clock().now();
        result = helper.sendCommand(&request, &response, attempts, 20, 100, 500, &check);
        return std::chrono::duration_cast<std::chrono::milliseconds>(clock.clock().now() - start);
    }

    std::size_t requests() const { return GetParam().requests(*device); }

    ScopedSessionRecord session{ScopedSessionRecord::Start::Clear};
    ScopedFakeClock clock;
    LogCapture log;
    FakeUsbBackend usb;
    std::shared_ptr<FakeUsbDevice> device;
    ComHelper helper{nullptr, nullptr};
    ComHelperResponseOldNewCallback check = anyReplyCheck();
};

TEST_P(DeadlineScopeTest, NoAttemptAfterTheDeadlineAndTheLastReadWaitsOnlyForTheTimeLeft)
{
    int result = 0;
    // Unbounded, each of the 255 tries lasts about 620 ms.
    const auto free = exchange(2, result);
    EXPECT_EQ(result, -1);
    EXPECT_GE(free, 1240ms);
    EXPECT_EQ(requests(), 2u);

    {
        ComHelper::DeadlineScope bounded(helper, clock.clock().now() + 1000ms);
        EXPECT_FALSE(helper.deadlinePassed());
        // The first try takes about 620 ms, the second starts before the deadline and stops at it.
        const auto cut = exchange(255, result);
        EXPECT_EQ(result, -1);
        // The links pause 1 ms after a read that brought nothing.
        EXPECT_LE(cut, 1001ms) << ::testing::PrintToString(clock.clock().sleeps());
        EXPECT_GE(cut, 990ms);
        EXPECT_EQ(requests(), 4u);
        EXPECT_TRUE(helper.deadlinePassed());

        // Once it has passed, an exchange sends nothing.
        EXPECT_EQ(exchange(255, result), 0ms);
        EXPECT_EQ(result, -1);
        EXPECT_EQ(requests(), 4u);
    }
    EXPECT_FALSE(helper.deadlinePassed());
    exchange(1, result);
    EXPECT_EQ(requests(), 5u) << "the scope has ended";
}

TEST_P(DeadlineScopeTest, AnInnerScopeKeepsAnEarlierDeadline)
{
    int result = 0;
    ComHelper::DeadlineScope outer(helper, clock.clock().now() + 800ms);
    {
        ComHelper::DeadlineScope inner(helper, clock.clock().now() + 60s);
        EXPECT_LE(exchange(255, result), 801ms);
        EXPECT_EQ(requests(), 2u);
    }
    {
        ComHelper::DeadlineScope inner(helper, clock.clock().now() + 10s);
        EXPECT_TRUE(helper.deadlinePassed()) << "the outer deadline still holds";
    }
    EXPECT_TRUE(helper.deadlinePassed());
}

INSTANTIATE_TEST_SUITE_P(
    UsbLinks, DeadlineScopeTest,
    ::testing::Values(
        SilentLink{"Cp2130Bridge", [] { return std::make_shared<FakeCp2130UsbDevice>("CP-0001"); },
                   [](const FakeUsbDevice &d) { return static_cast<const FakeCp2130UsbDevice &>(d).spiWrites.size(); }},
        SilentLink{"StBulk",
                   [] { return std::make_shared<FakeBulkUsbDevice>(0x0483, 0xA437, "ST-0042", "K420B-X1 ST-0042"); },
                   [](const FakeUsbDevice &d) { return static_cast<const FakeBulkUsbDevice &>(d).requests.size(); }}),
    [](const ::testing::TestParamInfo<SilentLink> &info) { return std::string(info.param.name); });

} // namespace
