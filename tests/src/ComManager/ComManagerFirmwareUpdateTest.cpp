// Firmware updates, what the updates share: the boot-mode entry, its bounded waits and the image files.
#include "ComManagerFirmwareUpdateFixture.h"

#include "LegacyImages.h"
#include "ZANCommandCodes.h"

#include <Poco/Message.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;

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

// A controller that takes 29 s to come back in its boot loader is found: the three boot-status reads keep all
// their 255 tries, whatever time the tries before took.
TEST_P(FirmwareUpdateTest, SlowRebootIntoTheBootLoaderIsFound)
{
    controller.configure([](SimulatedController::State &s) { s.firmware.rebootMs = 29'000; });
    EXPECT_TRUE(manager.enterBootMode());
    EXPECT_TRUE(log.contains("Boot mode set OK"));
    EXPECT_TRUE(controller.state().bootMode);
}

// Waits on a controller that does not come back end in their time on both links: the boot-status reads after a
// reboot request after their three reads of 255 tries, the wait after the restart of an update 6 s and then
// 30 s (plus one short try).
std::chrono::steady_clock::time_point g_restartAt;

void recordRestart(std::string, std::string phase, int, int)
{
    if (phase == "restart") {
        g_restartAt = processClock().now();
    }
}

TEST_P(FirmwareUpdateTest, WaitsOnAControllerThatDoesNotComeBackEndInTime)
{
    controller.configure([](SimulatedController::State &s) { s.firmware.rebootMs = 3'600'000; });
    forget();
    auto start = clock.clock().now();
    {
        LogCapture errors(Poco::Message::PRIO_ERROR); // only errors: 765 silent tries log much
        EXPECT_FALSE(manager.enterBootMode());
    }
    EXPECT_EQ(static_cast<int>(controller.requests(ZAN_CMD_GET_BOOT).size()), 3 * 255);
    // One unanswered try: its delays, its 500 ms read and the pause between fast tries.
    EXPECT_LE(clock.clock().now() - start,
              std::chrono::seconds(2) + 3 * 255 * std::chrono::milliseconds(20 + 100 + 500 + 100));

    controller.configure([](SimulatedController::State &s) {
        s.firmware = SimFirmware{};
        s.bootMode = false;
    });
    ASSERT_TRUE(connectAndLogin());
    controller.configure([](SimulatedController::State &s) { s.firmware.restartMs = 3'600'000; });
    manager.setUpdateProgressCallback(&recordRestart);
    const std::string path = file("ctrl.bin", makeLegacyImage(300, 7));
    EXPECT_FALSE(manager.runFwUpdateController(path));
    EXPECT_TRUE(log.contains("Cannot find controller after restart"));
    const auto waited = clock.clock().now() - g_restartAt;
    EXPECT_GE(waited, std::chrono::seconds(6 + 30));
    EXPECT_LE(waited, std::chrono::seconds(6 + 30 + 2));
}

// Oversized, wrapped-length, truncated and missing images are refused before the first exchange.
TEST_P(FirmwareUpdateTest, BadImagesAreRefusedBeforeAnyExchange)
{
    auto wrapped = makeLegacyImage(300, 1);
    ZANUtils_writeU32BE(0xFFFFFFF0, wrapped.data() + 36);
    auto truncated = makeLegacyImage(300, 1);
    truncated.resize(250);
    const std::vector<std::pair<std::string, const char *>> images = {
        {file("big.bin", makeLegacyImage(0x100000, 1)), "Update file too big: 1048576"},
        {file("wrapped.bin", wrapped), "File length error"},
        {file("truncated.bin", truncated), "CRC error"},
        {file("empty.bin", {}), "Cannot get file length"},
        {(folder / "missing.bin").string(), "Cannot Open File"},
    };
    for (const auto &[path, line] : images) {
        SCOPED_TRACE(path);
        log.clear();
        forget();
        EXPECT_FALSE(manager.runFwUpdateController(path));
        EXPECT_FALSE(manager.runFwUpdateControllerSlaves(3, path));
        EXPECT_TRUE(controller.requests().empty());
        bool found = false;
        for (const std::string &text : log.texts()) {
            found = found || text.find(line) != std::string::npos;
        }
        EXPECT_TRUE(found) << line;
    }
    // The sensor upload and the fieldbus module take any bytes, but not more than fit the buffer.
    const std::string big = folder / "big.bin";
    forget();
    log.clear();
    EXPECT_FALSE(manager.runFwUpdateSensor(1, big));
    EXPECT_FALSE(manager.runFwUpdateNetx(big));
    EXPECT_TRUE(controller.requests().empty());
    EXPECT_TRUE(log.contains("Update file too big: 1048576"));
}

INSTANTIATE_TEST_SUITE_P(Links, FirmwareUpdateTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

} // namespace