/*
 * Checks how one status reply becomes a ControllerStatus and a list of SensorStatus records. Each
 * test shapes a ZANStatusInfo, and start() hands it to the simulated controller, sets the protocol
 * revision, logs in and clears the recorded traffic. getSystemStatus() then makes the exchange and
 * fills the records. The revision decides how much of the reply is read, and so how short a reply
 * may be. The general tests run over both links, while the length test runs over HTTP, where a
 * reply can be cut.
 */
#include "ComManagerFixture.h"

#include "ControllerStatus.h"
#include "SensorStatus.h"
#include "ZANCommandCodes.h"
#include "ZANPayloadStatus.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;

// A running controller with OSSD 1 and 3 on, sensor 1 running and sensor 2 muted with error 5, field 2 of
// sensor 1 absent and in access mode, dynamic configuration 3.
ZANStatusInfo sampleStatus()
{
    // Starts from all zeros, so whatever is not set below, such as the errors of the other
    // sensors, reads as 0.
    ZANStatusInfo status{};
    u8 *b = status.statusBlock;
    // The top bit means running; with it cleared the controller reports that it is configuring.
    // The low 0x05 has bits 0 and 2 set, for OSSD 1 and 3.
    b[0] = 0x80 | 0x20 | 0x10 | 0x05;
    b[1] = 0x01;
    b[2] = 0x11;
    b[3] = 0x01;
    b[4] = 0x01;
    b[5] = 0;
    b[6] = 2;
    // The error byte of sensor 2. It also raises the controller's reported level.
    b[8] = 5;
    b[13] = 0x22;
    b[19] = 3;
    // The detail word that goes with the error of sensor 2, read only from revision 23 on.
    status.values[2] = 0x1234;
    status.word = 25500;
    status.lastByte = 7;
    return status;
}

class StatusTest : public ComManagerLinkTest {
protected:
    // The revision and status must be in place before the login. The function returns void because
    // ASSERT_TRUE needs that, and a failed assertion leaves only this function, not the calling
    // test.
    void start(u32 revision, const ZANStatusInfo &status)
    {
        setRevision(revision);
        controller.configure([&status](SimulatedController::State &s) { s.status = status; });
        ASSERT_TRUE(connectAndLogin());
        // Removes the login exchanges, so a test can expect the status command to be the only
        // request.
        forget();
    }
};

TEST_P(StatusTest, ControllerAndSensorsFromOneStatusReply)
{
    start(33, sampleStatus());
    ControllerStatus controllerStatus;
    std::vector<SensorStatus> sensors;
    ASSERT_TRUE(manager.getSystemStatus(&controllerStatus, sensors, 2));
    EXPECT_EQ(controller.requestIds(), std::vector<u8>{ZAN_CMD_GET_STATUS});
    // The status request has no payload, so its length is 0 over HTTP, while the other link sends
    // its fixed 48.
    EXPECT_EQ(controller.requests().front().length, link() == Link::Http ? 0 : 48);

    EXPECT_FALSE(controllerStatus.hasError());
    EXPECT_FALSE(controllerStatus.isConfiguring());
    EXPECT_FALSE(controllerStatus.isStopSignal());
    EXPECT_FALSE(controllerStatus.isWaitingForManualRestart());
    EXPECT_EQ(controllerStatus.getDynamicConfigurationId(), 3);
    EXPECT_EQ(controllerStatus.getTemperature(), 25500u);
    EXPECT_EQ(controllerStatus.getTeachinFeedback(), 7);
    // A sensor's error makes the running controller report attention.
    std::string text;
    // Starts at -1, a value no check expects, so a call that leaves the level unset is noticed.
    std::int32_t level = -1;
    controllerStatus.getStatus(text, level);
    EXPECT_EQ(text, "Running");
    EXPECT_EQ(level, 1);

    ASSERT_EQ(sensors.size(), 2u);
    EXPECT_EQ(sensors[0].getId(), 1);
    EXPECT_EQ(sensors[0].getErrorCode(), 0);
    sensors[0].getStatus(text, level);
    EXPECT_EQ(text, "Running");
    EXPECT_EQ(level, 1);
    const nlohmann::json fields = sensors[0].getFieldStatuses();
    ASSERT_EQ(fields.size(), 4u);
    EXPECT_EQ(fields[0], (nlohmann::json{{"id", 1}, {"presence", true}, {"working_mode", "RESTART"}}));
    EXPECT_EQ(fields[1], (nlohmann::json{{"id", 2}, {"presence", false}, {"working_mode", "ACCESS"}}));
    EXPECT_EQ(sensors[1].getErrorCode(), 5);
    EXPECT_TRUE(sensors[1].hasError());
}

TEST_P(StatusTest, OlderRevisionsCarryNoDetailsTemperatureOrTeachIn)
{
    // The controller is given the same full status as in the other tests. The zeros below
    // therefore mean that the later parts were ignored, not that they were absent.
    start(22, sampleStatus());
    ControllerStatus controllerStatus;
    std::vector<SensorStatus> sensors;
    ASSERT_TRUE(manager.getSystemStatus(&controllerStatus, sensors, 2));
    EXPECT_EQ(controllerStatus.getTemperature(), 0u);
    EXPECT_EQ(controllerStatus.getTeachinFeedback(), 0);
    // The sensor's detail word is not read: its texts are those of detail 0.
    SensorStatus withoutDetail;
    // The expected texts come from a record with the same error and zero details, so the test does
    // not depend on their wording.
    withoutDetail.setErrorContext(2);
    withoutDetail.setError(5, 0, 0, 0);
    EXPECT_EQ(sensors[1].getStatusDetail(), withoutDetail.getStatusDetail());
    EXPECT_EQ(sensors[1].getStatusDetailCode(), withoutDetail.getStatusDetailCode());
}

TEST_P(StatusTest, ConfiguringControllerMarksEverySensorAndClearsItsError)
{
    ZANStatusInfo status = sampleStatus();
    // Clears the running bit: 0xB5 becomes 0x35.
    status.statusBlock[0] &= 0x7F;
    // A non-zero byte here and a detail word give the controller an error to suppress:
    // getErrorCode() must still return 0.
    status.statusBlock[5] = 9;
    status.values[0] = 0x55;
    start(33, status);
    ControllerStatus controllerStatus;
    std::vector<SensorStatus> sensors;
    ASSERT_TRUE(manager.getSystemStatus(&controllerStatus, sensors, 2));
    EXPECT_TRUE(controllerStatus.isConfiguring());
    EXPECT_EQ(controllerStatus.getErrorCode(), 0);
    // Sensor 2 still has error 5 in the reply, but the configuring state takes precedence over it
    // in the text.
    for (const SensorStatus &sensor : sensors) {
        EXPECT_EQ(sensor.getStatusText(), "Configuration/Booting");
    }
}

TEST_P(StatusTest, SensorCountIsBoundedAndZeroGivesTheControllersOwnState)
{
    ZANStatusInfo status = sampleStatus();
    // Without the error of sensor 2 nothing raises the level, so the controller's own 0 shows.
    status.statusBlock[8] = 0;
    start(33, status);
    ControllerStatus controllerStatus;
    std::vector<SensorStatus> sensors;
    ASSERT_TRUE(manager.getSystemStatus(&controllerStatus, sensors, 0));
    EXPECT_TRUE(sensors.empty());
    std::string text;
    std::int32_t level = -1;
    controllerStatus.getStatus(text, level);
    EXPECT_EQ(level, 0);

    // The count is capped at six, the number of sensors in the status, with ids from 1 to 6.
    ASSERT_TRUE(manager.getSystemStatus(&controllerStatus, sensors, 200));
    ASSERT_EQ(sensors.size(), 6u);
    EXPECT_EQ(sensors[5].getId(), 6);
}

TEST_P(StatusTest, FailedStatusLeavesTheRecordsUntouched)
{
    start(33, sampleStatus());
    // One refusal for each of the three attempts of a call. Each is used up by one request, which
    // is why debugGetStatus() succeeds below until three more are queued.
    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_GET_STATUS, SimDeviation::nack(4));
    }
    ControllerStatus controllerStatus;
    std::vector<SensorStatus> sensors;
    EXPECT_FALSE(manager.getSystemStatus(&controllerStatus, sensors, 2));
    EXPECT_TRUE(sensors.empty());
    nlohmann::json object;
    EXPECT_FALSE(controllerStatus.toJson(object)) << "never filled";
    EXPECT_TRUE(log.contains("Status get NOT ok"));

    EXPECT_TRUE(manager.debugGetStatus());
    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_GET_STATUS, SimDeviation::nack(4));
    }
    EXPECT_FALSE(manager.debugGetStatus());
}

// Over the HTTP link only: the fixed-length packets of the CP2130 link always carry their whole capacity.
class StatusTestOverHttp : public StatusTest {};
INSTANTIATE_TEST_SUITE_P(Links, StatusTestOverHttp, ::testing::Values(Link::Http), linkName);

TEST_P(StatusTestOverHttp, ReplyShorterThanWhatTheRevisionReadsIsAFailure)
{
    // Packs a complete reply once. The cases then send only its first bytes, so the content stays
    // valid and just the length varies.
    ZANPacket packed{};
    ZANPacket_initHeader(&packed, ZAN_CMD_ACK, ZAN_PACKET_FLAG_VARIABLE_LENGTH | ZAN_PACKET_FLAG_TOKEN, 0, 0);
    const ZANStatusInfo status = sampleStatus();
    ZANPayload_packStatus(&packed, &status);
    const auto firstBytes = [&packed](std::size_t count) {
        return std::vector<u8>(packed.payload, packed.payload + count);
    };
    // Each revision reads the status block and what it added: details at 23, temperature at 25, teach-in at 33.
    struct Case {
        u32 revision;
        std::size_t tooShort;
        std::size_t enough;
    };
    // The limits add up: 20 bytes of status block at revision 22, 14 of details make 34 at 23, 4
    // of temperature make 38 at 25, and 1 of teach-in makes 39 at 33. Each tooShort is one byte
    // below the limit, except for the first case with a single byte.
    const Case cases[] = {{33, 1, 39}, {33, 38, 39}, {25, 37, 38}, {23, 33, 34}, {22, 19, 20}};
    for (const Case &c : cases) {
        // Ends the previous session, so that start() can log in again under the next revision.
        manager.disconnect();
        start(c.revision, status);
        ControllerStatus controllerStatus;
        std::vector<SensorStatus> sensors;
        // A single short reply fails the call. If it were retried, the next request would get the
        // controller's full status and succeed.
        controller.deviate(ZAN_CMD_GET_STATUS, SimDeviation::ack(firstBytes(c.tooShort)));
        EXPECT_FALSE(manager.getSystemStatus(&controllerStatus, sensors, 2)) << c.revision << " " << c.tooShort;
        EXPECT_TRUE(sensors.empty());
        controller.deviate(ZAN_CMD_GET_STATUS, SimDeviation::ack(firstBytes(c.enough)));
        EXPECT_TRUE(manager.getSystemStatus(&controllerStatus, sensors, 2)) << c.revision << " " << c.enough;
        // The running bit must be read correctly from the shortest accepted reply too; a block
        // left at zero would report configuring.
        EXPECT_FALSE(controllerStatus.isConfiguring()) << c.revision;
    }
    EXPECT_TRUE(log.contains("Status reply of 1 bytes: unreadable"));
}

// The derived HTTP fixture has its own instantiation and does not repeat these tests, since each
// TEST_P belongs to the suite it names.
INSTANTIATE_TEST_SUITE_P(Links, StatusTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

} // namespace
