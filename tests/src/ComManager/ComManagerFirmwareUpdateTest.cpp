#include "ComManagerFixture.h"

#include "ComSessionState.h"
#include "InterruptRequest.h"
#include "LegacyImages.h"
#include "UlvarFw.h"
#include "ZANCommandCodes.h"
#include "ZANUtils.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <set>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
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

[[maybe_unused]] std::ostream &operator<<(std::ostream &out, const BootRequest &r)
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

    void TearDown() override
    {
        manager.setUpdateProgressCallback(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    // Writes `bytes` to a file of the test's folder and returns its path.
    std::string file(const std::string &name, const std::vector<u8> &bytes)
    {
        std::filesystem::create_directories(folder);
        const std::string path = (folder / name).string();
        EXPECT_TRUE(writeBytes(path, bytes));
        return path;
    }


    std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                   ("zan-fw-" + std::to_string(::getpid()) + "-" +
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
};

using Progress = std::tuple<std::string, std::string, int, int>;
std::vector<Progress> g_progress;

void recordProgress(std::string component, std::string phase, int done, int total)
{
    g_progress.emplace_back(std::move(component), std::move(phase), done, total);
}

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


// Waits on a controller that does not come back end in their time on both links: the boot-status reads after a
// reboot request within 30 s, the wait after the restart of an update 6 s and then 30 s (plus one short try),
// where each boot-status read used to try 255 times.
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
    auto start = clock.clock().now();
    EXPECT_FALSE(manager.enterBootMode());
    EXPECT_LE(clock.clock().now() - start, std::chrono::seconds(2 + 30 + 2));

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

// ---- Controller ----

TEST_P(FirmwareUpdateTest, ControllerUpdateProgramsTheImageAndRestartsIntoIt)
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
TEST_P(FirmwareUpdateTest, StashIsTakenOnlyFromOldControllersInTheirApplication)
{
    comSessionState.paramVers = 32;
    EXPECT_TRUE(manager.stashSystemConfiguration());
    EXPECT_TRUE(log.contains("Need to stash System Configuration Before FW Upgrade"));
    EXPECT_EQ(controller.requests(ZAN_CMD_GET_NSAFE_STRING).size(), 7u);
    comSessionState.bootMode = true;
    forget();
    EXPECT_TRUE(manager.stashSystemConfiguration());
    EXPECT_TRUE(log.contains(
        "Cannot stash System Configuration Before FW Upgrade because the control unit is in boot state"));
    EXPECT_TRUE(controller.requests().empty());
    comSessionState.bootMode = false;
    comSessionState.paramVers = 33;
}

// The first block erases the application area and its sector; the block at 0x20000 erases the next sector
// and no other block erases anything.
TEST_P(FirmwareUpdateTest, SectorsAreErasedWhereTheirBlocksStart)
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
TEST_P(FirmwareUpdateTest, ControllerUpdateFaults)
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

// A stop request during the boot-loader entry ends the update before the erase, once the exchange under way has
// ended: a stop during the status read sends no reboot request; once the reboot request has gone out the entry
// runs to its final request, which lets the boot loader start the application it holds. Nothing is erased or
// programmed, and the controller comes back with its old image.
TEST_P(FirmwareUpdateTest, StopRequestDuringTheBootLoaderEntryLeavesTheOldImage)
{
    if (link() != Link::Cp2130) {
        GTEST_SKIP() << "the stop is raised from the bridge's responder, in the middle of an exchange";
    }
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
TEST_P(FirmwareUpdateTest, FirstEraseWithAWrongEchoFails)
{
    u32 blockSize = 0;
    ASSERT_EQ(manager.startBootloaderController(&blockSize), 0);
    deviateTimes(ZAN_CMD_SET_BOOTLOADER, SimDeviation::ack({3, 0, 0, 0, 1}), 3);
    const std::vector<u8> buffer(64, 0);
    EXPECT_EQ(manager.sendFlashController(buffer.data(), 0, 32, 64), -3);
    EXPECT_TRUE(log.contains("Cannot erase Flash"));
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

// ---- Sensors through the controller ----

TEST_P(FirmwareUpdateTest, SensorUpdateThroughTheControllerProgramsEverySensor)
{
    const auto image = makeLegacyImage(200, 0x01090001);
    const std::string path = file("sensor.bin", image);
    g_progress.clear();
    manager.setUpdateProgressCallback(&recordProgress);

    ASSERT_TRUE(manager.runFwUpdateControllerSlaves(0b1111, path));

    const auto state = controller.state();
    EXPECT_EQ(state.sensors[0].firmwareVersion, 0x01090001u);
    EXPECT_EQ(state.sensors[1].firmwareVersion, 0x01090001u);
    ASSERT_GE(state.firmware.sensorFlash.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), state.firmware.sensorFlash.begin()));
    const u32 total = 384; // (ceil(200 / 128) + 1) * 128
    // One block more than the controller update: the one at the total.
    EXPECT_EQ(state.firmware.sensorProgrammed.size(), total / 32 + 1);
    // The mask goes unchanged into variables 8 and 12.
    EXPECT_EQ(state.firmware.sensorMasks, (std::vector<u32>{0b1111, 0b1111}));
    // Sensors outside the mask are never polled; each one inside it is.
    std::set<u32> polled;
    for (const BootRequest &r : bootRequests()) {
        if (r.command == ZAN_CMD_GET_BOOT && r.variable == 7) {
            EXPECT_LT(r.value, 4u);
            polled.insert(r.value);
        }
    }
    EXPECT_EQ(polled, (std::set<u32>{0, 1, 2, 3}));
    // The status reads after the reset carry no header flag at all.
    const auto reads = controller.requests(ZAN_CMD_GET_BOOT);
    ASSERT_FALSE(reads.empty());
    EXPECT_EQ(reads.back().flags, 0);
    ASSERT_GE(g_progress.size(), 3u);
    EXPECT_EQ(g_progress.front(), Progress("sensor", "send-fw", 32, int(total)));
    EXPECT_EQ(g_progress[g_progress.size() - 2], Progress("sensor", "restart", int(total), int(total)));
    EXPECT_EQ(g_progress.back(), Progress("sensor", "set-default-sensor", int(total), int(total)));
}

TEST_P(FirmwareUpdateTest, SensorUpdateRefusesASubsetOfTheConnectedSensors)
{
    const std::string path = file("sensor.bin", makeLegacyImage(200, 1));
    EXPECT_FALSE(manager.runFwUpdateControllerSlaves(0b01, path));
    EXPECT_TRUE(log.contains("Trying to update only a subset of the connected sensors is not supported!"));
    EXPECT_TRUE(controller.requests(ZAN_CMD_SET_BOOTLOADER).empty());
}

// The sensor steps give up after six cycles: sensors that do not enter their boot loaders, a sensor that
// never confirms an erase, sensors that do not come back.
TEST_P(FirmwareUpdateTest, SensorStepsGiveUpAfterSixCycles)
{
    controller.configure([](SimulatedController::State &s) { s.firmware.sensorBootDelay = 100; });
    u32 blockSize = 0;
    EXPECT_EQ(manager.startBootloaderSlaves(0b11, &blockSize), -3);
    EXPECT_TRUE(log.contains("Max retries limit reached!"));
    EXPECT_EQ(controller.state().firmware.sensorMasks.size(), 6u);

    controller.configure([](SimulatedController::State &s) { s.firmware.sensorBootDelay = 0; });
    ASSERT_EQ(manager.startBootloaderSlaves(0b11, &blockSize), 0);
    controller.configure([](SimulatedController::State &s) { s.firmware.sensorBoot[1] = 16; }); // fell out
    log.clear();
    forget();
    const std::vector<u8> buffer(64, 0);
    EXPECT_EQ(manager.sendFlashSlaves(buffer.data(), 0, 32, 64), -3);
    EXPECT_TRUE(log.contains("Max retries limit reached!"));
    int erases = 0;
    for (const BootRequest &r : bootRequests()) {
        erases += r.command == ZAN_CMD_SET_BOOTLOADER && r.variable == 9 ? 1 : 0;
    }
    EXPECT_EQ(erases, 6);

    controller.configure([](SimulatedController::State &s) { s.firmware.sensorsNeverReturn = true; });
    log.clear();
    EXPECT_EQ(manager.terminateUpdateSlaves(), -3);
    EXPECT_TRUE(log.contains("Max retries limit reached!"));
}

// ---- Sensor upload ----

TEST_P(FirmwareUpdateTest, SensorUploadSendsTheFileInChunksAndClosesWithItsChecksum)
{
    std::vector<u8> image(2500);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<u8>(i * 13 + 200);
    }
    ZANUtils_writeU32BE(0x05060708, image.data());
    const std::string path = file("jup.bin", image);
    g_progress.clear();
    manager.setUpdateProgressCallback(&recordProgress);

    ASSERT_TRUE(manager.runFwUpdateSensor(2, path));

    const auto fw = controller.state().firmware;
    EXPECT_EQ(fw.uploadedImages.at(2), image);
    EXPECT_EQ(controller.state().sensors[1].firmwareVersion, 0x05060708u);
    const u16 chunk = link() == Link::Http ? 1001 : 42;
    ASSERT_FALSE(fw.uploadChunkSizes.empty());
    EXPECT_EQ(fw.uploadChunkSizes.front(), chunk);
    EXPECT_EQ(fw.uploadChunkSizes.back(), 2500 % chunk);
    EXPECT_EQ(fw.uploadChunkSizes.size(), (2500u + chunk - 1) / chunk);
    EXPECT_EQ(fw.uploadCounters.size(), fw.uploadChunkSizes.size());
    for (std::size_t i = 0; i < std::min<std::size_t>(fw.uploadCounters.size(), 255); ++i) {
        EXPECT_EQ(fw.uploadCounters[i], i);
    }
    const auto start = controller.requests(ZAN_CMD_JUP_FWUPDATE_START);
    ASSERT_EQ(start.size(), 1u);
    EXPECT_EQ(std::vector<u8>(start[0].payload, start[0].payload + 6), (std::vector<u8>{2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(g_progress.front(), Progress("sensor", "open-file", 0, 0));
    EXPECT_EQ(g_progress[1], Progress("sensor", "erase-fw", 0, 2500));
    EXPECT_EQ(g_progress.back(), Progress("sensor", "restart", 1, 3));
}

TEST_P(FirmwareUpdateTest, SensorUploadCounterSkipsZeroAfterWrapping)
{
    if (link() != Link::Cp2130) {
        GTEST_SKIP() << "small chunks need the fixed packets";
    }
    const std::vector<u8> image(42 * 300, 0x81);
    ASSERT_TRUE(manager.runFwUpdateSensor(1, file("wrap.bin", image)));
    const auto counters = controller.state().firmware.uploadCounters;
    ASSERT_EQ(counters.size(), 300u);
    EXPECT_EQ(counters[255], 255);
    EXPECT_EQ(counters[256], 1);
}

TEST_P(FirmwareUpdateTest, SensorUploadFailures)
{
    const std::string path = file("jup.bin", std::vector<u8>(100, 0x11));
    g_progress.clear();
    manager.setUpdateProgressCallback(&recordProgress);
    deviateTimes(ZAN_CMD_JUP_FWUPDATE_DATA, SimDeviation::nack(4), 5);
    EXPECT_FALSE(manager.runFwUpdateSensor(1, path));
    EXPECT_TRUE(log.contains("Upload failed with code -1"));
    EXPECT_TRUE(controller.requests(ZAN_CMD_JUP_FWUPDATE_CLOSE_SESSION).empty());

    deviateTimes(ZAN_CMD_JUP_FWUPDATE_CLOSE_SESSION, SimDeviation::nack(4), 5);
    g_progress.clear();
    EXPECT_FALSE(manager.runFwUpdateSensor(1, path));
    EXPECT_EQ(g_progress.back(), Progress("sensor", "restart", 2, 3));
    EXPECT_TRUE(controller.state().firmware.uploadedImages.empty());

    forget();
    EXPECT_FALSE(manager.runFwUpdateSensor(1, file("empty.bin", {})));
    EXPECT_TRUE(log.contains("Operation failed: File Len is zero"));
    EXPECT_TRUE(controller.requests().empty());
}

// A chunk never reaches past a packet, whatever the caller asks.
TEST_P(FirmwareUpdateTest, SendFwDataRefusesAChunkLargerThanAPacket)
{
    const std::vector<u8> buffer(4096, 1);
    EXPECT_EQ(manager.sendFwData(buffer.data(), 0, 2000, 4096), -1);
    EXPECT_TRUE(controller.requests(ZAN_CMD_JUP_FWUPDATE_DATA).empty());
}

// ---- Fieldbus module ----

TEST_P(FirmwareUpdateTest, FieldbusModuleUpdateStreamsTheFileInBlockUnits)
{
    struct Case {
        u32 length;
        std::vector<u16> blocks; // on this link
    };
    const bool http = link() == Link::Http;
    const std::vector<Case> cases = http ? std::vector<Case>{{2000, {992, 992, 16}}, {1984, {992, 992, 0}}}
                                         : std::vector<Case>{{90, {45, 45, 0}}, {100, {45, 45, 10}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.length);
        std::vector<u8> bytes(c.length);
        u32 sum = 0;
        for (u32 i = 0; i < c.length; ++i) {
            bytes[i] = static_cast<u8>(i * 31 + 7);
            sum += bytes[i];
        }
        const std::string path = file("a-very-long-module-firmware-name.nxf", bytes);
        forget();
        ASSERT_TRUE(manager.runFwUpdateNetx(path));
        const auto fw = controller.state().firmware;
        EXPECT_EQ(fw.netxImage, bytes);
        EXPECT_EQ(fw.netxBlockSizes, c.blocks);
        EXPECT_EQ(fw.netxCounters, (std::vector<u8>{0, 1, 2}));
        EXPECT_EQ(fw.netxChecksums.back(), sum);
        // u8 0, the length, the name's first 20 bytes without a terminator.
        ASSERT_GE(fw.netxStartPayload.size(), 25u);
        EXPECT_EQ(ZANUtils_readU32BE(fw.netxStartPayload.data() + 1), c.length);
        EXPECT_EQ(std::string(fw.netxStartPayload.begin() + 5, fw.netxStartPayload.begin() + 25),
                  "a-very-long-module-f");
        EXPECT_EQ(controller.state().resetNextArguments, (std::vector<u8>{1, 1}));
        controller.configure([](SimulatedController::State &s) { s.resetNextArguments.clear(); });
    }
}

TEST_P(FirmwareUpdateTest, FieldbusModuleFailures)
{
    const std::string path = file("fw.nxf", std::vector<u8>(100, 3));
    // A refused checksum: the module did not take the file.
    deviateTimes(ZAN_CMD_NETX_FWUPDATE_CLOSE_SESSION, SimDeviation::nack(4), 2);
    EXPECT_FALSE(manager.runFwUpdateNetx(path));
    EXPECT_TRUE(controller.state().firmware.netxImage.empty());

    // The CP2130 link moves 45-byte blocks whatever unit the module names, 0 included. Over HTTP a unit of 0,
    // one larger than a packet, or a start reply too short to carry one leaves no block size: no data goes,
    // but the module, reset already, gets its close and its final reset.
    struct UnitCase {
        u32 unit;
        bool shortReply;
    };
    for (const UnitCase &u : {UnitCase{0, false}, UnitCase{1008, false}, UnitCase{16, true}}) {
        SCOPED_TRACE(u.unit);
        if (u.shortReply && link() != Link::Http) {
            continue; // the bridge's fixed packets always carry the whole reply
        }
        controller.configure([&u](SimulatedController::State &s) {
            s.firmware.netxBlockUnit = u.unit;
            s.firmware.netxBlockSizes.clear();
            s.resetNextArguments.clear();
        });
        if (u.shortReply) {
            deviateTimes(ZAN_CMD_NETX_FWUPDATE_START_SESSION, SimDeviation::ack({0, 0}), 1);
        }
        forget();
        if (link() == Link::Http) {
            EXPECT_FALSE(manager.runFwUpdateNetx(path));
            EXPECT_TRUE(controller.requests(ZAN_CMD_NETX_FWUPDATE_DATA).empty());
            EXPECT_FALSE(controller.requests(ZAN_CMD_NETX_FWUPDATE_CLOSE_SESSION).empty());
            EXPECT_TRUE(log.contains("Block unit " + std::to_string(u.shortReply ? 0 : u.unit) + " refused"));
        } else {
            EXPECT_TRUE(manager.runFwUpdateNetx(path));
            EXPECT_EQ(controller.state().firmware.netxBlockSizes, (std::vector<u16>{45, 45, 10}));
        }
        EXPECT_EQ(controller.state().resetNextArguments, (std::vector<u8>{1, 1}));
    }

    // A refused start: no data, no close and no final reset.
    controller.configure([](SimulatedController::State &s) {
        s.firmware.netxBlockUnit = 16;
        s.resetNextArguments.clear();
    });
    deviateTimes(ZAN_CMD_NETX_FWUPDATE_START_SESSION, SimDeviation::nack(4), 2);
    forget();
    EXPECT_FALSE(manager.runFwUpdateNetx(path));
    EXPECT_TRUE(controller.requests(ZAN_CMD_NETX_FWUPDATE_DATA).empty());
    EXPECT_TRUE(controller.requests(ZAN_CMD_NETX_FWUPDATE_CLOSE_SESSION).empty());
    EXPECT_EQ(controller.state().resetNextArguments, (std::vector<u8>{1}));
    EXPECT_TRUE(log.contains("Session open command fail"));

    // A refused block stops the transfer; close and reset still follow.
    controller.configure([](SimulatedController::State &s) { s.firmware.netxBlockUnit = 16; });
    deviateTimes(ZAN_CMD_NETX_FWUPDATE_DATA, SimDeviation::nack(4), 5);
    controller.configure([](SimulatedController::State &s) { s.resetNextArguments.clear(); });
    forget();
    EXPECT_FALSE(manager.runFwUpdateNetx(path));
    EXPECT_FALSE(controller.requests(ZAN_CMD_NETX_FWUPDATE_CLOSE_SESSION).empty());
    EXPECT_TRUE(controller.state().resetNextArguments.size() >= 2);
    EXPECT_EQ(controller.state().resetNextArguments, (std::vector<u8>{1, 1}));
    EXPECT_TRUE(capabilityFlags.fastTiming);
}

INSTANTIATE_TEST_SUITE_P(Links, FirmwareUpdateTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

} // namespace
