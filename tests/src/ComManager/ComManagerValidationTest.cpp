/*
 * Checks how ComManager turns the controller's validation status and alarm snapshot into
 * SensorValidation records. Each test puts targets and alarm bits into the simulated controller,
 * polls through the manager and compares the records in their JSON form. The firmware revision
 * selects the encoding, packed words from 33 on and a distance word with an angle byte before
 * that, so start() must set it before connecting. The last picture and the static-object time
 * stamp outlive a single poll, and the tests prepare for that explicitly.
 */
#include "ComManagerFixture.h"

#include "ControllerStatus.h"
#include "SensorStatus.h"
#include "SensorValidation.h"
#include "ZANCommandCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

// A field value from revision 33 on: distance in hundreds, static-object flag, azimuth and elevation codes.
u32 packed(u32 hundreds, bool sod, u32 azimuth, u32 elevation)
{
    // Bits 0 to 6 hold the distance, bit 7 the static-object flag, bits 8 to 13 the azimuth and
    // bits 14 to 19 the elevation. For example packed(5, false, 33, 0) is 5 + 33 * 256 = 8453,
    // which the manager reads as distance 500 and angle 2. Larger values are cut by the masks: 128
    // hundreds would become 0.
    return (hundreds & 0x7F) | (sod ? 0x80u : 0u) | ((azimuth & 0x3F) << 8) | ((elevation & 0x3F) << 14);
}

nlohmann::json jsonOf(const SensorValidation &validation)
{
    nlohmann::json object;
    validation.toJson(object);
    return object;
}

class ValidationTest : public ComManagerLinkTest {
protected:
    // Must be called once at the start of a test. It returns void because ASSERT_TRUE can only be
    // used in such a function.
    void start(u32 revision, const std::function<void(SimulatedController::State &)> &change = {})
    {
        setRevision(revision);
        controller.configure([&change](SimulatedController::State &s) {
            s.status.statusBlock[0] = 0x80;
            // Calling an empty std::function throws, so tests that need no change of their own are
            // let through here.
            if (change) {
                change(s);
            }
        });
        ASSERT_TRUE(connectAndLogin());
        forget();
        // The log is cleared after login so that later checks, above all those for absent lines,
        // see only what polling wrote.
        log.clear();
    }

    bool http() const { return link() == Link::Http; }

    bool hasLineStarting(const std::string &prefix) const
    {
        const std::vector<std::string> texts = log.texts();
        // rfind with position 0 can match only at the very beginning, which makes this a prefix
        // test.
        return std::any_of(texts.begin(), texts.end(), [&](const std::string &t) { return t.rfind(prefix, 0) == 0; });
    }

    // For tests that care only about the records: sensor states and controller status are received
    // and dropped. The pointer may be null, and the sensor count limits what is logged, not how
    // many records come back.
    bool poll(std::vector<SensorValidation> *validations, u32 sensorCount = 2)
    {
        std::vector<SensorStatus> sensors;
        ControllerStatus status;
        return manager.startValidation(validations, &sensors, &status, sensorCount);
    }
};

TEST_P(ValidationTest, OnePictureInOneOrTwoParts)
{
    // The last picture is kept by the process: each link's run starts from a picture of its own.
    const u8 marker = http() ? 1 : 2;
    start(33, [marker](SimulatedController::State &s) {
        s.validation.targets[4][1] = packed(marker, false, 0, 0);
        s.validation.targets[0][0] = packed(5, false, 33, 0);
        s.validation.targets[5][3] = packed(12, false, 0, 63);
        // Each bitmap byte stands for a field and each bit for a sensor. Byte 0 with 0x01 is field
        // 1 of sensor 1; byte 3 with 0x20, bit 5, is field 4 of sensor 6.
        s.validation.alarmBitmap[0] = 0x01;
        s.validation.alarmBitmap[3] = 0x20;
        // The controller counts configurations from 0 and the status reports them from 1, so 2 is
        // expected as 3.
        s.status.statusBlock[19] = 2;
    });
    std::vector<SensorValidation> validations;
    // Three stale entries: a result of nine instead of six would mean that the new ones were
    // appended.
    std::vector<SensorStatus> sensors(3);
    ControllerStatus status;
    ASSERT_TRUE(manager.startValidation(&validations, &sensors, &status, 2));

    const std::vector<ZANPacket> requests = controller.requests();
    ASSERT_EQ(requests.size(), http() ? 1u : 2u);
    // Over HTTP the value 2 asks for the whole picture at once; the bridge fetches parts 0 and 1
    // in turn.
    EXPECT_EQ(requests[0].payload[0], http() ? 2 : 0);
    if (!http()) {
        EXPECT_EQ(requests[1].payload[0], 1);
    }
    ASSERT_EQ(validations.size(), 6u);
    ASSERT_EQ(sensors.size(), 6u) << "emptied first, then one per sensor";
    EXPECT_EQ(status.getDynamicConfigurationId(), 3);

    const nlohmann::json first = jsonOf(validations[0]);
    EXPECT_EQ(first["id"], 1);
    ASSERT_EQ(first["fields"].size(), 4u);
    EXPECT_EQ(
        first["fields"][0],
        (nlohmann::json{
            {"id", 1}, {"alarm", true}, {"target_found", true}, {"distance", 500}, {"angle", 2}, {"sod", false}}));
    EXPECT_EQ(first["fields"][1], (nlohmann::json{{"id", 2}, {"alarm", false}, {"target_found", false}}));
    const nlohmann::json sixth = jsonOf(validations[5]);
    EXPECT_EQ(sixth["fields"][3]["distance"], 1200) << "sensor 6 travels in the second part on the bridge";
    EXPECT_EQ(sixth["fields"][3]["angle"], -58);
    EXPECT_EQ(sixth["fields"][3]["alarm"], true);

    // Only the installation's sensors are logged, and only when the picture changed.
    EXPECT_TRUE(hasLineStarting("\t Sensor 1 Field 1: alarm="));
    EXPECT_TRUE(hasLineStarting("\t Sensor 2 Field 4: alarm="));
    EXPECT_FALSE(hasLineStarting("\t Sensor 3 "));
    EXPECT_TRUE(log.contains("Validation data: currentDynamicConfigId=3"));
    log.clear();
    // Emptied by hand, so the six records counted below must come from the second, unchanged
    // picture.
    validations.clear();
    ASSERT_TRUE(manager.startValidation(&validations, &sensors, &status, 2));
    EXPECT_FALSE(hasLineStarting("\t Sensor 1 "));
    EXPECT_FALSE(log.contains("Validation data: currentDynamicConfigId=3"));
    EXPECT_EQ(validations.size(), 6u) << "records are produced every time";
}

TEST_P(ValidationTest, AngleCodesAndDynamicConfigurationBounds)
{
    start(33, [](SimulatedController::State &s) {
        // The expected angles fit an even spread of the 64 codes from -58 to 58, cut toward zero:
        // code 30 lies near -2.76 and gives -2.
        const u32 codes[4] = {0, 1, 30, 63};
        for (u32 f = 0; f < 4; ++f) {
            s.validation.targets[1][f] = packed(1, false, codes[f], 31);
        }
        // One above the highest accepted index; 31 is tried below and must pass without the
        // message.
        s.status.statusBlock[19] = 32;
    });
    std::vector<SensorValidation> validations;
    ASSERT_TRUE(poll(&validations));
    const nlohmann::json fields = jsonOf(validations[1])["fields"];
    EXPECT_EQ(fields[0]["angle"], -58);
    EXPECT_EQ(fields[1]["angle"], -56);
    EXPECT_EQ(fields[2]["angle"], -2);
    EXPECT_EQ(fields[3]["angle"], 58);
    EXPECT_TRUE(log.contains("Invalid value for currentDynamicConfigId"));

    controller.configure([](SimulatedController::State &s) { s.status.statusBlock[19] = 31; });
    log.clear();
    ASSERT_TRUE(poll(nullptr));
    EXPECT_FALSE(log.contains("Invalid value for currentDynamicConfigId"));
}

TEST_P(ValidationTest, OlderRevisionsSendDistanceWordAndAngleByte)
{
    start(32, [](SimulatedController::State &s) {
        // Each pair is a distance word and an angle byte. 0x8000 carries only the static-object
        // bit and no distance, so no target is found. Angle bytes are offset by 90: 100 gives 10.
        s.validation.legacyTargets[0][0] = {0x8000, 0};
        s.validation.legacyTargets[0][1] = {0x0123, 100};
        s.validation.legacyTargets[5][2] = {0x8040, 0};
        s.validation.alarmBitmap[1] = 0x01;
    });
    std::vector<SensorValidation> validations;
    ASSERT_TRUE(poll(&validations));
    const nlohmann::json fields = jsonOf(validations[0])["fields"];
    EXPECT_EQ(fields[0], (nlohmann::json{{"id", 1}, {"alarm", false}, {"target_found", false}}));
    EXPECT_EQ(fields[1]["distance"], 0x123);
    EXPECT_EQ(fields[1]["angle"], 10);
    EXPECT_EQ(fields[1]["alarm"], true);
    const nlohmann::json sixth = jsonOf(validations[5])["fields"];
    EXPECT_EQ(sixth[2]["distance"], 0x40) << "the static-object bit is not part of the distance";
    EXPECT_EQ(sixth[2]["angle"], 0) << "angle byte 0 means no angle";
    // Up to revision 32 every poll logs the installation's sensors.
    log.clear();
    ASSERT_TRUE(poll(&validations));
    EXPECT_TRUE(hasLineStarting("\t Sensor 1 Field 2: alarm="));
}

TEST_P(ValidationTest, StaticObjectNeedsTimeAndAnErrorClearsIt)
{
    start(33, [](SimulatedController::State &s) { s.validation.targets[0][0] = packed(3, true, 31, 31); });
    // Polls once and returns the flag of sensor 1, field 1. It uses EXPECT_TRUE because
    // ASSERT_TRUE cannot stand in a lambda that returns a value.
    const auto sod = [this]() {
        std::vector<SensorValidation> validations;
        EXPECT_TRUE(poll(&validations));
        return jsonOf(validations[0])["fields"][0]["sod"].get<bool>();
    };
    // Start the shared time stamp, then clear this field with a controller error.
    sod();
    controller.configure([](SimulatedController::State &s) { s.status.statusBlock[5] = 9; });
    EXPECT_FALSE(sod());
    controller.configure([](SimulatedController::State &s) { s.status.statusBlock[5] = 0; });
    std::vector<bool> seen;
    for (int i = 0; i < 6; ++i) {
        // The test clock is moved by hand, so nothing waits. After two steps, 1.4 s, the flag must
        // still be off; after six, 4.2 s, it must be on. The polls in between are left unchecked
        // because they lie close to the threshold.
        clock.clock().advance(700ms);
        seen.push_back(sod());
    }
    EXPECT_FALSE(seen[0]);
    EXPECT_FALSE(seen[1]);
    EXPECT_TRUE(seen[5]) << "about 2.1 s of static object turns the flag on";
    controller.configure([](SimulatedController::State &s) { s.status.statusBlock[5] = 9; });
    EXPECT_FALSE(sod()) << "an error drops it at once";
}

TEST_P(ValidationTest, RefusalsAndShortReplies)
{
    start(33);
    std::vector<SensorValidation> validations;
    controller.deviate(ZAN_CMD_GET_VALIDATION_STATUS, SimDeviation::nack(4));
    EXPECT_FALSE(poll(&validations));
    EXPECT_TRUE(hasLineStarting("Validation NOT ok ret -2 in "));
    EXPECT_EQ(controller.requests().size(), 1u) << "one shot, no retry";

    forget();
    // This refusal makes the manager log in again, but the poll that met it still fails; only the
    // next one delivers data.
    controller.deviate(ZAN_CMD_GET_VALIDATION_STATUS, SimDeviation::nack(8));
    EXPECT_FALSE(poll(&validations));
    EXPECT_TRUE(log.contains("Reauthentication required"));
    EXPECT_NE(std::find(controller.requestIds().begin(), controller.requestIds().end(), ZAN_CMD_VERIFY_SECURE_PASSWORD),
              controller.requestIds().end());
    EXPECT_TRUE(poll(&validations)) << "the renewed session answers";

    // The successful poll above filled the vector. Cleared here, it must stay empty, which shows
    // that a failed poll hands out no partial picture.
    validations.clear();
    if (http()) {
        controller.deviate(ZAN_CMD_GET_VALIDATION_STATUS, SimDeviation::ack(std::vector<u8>(83, 0)));
        EXPECT_FALSE(poll(&validations));
    } else {
        // The second part refused after the first arrived.
        controller.deviate(ZAN_CMD_GET_VALIDATION_STATUS, SimDeviation::ack(std::vector<u8>(40, 0)));
        controller.deviate(ZAN_CMD_GET_VALIDATION_STATUS, SimDeviation::nack(4));
        EXPECT_FALSE(poll(&validations));
    }
    EXPECT_TRUE(validations.empty());
}

TEST_P(ValidationTest, ThousandCyclesOfPolling)
{
    start(33, [](SimulatedController::State &s) { s.validation.targets[0][0] = packed(5, false, 33, 0); });
    std::vector<SensorValidation> validations;
    for (int i = 0; i < 1000; ++i) {
        validations.clear();
        ASSERT_TRUE(poll(&validations)) << i;
    }
    // One reply per poll over HTTP and two over the bridge: a higher count would reveal repeated
    // requests, a lower one skipped polls.
    EXPECT_EQ(controller.state().validationReplies, http() ? 1000u : 2000u);
    EXPECT_EQ(validations.size(), 6u);
}

TEST_P(ValidationTest, AlarmSnapshotOneDetectionPerSensor)
{
    start(33, [](SimulatedController::State &s) {
        s.alarmInfo.targets[0] = packed(5, true, 33, 31);
        s.alarmInfo.alarmBitmap[0] = 0x01;
        // Bit 2 is sensor 3, here set in the third field's byte. The snapshot has one detection
        // per sensor, so an alarm in whichever field counts for the sensor.
        s.alarmInfo.alarmBitmap[2] = 0x04;
        s.alarmInfo.dynamicConfigIndex = 4;
    });
    std::vector<SensorValidation> validations;
    u8 id = 0;
    ASSERT_TRUE(manager.snapshotAlarmInfo(&validations, &id));
    EXPECT_EQ(id, 5);
    ASSERT_EQ(validations.size(), 6u);
    EXPECT_EQ(
        jsonOf(validations[0]),
        (nlohmann::json{{"id", 1},
                        {"fields", {{{"alarm", true}, {"target_found", true}, {"distance", 500}, {"angle", 2}}}}}));
    EXPECT_EQ(jsonOf(validations[2])["fields"][0]["alarm"], true) << "a bit in any field byte";
    EXPECT_EQ(jsonOf(validations[1])["fields"][0]["alarm"], false);
    EXPECT_TRUE(log.contains("Alarm info ok"));
    EXPECT_TRUE(log.contains("Validation data: currentDynamicConfigId=5"));

    forget();
    controller.deviate(ZAN_CMD_ALARM_INFO, SimDeviation::nack(4));
    EXPECT_FALSE(manager.snapshotAlarmInfo(&validations, &id));
    EXPECT_EQ(controller.requests().size(), 1u) << "one attempt";
    EXPECT_TRUE(hasLineStarting("Alarm info NOT ok "));
    if (http()) {
        // Only HTTP can deliver a reply of reduced length. Both output pointers are null here, and
        // the call must still simply return false.
        controller.deviate(ZAN_CMD_ALARM_INFO, SimDeviation::ack(std::vector<u8>(28, 0)));
        EXPECT_FALSE(manager.snapshotAlarmInfo(nullptr, nullptr));
    }
}

TEST_P(ValidationTest, AlarmSnapshotOfOlderRevisions)
{
    start(30, [](SimulatedController::State &s) {
        s.alarmInfo.legacyTargets[3] = {1500, 80};
        s.alarmInfo.alarmBitmap[3] = 0x08;
        // An index beyond 31 is logged as invalid, yet the snapshot succeeds and the id is still
        // passed on as 32 + 1 = 33.
        s.alarmInfo.dynamicConfigIndex = 32;
    });
    std::vector<SensorValidation> validations;
    u8 id = 0;
    ASSERT_TRUE(manager.snapshotAlarmInfo(&validations, &id));
    EXPECT_EQ(id, 33);
    EXPECT_TRUE(log.contains("Invalid value for currentDynamicConfigId"));
    const nlohmann::json field = jsonOf(validations[3])["fields"][0];
    // The older format gives the distance directly and the angle with an offset of 90, so 80
    // becomes -10. Bit 3 of the alarm byte belongs to sensor 4.
    EXPECT_EQ(field, (nlohmann::json{{"alarm", true}, {"target_found", true}, {"distance", 1500}, {"angle", -10}}));
}

INSTANTIATE_TEST_SUITE_P(Links, ValidationTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

} // namespace
