// Firmware update of the controller: the transfer, the stash, the sector erases, the faults and a stop request.
#include "ComManagerFirmwareUpdateFixture.h"

#include "ComSessionState.h"
#include "InterruptRequest.h"
#include "LegacyImages.h"
#include "ZANCommandCodes.h"
#include "ZANUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;

class FirmwareUpdateControllerTest : public FirmwareUpdateTest {};

TEST_P(FirmwareUpdateControllerTest, ControllerUpdateProgramsTheImageAndRestartsIntoIt)
{
    const auto image = makeLegacyImage(300, 0x02030004);
    const std::string path = file("ctrl.bin", image);
    g_progress.clear();
    manager.setUpdateProgressCallback(&recordProgress);

    ASSERT_TRUE(manager.runFwUpdateController(path));

    const auto state = controller.state();
    EXPECT_FALSE(state.bootMode);
    EXPECT_EQ(state.revisionWords[1], 0x02030004u);
    const u32 total = 512; // (ceil(300 / 128) + 1) * 128
    ASSERT_GE(state.firmware.flash.size(), total);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), state.firmware.flash.begin()));
    // Past the image the transfer sends zeros, never stale memory.
    EXPECT_TRUE(std::all_of(state.firmware.flash.begin() + 300, state.firmware.flash.begin() + total,
                            [](u8 b) { return b == 0; }));
    EXPECT_EQ(state.firmware.programmed.size(), total / 32);
    EXPECT_EQ(state.firmware.erasedSectors, (std::vector<u32>{0x20000}));

    // Programming requests carry the address and 32 bytes, in increasing order.
    const auto programs = controller.requests(ZAN_CMD_SET_BOOTLOADER);
    u32 expected = 0x20000;
    for (const ZANPacket &p : programs) {
        if (p.payload[0] == 4) {
            EXPECT_EQ(ZANUtils_readU32BE(p.payload + 1), expected);
            EXPECT_EQ(p.flags & ZAN_PACKET_FLAG_VARIABLE_LENGTH, 0);
            expected += 32;
        }
    }
    EXPECT_EQ(expected, 0x20000 + total);

    ASSERT_GE(g_progress.size(), 6u);
    EXPECT_EQ(g_progress[0], Progress("ctrl", "open-file", 0, 0));
    EXPECT_EQ(g_progress[1], Progress("ctrl", "set-boot", 0, int(total)));
    EXPECT_EQ(g_progress[2], Progress("ctrl", "erase-fw", 0, int(total)));
    EXPECT_EQ(g_progress[3], Progress("ctrl", "send-fw", 0, int(total)));
    EXPECT_EQ(g_progress[4], Progress("ctrl", "send-fw", 0, int(total))); // after the first block
    EXPECT_EQ(g_progress.back(), Progress("ctrl", "restart", int(total), int(total)));
    EXPECT_TRUE(log.contains("Stash of the system Configuration not needed"));
    const auto texts = log.texts();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string &line) {
        return line.rfind("New param_vers after upgrade: 33, stashedSystemConfigurationFlag: ", 0) == 0;
    }));
    EXPECT_FALSE(log.contains("File update progress: 100%"));
}

// An older controller keeps its configuration and non-safe strings before the update; one in its boot loader
// or a newer one skips the stash and still goes on.
TEST_P(FirmwareUpdateControllerTest, StashIsTakenOnlyFromOldControllersInTheirApplication)
{
    comSessionState.paramVers = 32;
    EXPECT_TRUE(manager.stashSystemConfiguration());
    EXPECT_TRUE(log.contains("Need to stash System Configuration Before FW Upgrade"));
    EXPECT_EQ(controller.requests(ZAN_CMD_GET_NSAFE_STRING).size(), 7u);
    comSessionState.bootMode = true;
    forget();
    EXPECT_TRUE(manager.stashSystemConfiguration());
    EXPECT_TRUE(
        log.contains("Cannot stash System Configuration Before FW Upgrade because the control unit is in boot state"));
    EXPECT_TRUE(controller.requests().empty());
    comSessionState.bootMode = false;
    comSessionState.paramVers = 33;
}

// The first block erases the application area and its sector; the block at 0x20000 erases the next sector
// and no other block erases anything.
TEST_P(FirmwareUpdateControllerTest, SectorsAreErasedWhereTheirBlocksStart)
{
    const auto image = makeLegacyImage(400, 1);
    std::vector<u8> buffer(0x20040, 0);
    std::copy(image.begin(), image.end(), buffer.begin());
    u32 blockSize = 0;
    ASSERT_EQ(manager.startBootloaderController(&blockSize), 0);
    EXPECT_EQ(blockSize, 32u);
    EXPECT_TRUE(comSessionState.bootMode);
    forget();
    for (const u32 offset : {0u, 32u, 0x20000u, 0x20020u}) {
        ASSERT_EQ(manager.sendFlashController(buffer.data(), offset, offset + 32, 0x20040), 0) << offset;
    }
    std::vector<BootRequest> erases;
    for (const BootRequest &r : bootRequests()) {
        if (r.command == ZAN_CMD_SET_BOOTLOADER && r.variable == 3) {
            erases.push_back(r);
        }
    }
    EXPECT_EQ(erases, (std::vector<BootRequest>{{18, 3, 0}, {18, 3, 0x20000}, {18, 3, 0x40000}}));
}

// Faults: each ends the update with the line of its step, and the controller never restarts into a half image.
TEST_P(FirmwareUpdateControllerTest, ControllerUpdateFaults)
{
    struct Case {
        const char *name;
        std::function<void(FirmwareUpdateTest &)> arrange;
        const char *line;
    };
    const std::vector<Case> cases = {
        {"programming refused",
         [](FirmwareUpdateTest &t) {
             t.controller.configure([](SimulatedController::State &s) { s.firmware.programNacks = 9; });
         },
         "Max retries limit reached for: Writing Flash Sector 0x00020000"},
        {"sector erase not confirmed",
         [](FirmwareUpdateTest &t) {
             t.controller.configure([](SimulatedController::State &s) { s.firmware.sectorEraseUnconfirmed = 9; });
         },
         "Max retries limit reached for: Erasing Flash Sector 0x00020000"},
        {"controller answers only from its boot loader after the restart",
         [](FirmwareUpdateTest &t) {
             t.controller.configure([](SimulatedController::State &s) { s.firmware.brokenBootLoader = true; });
         },
         "Cannot find controller after restart"},
        {"link dropped during the transfer",
         [](FirmwareUpdateTest &t) {
             t.controller.configure([](SimulatedController::State &s) { s.firmware.dropAfterBlocks = 3; });
         },
         "Max retries limit reached for: Writing Flash Sector 0x00020060"},
    };
    const std::string path = file("ctrl.bin", makeLegacyImage(300, 7));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange(*this);
        log.clear();
        EXPECT_FALSE(manager.runFwUpdateController(path));
        EXPECT_TRUE(log.contains(c.line));
        EXPECT_NE(controller.state().revisionWords[1], 7u);
        // Back to a controller in its application for the next case.
        controller.configure([](SimulatedController::State &s) {
            s.firmware = SimFirmware{};
            s.bootMode = false;
            s.silent = false;
        });
        ASSERT_TRUE(connectAndLogin());
    }
}

// Over the CP2130 link only: the stop is raised from the bridge's responder, in the middle of an exchange.
class FirmwareUpdateControllerTestOverCp2130 : public FirmwareUpdateControllerTest {};
INSTANTIATE_TEST_SUITE_P(Links, FirmwareUpdateControllerTestOverCp2130, ::testing::Values(Link::Cp2130), linkName);

// A stop request during the boot-loader entry ends the update before the erase, once the exchange under way has
// ended: a stop during the status read sends no reboot request; once the reboot request has gone out the entry
// runs to its final request, which lets the boot loader start the application it holds. Nothing is erased or
// programmed, and the controller comes back with its old image.
TEST_P(FirmwareUpdateControllerTestOverCp2130, StopRequestDuringTheBootLoaderEntryLeavesTheOldImage)
{
    struct Case {
        const char *name;
        u8 command;
        u8 variable;
        bool rebooted;
    };
    const std::vector<Case> cases = {
        {"status read", ZAN_CMD_GET_BOOT, 1, false},
        {"reboot request", ZAN_CMD_SET_BOOTLOADER, 2, true},
        {"final request", ZAN_CMD_SET_BOOTLOADER, 5, true},
    };
    const std::string path = file("ctrl.bin", makeLegacyImage(300, 0x02030004));
    const u32 oldVersion = controller.state().revisionWords[1];
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        log.clear();
        bool stopped = false;
        bridge->setResponder([&](const std::vector<u8> &written) {
            std::vector<u8> answer = controller.answerEncoded(written);
            const auto requests = controller.requests();
            if (!stopped && !requests.empty() && requests.back().msgId == c.command &&
                requests.back().payload[0] == c.variable) {
                Corvane::InterruptRequest::set();
                stopped = true;
            }
            return answer;
        });
        EXPECT_FALSE(manager.runFwUpdateController(path));
        Corvane::InterruptRequest::clear();
        bridge->setResponder(controller.encodedResponder());
        EXPECT_TRUE(stopped);

        const std::vector<BootRequest> sent = bootRequests();
        EXPECT_TRUE(std::none_of(sent.begin(), sent.end(), [](const BootRequest &r) {
            return r.command == ZAN_CMD_SET_BOOTLOADER && (r.variable == 3 || r.variable == 4);
        }));
        ASSERT_FALSE(sent.empty());
        if (c.rebooted) {
            EXPECT_EQ(sent.back(), (BootRequest{ZAN_CMD_SET_BOOTLOADER, 5, kMagic}));
            EXPECT_TRUE(log.contains("Stopped by a termination signal before the erase"));
        } else {
            EXPECT_EQ(sent, (std::vector<BootRequest>{{ZAN_CMD_GET_BOOT, 1, 0}}));
            EXPECT_TRUE(log.contains("Stopped by a termination signal before the boot loader"));
        }

        // The boot loader that got no erase starts the old application again.
        clock.clock().advance(std::chrono::seconds(10));
        ASSERT_TRUE(connectAndLogin());
        const auto state = controller.state();
        EXPECT_FALSE(state.bootMode);
        EXPECT_FALSE(state.firmware.eraseSeen);
        EXPECT_EQ(state.revisionWords[1], oldVersion);
        EXPECT_TRUE(state.firmware.programmed.empty());
    }
}

// The first erase is checked on its echo: an acknowledgement for another value is no erase.
TEST_P(FirmwareUpdateControllerTest, FirstEraseWithAWrongEchoFails)
{
    u32 blockSize = 0;
    ASSERT_EQ(manager.startBootloaderController(&blockSize), 0);
    deviateTimes(ZAN_CMD_SET_BOOTLOADER, SimDeviation::ack({3, 0, 0, 0, 1}), 3);
    const std::vector<u8> buffer(64, 0);
    EXPECT_EQ(manager.sendFlashController(buffer.data(), 0, 32, 64), -3);
    EXPECT_TRUE(log.contains("Cannot erase Flash"));
}

INSTANTIATE_TEST_SUITE_P(Links, FirmwareUpdateControllerTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

} // namespace
