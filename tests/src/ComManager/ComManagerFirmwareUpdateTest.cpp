#include "ComManagerFixture.h"

#include "ComSessionState.h"
#include "ZANCommandCodes.h"
#include "ZANUtils.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;

constexpr u32 kMagic = 0xFEAABDBC;

// (command, variable, value) of every boot-loader request, in order.
struct BootRequest {
    u8 command;
    u8 variable;
    u32 value;
    bool operator==(const BootRequest &) const = default;
};

std::ostream &operator<<(std::ostream &out, const BootRequest &r)
{
    return out << "{" << int(r.command) << "," << int(r.variable) << "," << std::hex << r.value << std::dec << "}";
}

class FirmwareUpdateTest : public ComManagerLinkTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(connectAndLogin());
        forget();
    }

    std::vector<BootRequest> bootRequests() const
    {
        std::vector<BootRequest> out;
        for (const ZANPacket &p : controller.requests()) {
            if (p.msgId == ZAN_CMD_SET_BOOTLOADER || p.msgId == ZAN_CMD_GET_BOOT) {
                out.push_back({p.msgId, p.payload[0], ZANUtils_readU32BE(p.payload + 1)});
            }
        }
        return out;
    }

    void deviateTimes(u8 msgId, const SimDeviation &deviation, int times)
    {
        for (int i = 0; i < times; ++i) {
            controller.deviate(msgId, deviation);
        }
    }
};

// The controller selector reboots with variable 2 and confirms with 5; any other selector addresses the
// sensors' family with 8 and 12; without the reboot only the confirmation goes out.
TEST_P(FirmwareUpdateTest, BootModeSelectSendsTheVariablesOfItsSelector)
{
    struct Case {
        u8 selector;
        bool reboot;
        std::vector<BootRequest> expected;
    };
    const std::vector<Case> cases = {
        {0, true, {{18, 2, kMagic}, {17, 1, 0}, {18, 5, kMagic}}},
        {3, true, {{18, 8, kMagic}, {17, 1, 0}, {18, 12, kMagic}}},
        {0, false, {{18, 5, kMagic}}},
        {1, false, {{18, 12, kMagic}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.selector) * 10 + c.reboot);
        forget();
        EXPECT_TRUE(manager.enterBootModeSelect(c.selector, c.reboot));
        EXPECT_EQ(bootRequests(), c.expected);
        for (const ZANPacket &p : controller.requests()) {
            EXPECT_EQ(p.flags & (ZAN_PACKET_FLAG_VARIABLE_LENGTH | ZAN_PACKET_FLAG_MIRROR), 0);
        }
    }
    EXPECT_TRUE(log.contains("Boot mode set OK"));
}

TEST_P(FirmwareUpdateTest, BootModeSelectFailsWhenTheConfirmationIsNotEchoed)
{
    // A refusal, then an acknowledgement that echoes another value: three attempts each.
    deviateTimes(ZAN_CMD_SET_BOOTLOADER, SimDeviation::nack(4), 3);
    EXPECT_FALSE(manager.enterBootModeSelect(0, false));
    deviateTimes(ZAN_CMD_SET_BOOTLOADER, SimDeviation::ack({5, 0xFE, 0xAA, 0xBD, 0xBD}), 3);
    EXPECT_FALSE(manager.enterBootModeSelect(0, false));
    EXPECT_TRUE(log.contains("Cannot set boot mode"));
    EXPECT_FALSE(log.contains("Boot mode set OK"));
}

TEST_P(FirmwareUpdateTest, EnterBootModeReachesTheBootLoader)
{
    EXPECT_TRUE(manager.enterBootMode());
    EXPECT_EQ(bootRequests(), (std::vector<BootRequest>{{18, 2, kMagic}, {17, 1, 0}}));
    EXPECT_TRUE(controller.state().bootMode);
    EXPECT_TRUE(log.contains("Boot mode set OK"));
}

// A controller that stays in its application answers 16 three times; one that does not answer gives no
// status at all. Neither is boot mode.
TEST_P(FirmwareUpdateTest, EnterBootModeFailsAfterThreeTries)
{
    deviateTimes(ZAN_CMD_SET_BOOTLOADER, SimDeviation::ack({2, 0xFE, 0xAA, 0xBD, 0xBC}), 1);
    EXPECT_FALSE(manager.enterBootMode());
    EXPECT_FALSE(log.contains("Boot mode set OK"));

    if (link() == Link::Cp2130) {
        return; // a silent bridge costs real time per attempt; the HTTP run shows the same logic
    }
    log.clear();
    controller.configure([](SimulatedController::State &s) { s.firmware.rebootMs = 3'600'000; });
    EXPECT_FALSE(manager.enterBootMode());
    EXPECT_FALSE(log.contains("Boot mode set OK"));
    int failures = 0;
    for (const std::string &line : log.texts()) {
        failures += line == "Cannot set boot mode" ? 1 : 0;
    }
    EXPECT_EQ(failures, 3);
}

INSTANTIATE_TEST_SUITE_P(Links, FirmwareUpdateTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

} // namespace
