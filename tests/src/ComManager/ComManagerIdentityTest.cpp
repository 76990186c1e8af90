/*
 * Checks how the manager reads and writes identity data: revision words, serial numbers, the
 * customer code and the sensor lists. The controller's revision decides which command supplies a
 * value and how it is corrected, so a test that needs a certain revision sets it before
 * connecting. Most checks look at both the decoded result and the recorded requests, which are
 * cleared after login so that only the operation under test is counted. Refusals are queued one
 * per attempt: three of them exhaust a read that is tried three times, fewer let a later attempt
 * succeed.
 */
#include "ComManagerFixture.h"

#include "ConfigurationParams.h"
#include "ParserAndFormatters.h"
#include "SensorInfo.h"
#include "ZANCommandCodes.h"
#include "ZANUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;

// Counts requests as sent, so a refused attempt and its repeat count as two. The cast gives a
// signed result to compare with plain integer literals.
int count(const std::vector<u8> &ids, u8 id)
{
    return static_cast<int>(std::count(ids.begin(), ids.end(), id));
}

// Revision and link are paired by hand rather than combined, so a suite can leave out a pairing it
// does not need.
struct RevisionRow {
    u32 revision;
    Link link;
};

// GoogleTest wants unique names of letters, digits and underscores; this gives for example
// "Revision27Cp2130".
std::string revisionName(const ::testing::TestParamInfo<RevisionRow> &info)
{
    return "Revision" + std::to_string(info.param.revision) + linkText(info.param.link);
}

class IdentityByRevisionTest : public ::testing::TestWithParam<RevisionRow>, public ComManagerFixture {
protected:
    // The revision has to be in place before the login, because connecting already reads the
    // firmware version and model type from a source that depends on it. The requests of the login
    // are then dropped, or the exact counts in the tests would include them.
    void SetUp() override
    {
        setRevision(GetParam().revision);
        ASSERT_TRUE(connectAndLogin(GetParam().link));
        forget();
    }
    u32 revision() const { return GetParam().revision; }
    bool http() const { return GetParam().link == Link::Http; }
};

TEST_P(IdentityByRevisionTest, SystemInformationFromTheRevisionWords)
{
    ConfigurationParams bag;
    ASSERT_TRUE(manager.getSystemInfo(&bag));
    u32 paramVers = 0;
    ASSERT_TRUE(bag.getUInt32("param_vers", paramVers));
    EXPECT_EQ(paramVers, revision());
    // Starts as the opposite of the expected value, so the check fails if the call leaves it
    // untouched.
    bool boot = true;
    ASSERT_TRUE(bag.getBool("boot_state", boot));
    EXPECT_FALSE(boot);
    // A version word holds the major number in its top byte, the minor in the next and the patch
    // in the low 16 bits: 0x2010005 gives "2.1.5", and 0x2000010 gives "2.0.16" below.
    EXPECT_EQ(bag.getString("boot_vers"), "2.1.5");
    EXPECT_EQ(bag.getString("firmware_vers"), "2.0.16");
    EXPECT_EQ(bag.getString("hardware_vers"), "2.3");
    EXPECT_EQ(bag.getString("model"), formatControllerModel(1, 0x2000010));
    EXPECT_EQ(bag.getString("secure_eth_vers"), "1.2.3");
    EXPECT_EQ(bag.getString("fieldbus_stack_variant"), "PNS1");
    EXPECT_EQ(bag.getString("fieldbus_stack_vers"), "3.5.0");
    EXPECT_EQ(bag.getString("fieldbus_fw_vers"), "1.0.2");
    EXPECT_EQ(bag.getString("firmware_date"), "24.5.21");
    EXPECT_EQ(bag.getString("controller_producer"), "WW000");

    // From revision 30 the customer code came with the revision; before, it is read as serial number 10.
    const std::vector<u8> ids = controller.requestIds();
    // The count is the same on both links although the bridge carries at most five words a
    // request.
    EXPECT_EQ(count(ids, ZAN_CMD_GET_FW_HW_REV_C), 2);
    EXPECT_EQ(count(ids, ZAN_CMD_GET_SERIAL_NUMBER_C), revision() >= 30 ? 0 : 1);
}

TEST_P(IdentityByRevisionTest, SensorRevisionRecords)
{
    std::vector<SensorInfo> sensors;
    ASSERT_TRUE(manager.getSensorsInfoRev(sensors, 3));
    ASSERT_EQ(sensors.size(), 3u);

    const SensorInfo &first = sensors[0];
    EXPECT_EQ(first.getId(), 1);
    EXPECT_EQ(first.getSerialNumber(), formatSerialNumber(controller.state().sensors[0].serialNumber));
    // 8 in the bits from 18 up and 1 at bit 12, together 0x201000. The serial format change
    // further down rewrites the upper field and keeps the lower 18 bits.
    EXPECT_EQ(first.getHwid(), (8u << 18) | (1u << 12));
    EXPECT_EQ(first.getExtcap(), 0x81u);
    EXPECT_EQ(first.getFirmwareVersText(), formatSensorFirmwareVersion(2, 0x1020003));

    // The short-form sensor reports hardware 1, which is version 2.1; capability bit 2 only from revision 27.
    const SensorInfo &second = sensors[1];
    EXPECT_EQ(second.getSerialNumber(), "AB123");
    EXPECT_EQ(second.getExtcap(), revision() >= 27 ? 0x4u : 0u);
    EXPECT_TRUE(second.isConnected());

    // No sensor 3: nothing reported, no serial number.
    EXPECT_EQ(sensors[2].getSerialNumber(), "n.a.");
    EXPECT_FALSE(sensors[2].isConnected());

    // One request over HTTP; two sensors a request through the bridge, without the mirroring bit.
    const std::vector<ZANPacket> requests = controller.requests();
    // Payload bytes 0 and 1 are the first and last sensor, both included: 1 to 3 in one request
    // over HTTP, 1 to 2 and then 3 to 3 through the bridge.
    ASSERT_EQ(requests.size(), http() ? 1u : 2u);
    EXPECT_EQ(requests[0].payload[0], 1);
    EXPECT_EQ(requests[0].payload[1], http() ? 3 : 2);
    // The token flag depends on the revision alone and the variable-length flag on the link alone,
    // so the expected flags are put together from both.
    const u8 token = revision() >= 30 ? ZAN_PACKET_FLAG_TOKEN : 0;
    EXPECT_EQ(requests[0].flags, http() ? (ZAN_PACKET_FLAG_VARIABLE_LENGTH | token) : token);
    if (!http()) {
        EXPECT_EQ(requests[1].payload[0], 3);
        EXPECT_EQ(requests[1].payload[1], 3);
    }
}

TEST_P(IdentityByRevisionTest, ControllerSerialNumberAndCustomerCode)
{
    u32 serial = 0;
    std::string text;
    // The first argument selects whose number is read: 0 is the controller and 10 the customer
    // code, while 1 to 6 are sensors.
    ASSERT_TRUE(manager.getSerialNumber(0, &serial, &text, false));
    EXPECT_EQ(text, "ZC123");
    ASSERT_TRUE(manager.getSerialNumber(10, &serial, &text, false));
    EXPECT_EQ(text, "WW000");

    ASSERT_TRUE(manager.setSerialNumber(10, "JX001"));
    EXPECT_EQ(formatSerialNumber(controller.state().customerCode), "JX001");

    ASSERT_TRUE(manager.setSerialNumber(0, "12345"));
    const u32 written = controller.state().controllerSerial;
    // Bit 31 is set, the model byte starts at bit 23, the hardware index at bit 17, and the number
    // fills the low 17 bits. For "12345" that is 0x80000000 + 0x11000000 + 0x60000 + 0x3039 =
    // 0x91063039. Older revisions store the short form instead.
    if (revision() >= 30) {
        // Model byte of parameter 203, hardware index of hardware 2.3 (3) and the number.
        EXPECT_EQ(written, 0x80000000u | (0x22u << 23) | (3u << 17) | 12345u);
        ASSERT_TRUE(manager.setSerialNumber(0, "1234"));
        EXPECT_EQ(controller.state().controllerSerial & 0x1FFFFu, 0u) << "a four-character text has no number";
    } else {
        EXPECT_EQ(written, parseShortSerialNumber("12345"));
    }
}

// 27 and 30 lie on either side of the change at revision 30, where the customer code moves into
// the revision words and the token flag appears.
INSTANTIATE_TEST_SUITE_P(Revisions, IdentityByRevisionTest,
                         ::testing::Values(RevisionRow{27, Link::Http}, RevisionRow{27, Link::Cp2130},
                                           RevisionRow{30, Link::Http}, RevisionRow{30, Link::Cp2130},
                                           RevisionRow{33, Link::Http}, RevisionRow{33, Link::Cp2130}),
                         revisionName);

// Before revision 22 the controller gives its own revision words through node 0 of GET_FW_HW_REV_S; from 22 on
// only GET_FW_HW_REV_C does, and node 0 is refused without a request.
class OldRevisionTest : public IdentityByRevisionTest {};

// Inherits the set-up by revision and link, but not the tests of the base suite.
TEST_P(OldRevisionTest, ControllerRevisionsByNodeZeroUpToRevision21)
{
    const bool nodeZero = revision() < 22;
    // Connect took the firmware version and the model type from the same source.
    EXPECT_EQ(comSessionState.controllerFirmwareVersion, controller.state().revisionWords[1]);
    EXPECT_EQ(comSessionState.controllerModelType, controller.state().revisionWords[3]);

    ConfigurationParams bag;
    ASSERT_TRUE(manager.getSystemInfo(&bag));
    EXPECT_EQ(bag.getString("firmware_vers"), "2.0.16");
    EXPECT_EQ(bag.getString("model"), formatControllerModel(1, 0x2000010));
    EXPECT_EQ(bag.getString("fieldbus_stack_vers"), "3.5.0");
    const std::vector<u8> ids = controller.requestIds();
    // Through node 0 a request returns a single word, so twelve requests do the work of two range
    // reads.
    EXPECT_EQ(count(ids, ZAN_CMD_GET_FW_HW_REV_S), nodeZero ? 12 : 0);
    EXPECT_EQ(count(ids, ZAN_CMD_GET_FW_HW_REV_C), nodeZero ? 0 : 2);

    forget();
    u32 word = 0;
    // The call must succeed exactly when node 0 is valid. Otherwise it fails without a request,
    // which is why the requests were cleared just before.
    EXPECT_EQ(manager.getFwHwRevSensor(0, 2, &word, false), nodeZero);
    EXPECT_EQ(controller.requests().size(), nodeZero ? 1u : 0u);
}

// 21 and 22 are the two sides of the switch and run on both links.
INSTANTIATE_TEST_SUITE_P(Revisions, OldRevisionTest,
                         ::testing::Values(RevisionRow{20, Link::Http}, RevisionRow{21, Link::Http},
                                           RevisionRow{21, Link::Cp2130}, RevisionRow{22, Link::Http},
                                           RevisionRow{22, Link::Cp2130}),
                         revisionName);

using IdentityTest = ComManagerLinkTest;

TEST_P(IdentityTest, BootLoaderInformationNeedsNoExchange)
{
    // Boot mode is set before connecting, because that is when the manager learns of it. No login
    // follows, and getSystemInfo then answers from the stored state with boot_state as its sole
    // entry.
    controller.configure([](SimulatedController::State &s) { s.bootMode = true; });
    ASSERT_TRUE(connect());
    forget();
    ConfigurationParams bag;
    ASSERT_TRUE(manager.getSystemInfo(&bag));
    bool boot = false;
    ASSERT_TRUE(bag.getBool("boot_state", boot));
    EXPECT_TRUE(boot);
    EXPECT_EQ(bag.getMap().size(), 1u);
    EXPECT_TRUE(controller.requests().empty());
    EXPECT_TRUE(log.contains("Connected to a controller in boot state"));
}

TEST_P(IdentityTest, MissingWordsAndModulesGiveNotAvailable)
{
    controller.configure([](SimulatedController::State &s) {
        // A word of 0 means that the value does not exist. It is reported as "n.a." or its key is
        // left out, and the call still succeeds.
        s.revisionWords[4] = 0; // no secure-Ethernet version
        s.revisionWords[2] = 0x1020003;
    });
    ASSERT_TRUE(connectAndLogin());
    ConfigurationParams bag;
    ASSERT_TRUE(manager.getSystemInfo(&bag));
    EXPECT_EQ(bag.getString("secure_eth_vers"), "n.a.");
    EXPECT_FALSE(bag.has("firmware_date"));
    EXPECT_FALSE(bag.has("fieldbus_fw_vers"));

    // The changes add up: word 2 keeps its new value while word 4 is filled again. That alone
    // brings the key fieldbus_fw_vers back, now as "n.a." because the fieldbus words are 0.
    controller.configure([](SimulatedController::State &s) {
        s.revisionWords[4] = 0x1000000;
        s.revisionWords[5] = s.revisionWords[6] = s.revisionWords[7] = 0;
    });
    ConfigurationParams fieldbus;
    ASSERT_TRUE(manager.getSystemInfo(&fieldbus));
    EXPECT_EQ(fieldbus.getString("fieldbus_stack_variant"), "n.a.");
    EXPECT_EQ(fieldbus.getString("fieldbus_stack_vers"), "n.a.");
    EXPECT_EQ(fieldbus.getString("fieldbus_fw_vers"), "n.a.");

    controller.configure([](SimulatedController::State &s) { s.revisionWords[0] = 0; });
    ConfigurationParams noBoot;
    ASSERT_TRUE(manager.getSystemInfo(&noBoot));
    EXPECT_EQ(noBoot.getString("boot_vers"), "n.a.");
    // Word 1 still holds a version, yet without a boot version the firmware version is not
    // reported.
    EXPECT_FALSE(noBoot.has("firmware_vers"));

    // Words 0 to 4 are required.
    for (int i = 0; i < 3; ++i) {
        // Unlike a word of 0, a refused read fails the whole call once its three attempts are used
        // up.
        controller.deviate(ZAN_CMD_GET_FW_HW_REV_C, SimDeviation::nack(4));
    }
    ConfigurationParams failed;
    EXPECT_FALSE(manager.getSystemInfo(&failed));
}

TEST_P(IdentityTest, CustomerCodeFallsBackBeforeRevision30)
{
    // 29 is the last revision at which the customer code is read as a serial number of its own.
    setRevision(29);
    controller.configure([](SimulatedController::State &s) { s.customerCode = parseShortSerialNumber("JX001"); });
    ASSERT_TRUE(connectAndLogin());
    ConfigurationParams read;
    ASSERT_TRUE(manager.getSystemInfo(&read));
    EXPECT_EQ(read.getString("controller_producer"), "JX001");
    // The controller still holds JX001, so the WW000 below can only be the manager's own default.
    // Losing this read does not fail getSystemInfo.
    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_GET_SERIAL_NUMBER_C, SimDeviation::nack(4));
    }
    ConfigurationParams bag;
    ASSERT_TRUE(manager.getSystemInfo(&bag));
    EXPECT_EQ(bag.getString("controller_producer"), "WW000");
}

TEST_P(IdentityTest, ControllerRevisionRanges)
{
    ASSERT_TRUE(connectAndLogin());
    forget();
    u32 words[16] = {};
    // The arguments are the first and last word; a first word after the last is refused before
    // anything is sent.
    EXPECT_FALSE(manager.getControllerFwHwRev(5, 3, words));
    EXPECT_TRUE(log.contains("Data size too big!"));
    EXPECT_TRUE(controller.requests().empty());

    // The range is cut to what a request can carry: words 0 to 15 over HTTP, which just fill the
    // array of 16, and 0 to 4 through the bridge.
    ASSERT_TRUE(manager.getControllerFwHwRev(0, 20, words));
    const u8 last = link() == Link::Http ? 15 : 4;
    EXPECT_EQ(controller.requests().back().payload[1], last);
    EXPECT_EQ(words[0], 0x2010005u);
    EXPECT_EQ(words[3], 1u);
    EXPECT_EQ(words[last], controller.state().revisionWords[last]);
}

TEST_P(IdentityTest, SensorRevisionWordsAndTheirCorrections)
{
    setRevision(26);
    ASSERT_TRUE(connectAndLogin());
    u32 value = 0;
    // The second argument is the word's number: 2 is the hardware version, 4 the hardware id and 5
    // the capabilities. The raw hardware value 1 is replaced by 0x20001, with major 2 in the upper
    // half and minor 1 in the lower.
    ASSERT_TRUE(manager.getFwHwRevSensor(2, 2, &value, false));
    EXPECT_EQ(value, 0x20001u) << "hardware 1 is version 2.1";
    ASSERT_TRUE(manager.getFwHwRevSensor(2, 5, &value, false));
    EXPECT_EQ(value, 0u) << "capability bit 2 is not valid before revision 27";
    ASSERT_TRUE(manager.getFwHwRevSensor(1, 4, &value, false));
    EXPECT_EQ(value, (8u << 18) | (1u << 12));
    forget();
    EXPECT_FALSE(manager.getFwHwRevSensor(0, 1, &value, false)) << "the controller answers GET_FW_HW_REV_C";
    EXPECT_TRUE(controller.requests().empty());

    // One attempt unless asked to retry or reading the firmware version.
    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_GET_FW_HW_REV_S, SimDeviation::nack(4));
    }
    // Uses up one of the three refusals. The next call, with retries allowed, meets the other two
    // and is answered at its third attempt, so 1 + 3 = 4 requests are on record.
    EXPECT_FALSE(manager.getFwHwRevSensor(1, 4, &value, false));
    EXPECT_EQ(controller.requestIds().size(), 1u);
    EXPECT_TRUE(manager.getFwHwRevSensor(1, 4, &value, true));
    EXPECT_EQ(controller.requestIds().size(), 4u);
}

TEST_P(IdentityTest, SensorListBeforeRevision26)
{
    setRevision(25);
    ASSERT_TRUE(connectAndLogin());
    std::vector<SensorInfo> sensors;
    // Two sensors are asked for, but the list is filled up to six records, with the rest not
    // connected. Callers can index by sensor number less one.
    ASSERT_TRUE(manager.getSensorsList(sensors, 2));
    ASSERT_EQ(sensors.size(), 6u);
    EXPECT_EQ(sensors[1].getId(), 2);
    EXPECT_EQ(sensors[1].getSerialNumber(), "AB123");
    EXPECT_TRUE(sensors[0].isConnected());
    EXPECT_FALSE(sensors[3].isConnected());

    // After the first failure no further exchange; the list still has six records.
    forget();
    // One refusal is enough here: a second attempt would have been answered. The refused read is
    // the third and last request.
    controller.deviate(ZAN_CMD_GET_SERIAL_NUMBER_S, SimDeviation::nack(4));
    std::vector<SensorInfo> partial;
    EXPECT_FALSE(manager.getSensorsList(partial, 2));
    EXPECT_EQ(partial.size(), 6u);
    EXPECT_EQ(controller.requestIds().size(), 3u);
}

TEST_P(IdentityTest, SensorSerialNumbersByForm)
{
    ASSERT_TRUE(connectAndLogin());
    u32 serial = 0;
    std::string text;
    forget();
    EXPECT_FALSE(manager.getSerialNumber(7, &serial, &text, false));
    EXPECT_TRUE(controller.requests().empty());

    // Sensor 1 says it takes the long form (capability bit 0x80).
    ASSERT_TRUE(manager.setSerialNumber(1, "0440-00077"));
    // The expected value comes from the number after the dash, 77, and the sensor's own hardware
    // id; the digits before the dash play no part in it.
    EXPECT_EQ(controller.state().sensors[0].serialNumber, composeSerialNumber(77, (8u << 18) | (1u << 12), true));
    EXPECT_EQ(controller.requests().back().payload[1], 1) << "long form";
    EXPECT_TRUE(log.contains("Format 32 bit: 1"));
    // Sensor 2 takes two letters and three digits.
    ASSERT_TRUE(manager.setSerialNumber(2, "CD456"));
    EXPECT_EQ(controller.requests().back().payload[1], 0) << "short form";
    ASSERT_TRUE(manager.getSerialNumber(2, &serial, &text, false));
    EXPECT_EQ(text, "CD456");

    // Hardware id and capabilities decide between the long and the short form, so when they cannot
    // be read the serial number is not written.
    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_GET_FW_HW_REV_S, SimDeviation::nack(4));
    }
    EXPECT_FALSE(manager.setSerialNumber(2, "CD457"));
    EXPECT_TRUE(log.contains("Impossible to read hw id or ext cap"));
}

TEST_P(IdentityTest, InternalFirmwareOfAtMostSixSensors)
{
    ASSERT_TRUE(connectAndLogin());
    // The fill value shows which entries were written: connected sensors get their version,
    // missing ones 0, and entries past the sixth stay as they were although 40 were asked for.
    std::vector<u32> values(8, 0xFFFFFFFF);
    manager.getSensorsInternalFw(40, values.data());
    EXPECT_EQ(values[0], 0x50102u);
    EXPECT_EQ(values[1], 0x50101u);
    EXPECT_EQ(values[2], 0u) << "no sensor 3";
    EXPECT_EQ(values[5], 0u);
    EXPECT_EQ(values[6], 0xFFFFFFFFu) << "the table ends with the sixth sensor";
}

TEST_P(IdentityTest, SerialFormatChangeRewritesTheHardwareIdRestartsAndShortensTheSerial)
{
    ASSERT_TRUE(connectAndLogin());
    forget();
    const auto before = clock.clock().now();
    ASSERT_TRUE(manager.changeSensorSerialFormat(1, 9, 2));
    const SimulatedController::State s = controller.state();
    // The mask keeps the low 18 bits, 0x1000, and drops the old 8 above them. With 9 at bit 18 and
    // 2 at bit 26 the stored word is 0x240000 + 0x8000000 + 0x1000 = 0x8241000.
    const u32 hwid = ((8u << 18) | (1u << 12)) & 0x3FFFFu;
    EXPECT_EQ(s.sensors[0].variables.at(54), hwid | (9u << 18) | (2u << 26));
    EXPECT_EQ(s.sensorRestarts, 1u);
    // The first five characters come from the hardware part of the serial and are skipped; the
    // number itself must survive the change.
    EXPECT_EQ(formatSerialNumber(s.sensors[0].serialNumber).substr(5), "12345");
    // Two reads of 0 after the restart, a second between reads.
    EXPECT_GE(clock.clock().now() - before, 3000ms);
    EXPECT_TRUE(log.contains("reboot JUP sensor"));
    const std::vector<u8> ids = controller.requestIds();
    // The restart is brought about with the commands that open and close a sensor upload, one of
    // each.
    EXPECT_EQ(count(ids, ZAN_CMD_JUP_FWUPDATE_START), 1);
    EXPECT_EQ(count(ids, ZAN_CMD_JUP_FWUPDATE_CLOSE_SESSION), 1);
}

TEST_P(IdentityTest, SerialFormatChangeStopsWhenTheHardwareIdCannotBeRead)
{
    ASSERT_TRUE(connectAndLogin());
    const u32 serialBefore = controller.state().sensors[0].serialNumber;
    forget();
    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_GET_SENSOR_VALUE, SimDeviation::nack(4));
    }
    EXPECT_FALSE(manager.changeSensorSerialFormat(1, 9, 2));
    const std::vector<u8> ids = controller.requestIds();
    // Exactly the three read attempts and nothing after them: no write, no restart and no new
    // serial number.
    EXPECT_EQ(ids, std::vector<u8>(3, ZAN_CMD_GET_SENSOR_VALUE));
    EXPECT_EQ(controller.state().sensors[0].serialNumber, serialBefore);
    EXPECT_EQ(controller.state().sensorRestarts, 0u);

    // A write that fails stops as well.
    forget();
    // The hardware id is written before the restart and the serial number, so a failed write
    // leaves the old serial number in place.
    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_SET_SENSOR_VALUE, SimDeviation::nack(4));
    }
    EXPECT_FALSE(manager.changeSensorSerialFormat(1, 9, 2));
    EXPECT_EQ(count(controller.requestIds(), ZAN_CMD_JUP_FWUPDATE_START), 0);
    EXPECT_EQ(controller.state().sensors[0].serialNumber, serialBefore);
}

INSTANTIATE_TEST_SUITE_P(Links, IdentityTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

} // namespace
