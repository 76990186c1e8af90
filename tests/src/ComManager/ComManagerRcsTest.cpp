// RCS reading: the values of at most four detections, and the diagnostic loops.
#include "SensorsTestFixture.h"

#include "RcsValueEntry.h"
#include "ZANCommandCodes.h"
#include "ZANUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

// The payload starts with node and count, then takes 11 big-endian bytes per detection: sequence
// (4), distance (2), azimuth (1), raw value (4). The count is a separate argument, not
// detections.size(), so a test can announce more entries than it sends.
std::vector<u8> rcsReply(u8 node, u8 count, const std::vector<SimRcsDetection> &detections)
{
    std::vector<u8> out{node, count};
    for (const SimRcsDetection &d : detections) {
        u8 entry[11];
        ZANUtils_writeU32BE(d.sequence, entry);
        ZANUtils_writeU16BE(d.distance, entry + 4);
        entry[6] = d.azimuth;
        ZANUtils_writeU32BE(d.rawRcs, entry + 7);
        out.insert(out.end(), entry, entry + 11);
    }
    return out;
}

TEST_P(SensorsTest, RcsReadingFillsAtMostFourEntries)
{
    ASSERT_TRUE(manager.startRcsAcquisition(1));
    EXPECT_EQ(sentPayload(6), (std::vector<u8>{1, 0, 0, 0, 0, 0}));
    // The second detection has distance 0 on purpose: its entry must still be filled, but no
    // "Values:" line may be logged for it.
    controller.configure([](SimulatedController::State &s) { s.rcsDetections = {{7, 1200, 0xF6, 555}, {8, 0, 3, 1}}; });
    // The call takes no array size, so the caller must provide room for four entries.
    RcsValueEntry entries[4];
    entries[2].distance = 99;
    ASSERT_TRUE(manager.getTargetRcsValues(1, entries));
    EXPECT_EQ(entries[0].sequenceNumber, 7u);
    EXPECT_EQ(entries[0].distance, 1200);
    EXPECT_EQ(entries[0].azimuth, 246) << "the byte as sent";
    EXPECT_EQ(entries[0].rawRcs, 555u);
    EXPECT_EQ(entries[1].sequenceNumber, 8u);
    EXPECT_EQ(entries[2].distance, 99) << "beyond the count: untouched";
    const auto startsWith = [this](const std::string &prefix) {
        const std::vector<std::string> texts = log.texts();
        return std::any_of(texts.begin(), texts.end(), [&](const std::string &t) { return t.rfind(prefix, 0) == 0; });
    };
    EXPECT_TRUE(startsWith("Values:7\t"));
    EXPECT_FALSE(startsWith("Values:8\t")) << "no distance, no line";

    // Six announced and present: four are read.
    std::vector<SimRcsDetection> six;
    for (u32 i = 0; i < 6; ++i) {
        six.push_back({100 + i, static_cast<u16>(10 + i), 0, i});
    }
    // Six entries make 2 + 6 * 11 = 68 payload bytes, and the short reply below needs a link whose
    // packets vary in length.
    if (http()) {
        controller.deviate(ZAN_CMD_RCS_READER_GET, SimDeviation::ack(rcsReply(1, 6, six)));
        ASSERT_TRUE(manager.getTargetRcsValues(1, entries));
        EXPECT_EQ(entries[3].sequenceNumber, 103u);
        // This is the detection with i = 1: sequence 100 + 1, distance 10 + 1, azimuth 0, raw
        // value 1.
        EXPECT_TRUE(log.contains("Values:101\t1\t11\t0\t1"));

        // Four announced, one sent: a short reply.
        deviateAll(ZAN_CMD_RCS_READER_GET, SimDeviation::ack(rcsReply(1, 4, {six[0]})));
        // A count of 4 calls for 46 bytes, but only 13 arrive.
        EXPECT_FALSE(manager.getTargetRcsValues(1, entries));
    }

    entries[0].distance = 4321;
    // The reply names node 2 although node 1 was asked. One such reply is enough to fail the call,
    // so it is not retried, and the check comes before any entry is written: distance would
    // otherwise turn from 4321 to 10.
    controller.deviate(ZAN_CMD_RCS_READER_GET, SimDeviation::ack(rcsReply(2, 1, {six[0]})));
    EXPECT_FALSE(manager.getTargetRcsValues(1, entries));
    EXPECT_TRUE(log.contains("Wrong node ID"));
    EXPECT_EQ(entries[0].distance, 4321);

    deviateAll(ZAN_CMD_RCS_READER_GET, SimDeviation::nack(4));
    EXPECT_FALSE(manager.getTargetRcsValues(1, entries));
    EXPECT_FALSE(manager.startRcsAcquisition(5)) << "absent sensor";
}

TEST_P(SensorsTest, RcsDiagnosticLoopEndsOnTheFirstFailedRead)
{
    controller.configure([](SimulatedController::State &s) { s.rcsDetections = {{1, 10, 0, 0}}; });
    // A count of 0 is a valid reading with no detections, so it does not end the loop by itself.
    deviateAll(ZAN_CMD_RCS_READER_GET, SimDeviation::ack({1, 0}));
    controller.deviate(ZAN_CMD_RCS_READER_GET, SimDeviation::nack(4));
    controller.deviate(ZAN_CMD_RCS_READER_GET, SimDeviation::nack(4));
    controller.deviate(ZAN_CMD_RCS_READER_GET, SimDeviation::nack(4));
    EXPECT_FALSE(manager.getTargetRcs(1));
    EXPECT_TRUE(log.contains("Error"));
    // No deviation is set for the heatmap command. The last recorded request shows that the call
    // reached the controller before it failed.
    EXPECT_FALSE(manager.getHeatmap(1));
    EXPECT_EQ(controller.requestIds().back(), ZAN_CMD_HEATMAP_READER_GET);
}

} // namespace
