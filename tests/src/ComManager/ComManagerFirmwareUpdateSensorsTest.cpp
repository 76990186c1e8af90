// Firmware update of the sensors: those behind the controller through its boot loader, and a sensor's upload.
#include "ComManagerFirmwareUpdateFixture.h"

#include "LegacyImages.h"
#include "ZANCommandCodes.h"
#include "ZANUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;

// Exercises the two ways of updating sensors against the simulated controller: programming them
// together through the controller's boot loader, and uploading a file to one sensor in numbered
// chunks. The inherited set-up logs in and clears the recorded requests, so what is counted starts
// with the operation under test. A test typically writes an image to its folder, calls the
// manager, then compares what the simulator stored with the requests and progress events. Failures
// are prepared before the call, by queueing refusals or by changing the simulator's state.
class FirmwareUpdateSensorsTest : public FirmwareUpdateTest {};

// ---- Sensors through the controller ----

TEST_P(FirmwareUpdateSensorsTest, SensorUpdateThroughTheControllerProgramsEverySensor)
{
    const auto image = makeLegacyImage(200, 0x01090001);
    const std::string path = file("sensor.bin", image);
    // The event list is a global that outlives a test; without the clearing, front() could be an
    // event of an earlier one.
    g_progress.clear();
    manager.setUpdateProgressCallback(&recordProgress);

    // Sensor n is bit n - 1. The mask may name sensors that are not connected: 3 and 4 are absent
    // here and the update still succeeds.
    ASSERT_TRUE(manager.runFwUpdateControllerSlaves(0b1111, path));

    const auto state = controller.state();
    EXPECT_EQ(state.sensors[0].firmwareVersion, 0x01090001u);
    EXPECT_EQ(state.sensors[1].firmwareVersion, 0x01090001u);
    // The size is asserted first because std::equal reads image.size() bytes from the flash
    // without a bound of its own. The flash may hold more than the image, since programming goes
    // on to the padded total.
    ASSERT_GE(state.firmware.sensorFlash.size(), image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), state.firmware.sensorFlash.begin()));
    const u32 total = 384; // (ceil(200 / 128) + 1) * 128
    // One block more than the controller update: the one at the total.
    EXPECT_EQ(state.firmware.sensorProgrammed.size(), total / 32 + 1);
    // The mask goes unchanged into variables 8 and 12.
    EXPECT_EQ(state.firmware.sensorMasks, (std::vector<u32>{0b1111, 0b1111}));
    // Sensors outside the mask are never polled; each one inside it is.
    std::set<u32> polled;
    // A poll is a read of variable 7 whose value is the sensor's zero-based index. The set drops
    // repeats, so the check is on which sensors were polled, not how often.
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
    // size() - 2 below is unsigned and would wrap on a shorter list.
    ASSERT_GE(g_progress.size(), 3u);
    EXPECT_EQ(g_progress.front(), Progress("sensor", "send-fw", 32, int(total)));
    EXPECT_EQ(g_progress[g_progress.size() - 2], Progress("sensor", "restart", int(total), int(total)));
    EXPECT_EQ(g_progress.back(), Progress("sensor", "set-default-sensor", int(total), int(total)));
}

TEST_P(FirmwareUpdateSensorsTest, SensorUpdateRefusesASubsetOfTheConnectedSensors)
{
    const std::string path = file("sensor.bin", makeLegacyImage(200, 1));
    // Mask 0b01 leaves out sensor 2, which is connected. The refusal has to come before the first
    // boot-loader write, or sensors could be left waiting in their boot loaders.
    EXPECT_FALSE(manager.runFwUpdateControllerSlaves(0b01, path));
    EXPECT_TRUE(log.contains("Trying to update only a subset of the connected sensors is not supported!"));
    EXPECT_TRUE(controller.requests(ZAN_CMD_SET_BOOTLOADER).empty());
}

// The sensor steps give up after six cycles: sensors that do not enter their boot loaders, a sensor that
// never confirms an erase, sensors that do not come back.
TEST_P(FirmwareUpdateSensorsTest, SensorStepsGiveUpAfterSixCycles)
{
    // A delay of 100 outlasts the six cycles, so the step runs into its limit.
    controller.configure([](SimulatedController::State &s) { s.firmware.sensorBootDelay = 100; });
    u32 blockSize = 0;
    EXPECT_EQ(manager.startBootloaderSlaves(0b11, &blockSize), -3);
    EXPECT_TRUE(log.contains("Max retries limit reached!"));
    EXPECT_EQ(controller.state().firmware.sensorMasks.size(), 6u);

    controller.configure([](SimulatedController::State &s) { s.firmware.sensorBootDelay = 0; });
    // The flash and terminate steps below take no mask, so the sensors must be brought into their
    // boot loaders by this call first.
    ASSERT_EQ(manager.startBootloaderSlaves(0b11, &blockSize), 0);
    controller.configure([](SimulatedController::State &s) { s.firmware.sensorBoot[1] = 16; }); // fell out
    // The part before logged the same message, so without this the next check on the log would
    // pass by itself.
    log.clear();
    forget();
    const std::vector<u8> buffer(64, 0);
    EXPECT_EQ(manager.sendFlashSlaves(buffer.data(), 0, 32, 64), -3);
    EXPECT_TRUE(log.contains("Max retries limit reached!"));
    // Variable 9 is the erase. Sensor 2 does not confirm it, so the request is repeated until the
    // limit.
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

TEST_P(FirmwareUpdateSensorsTest, SensorUploadSendsTheFileInChunksAndClosesWithItsChecksum)
{
    std::vector<u8> image(2500);
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<u8>(i * 13 + 200);
    }
    // The simulator takes the new firmware version from the first four bytes, big-endian, so they
    // are set after the fill.
    ZANUtils_writeU32BE(0x05060708, image.data());
    const std::string path = file("jup.bin", image);
    g_progress.clear();
    manager.setUpdateProgressCallback(&recordProgress);

    ASSERT_TRUE(manager.runFwUpdateSensor(2, path));

    const auto fw = controller.state().firmware;
    EXPECT_EQ(fw.uploadedImages.at(2), image);
    EXPECT_EQ(controller.state().sensors[1].firmwareVersion, 0x05060708u);
    // 2500 bytes make 3 chunks over HTTP (1001, 1001, 498) and 60 over the bridge (59 of 42, then
    // 22). The remainder is the last chunk's size only because 2500 is not a multiple of either
    // chunk.
    const u16 chunk = link() == Link::Http ? 1001 : 42;
    ASSERT_FALSE(fw.uploadChunkSizes.empty());
    EXPECT_EQ(fw.uploadChunkSizes.front(), chunk);
    EXPECT_EQ(fw.uploadChunkSizes.back(), 2500 % chunk);
    EXPECT_EQ(fw.uploadChunkSizes.size(), (2500u + chunk - 1) / chunk);
    EXPECT_EQ(fw.uploadCounters.size(), fw.uploadChunkSizes.size());
    // The counter starts at 0 and equals the chunk's index only until it wraps, hence the limit.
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

// Over the CP2130 link only: small chunks need the fixed packets.
class FirmwareUpdateSensorsTestOverCp2130 : public FirmwareUpdateSensorsTest {};
// GoogleTest does not run the base class's TEST_P bodies again for a derived suite, so this adds
// only the wrap test.
INSTANTIATE_TEST_SUITE_P(Links, FirmwareUpdateSensorsTestOverCp2130, ::testing::Values(Link::Cp2130), linkName);

TEST_P(FirmwareUpdateSensorsTestOverCp2130, SensorUploadCounterSkipsZeroAfterWrapping)
{
    // 12600 bytes are exactly 300 chunks of 42, enough to pass the 256 values of a one-byte
    // counter. HTTP would need only 13 chunks and never wrap.
    const std::vector<u8> image(42 * 300, 0x81);
    ASSERT_TRUE(manager.runFwUpdateSensor(1, file("wrap.bin", image)));
    const auto counters = controller.state().firmware.uploadCounters;
    ASSERT_EQ(counters.size(), 300u);
    // Index 255 still carries 255; the next chunk carries 1, so 0 marks nothing but the first
    // chunk.
    EXPECT_EQ(counters[255], 255);
    EXPECT_EQ(counters[256], 1);
}

TEST_P(FirmwareUpdateSensorsTest, SensorUploadFailures)
{
    const std::string path = file("jup.bin", std::vector<u8>(100, 0x11));
    g_progress.clear();
    manager.setUpdateProgressCallback(&recordProgress);
    // A refused chunk ends the upload without a close.
    deviateTimes(ZAN_CMD_JUP_FWUPDATE_DATA, SimDeviation::nack(4), 5);
    EXPECT_FALSE(manager.runFwUpdateSensor(1, path));
    EXPECT_TRUE(log.contains("Upload failed with code -1"));
    EXPECT_TRUE(controller.requests(ZAN_CMD_JUP_FWUPDATE_CLOSE_SESSION).empty());

    deviateTimes(ZAN_CMD_JUP_FWUPDATE_CLOSE_SESSION, SimDeviation::nack(4), 5);
    g_progress.clear();
    EXPECT_FALSE(manager.runFwUpdateSensor(1, path));
    EXPECT_EQ(g_progress.back(), Progress("sensor", "restart", 2, 3));
    // All the data went out this time, but the simulator keeps an image only once the close is
    // accepted.
    EXPECT_TRUE(controller.state().firmware.uploadedImages.empty());

    forget();
    EXPECT_FALSE(manager.runFwUpdateSensor(1, file("empty.bin", {})));
    EXPECT_TRUE(log.contains("Operation failed: File Len is zero"));
    EXPECT_TRUE(controller.requests().empty());
}

// A chunk never reaches past a packet, whatever the caller asks.
TEST_P(FirmwareUpdateSensorsTest, SendFwDataRefusesAChunkLargerThanAPacket)
{
    // 2000 exceeds the chunk of either link (1001 and 42), while the buffer is long enough, so the
    // packet size alone is the reason for the refusal.
    const std::vector<u8> buffer(4096, 1);
    EXPECT_EQ(manager.sendFwData(buffer.data(), 0, 2000, 4096), -1);
    EXPECT_TRUE(controller.requests(ZAN_CMD_JUP_FWUPDATE_DATA).empty());
}

INSTANTIATE_TEST_SUITE_P(Links, FirmwareUpdateSensorsTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

} // namespace
