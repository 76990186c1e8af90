// Configuration write, commit and the CIP settings.
#include "MockComManagerFixture.h"

#include "CapabilityFlags.h"
#include "CipFieldbusRecord.h"
#include "ComSessionState.h"
#include "ControllerStatus.h"
#include "DiscoveredSensorParam.h"
#include "ParserAndFormatters.h"
#include "SensorInfo.h"
#include "SensorStatus.h"
#include "SensorValidation.h"
#include "ZANPayload.h"
#include "ZanLog.h"

#include <Poco/Path.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

namespace {

using namespace Corvane::Testing::MockTest;

TEST_F(MockComManagerTest, CommitAndConfigurationWrite)
{
    auto mock = connected();
    std::string hash;
    ASSERT_TRUE(mock->commit("pc", 0, &hash));
    // 24 characters ending in "==" are the Base64 form of 16 bytes: 22 characters of data and two
    // of padding.
    EXPECT_EQ(hash.size(), 24u);
    EXPECT_EQ(hash.substr(22), "==");

    Corvane::ConfigurationParams received;
    // The mock device starts with two sensors, so this count agrees with the list it already
    // holds.
    json request = {{"model", "K430B"}, {"num_sensors", 2}};
    ASSERT_TRUE(received.parse(&request));
    Corvane::Testing::LogCapture log;
    const Corvane::ErrCodeRetVal_t result = mock->setJsonSystemConfiguration(&received, "fw.bin", &hash, false, false);
    EXPECT_TRUE(result.ok);
    EXPECT_TRUE(log.contains("RCS FW PATH: fw.bin"));
    EXPECT_EQ(stored()["model"], "K430B");
    EXPECT_EQ(stored()["config_hash"], "010200");
}

TEST_F(MockComManagerTest, ConfigurationWriteThatCannotMergeChangesNothing)
{
    auto mock = connected();
    const json memoryBefore = current(*mock);
    const std::string fileBefore = readFile(devicePath);
    // The request sends the opposite of the value held, so a merge that stopped halfway would show
    // as a flipped boot_state in the comparison below.
    const bool bootState = memoryBefore.value("boot_state", false);

    // "boot_state" merges before the number under "model" stops the merge.
    Corvane::ConfigurationParams received;
    json request = {{"boot_state", !bootState}, {"model", 5}};
    ASSERT_TRUE(received.parse(&request));
    std::string hash;
    Corvane::Testing::LogCapture log;
    const Corvane::ErrCodeRetVal_t failed = mock->setJsonSystemConfiguration(&received, "", &hash, false, false);
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.errorCode, "set-configuration-error");
    EXPECT_TRUE(logged(log, "Cannot merge the configuration"));
    EXPECT_EQ(current(*mock), memoryBefore);
    // The whole text is compared, so even a rewrite of the file with the same members in another
    // layout would fail.
    EXPECT_EQ(readFile(devicePath), fileBefore);

    // The same device takes a good configuration afterwards, in memory and in its file.
    request = {{"boot_state", !bootState}, {"model", "K430B"}};
    // The bag that carried the failed request is parsed into again, and the write goes to the same
    // connected mock, so anything left over from the failure would show here.
    ASSERT_TRUE(received.parse(&request));
    ASSERT_TRUE(mock->setJsonSystemConfiguration(&received, "", &hash, false, false).ok);
    const json memoryAfter = current(*mock);
    EXPECT_EQ(memoryAfter["boot_state"], !bootState);
    EXPECT_EQ(memoryAfter["model"], "K430B");
    EXPECT_EQ(stored()["model"], "K430B");
}

// The CIP settings are held by the connected mock only: the device file must be the same text
// after the set, while a get on the same object returns what was sent.
TEST_F(MockComManagerTest, CipSettingsStayInMemory)
{
    auto mock = connected();
    const std::string before = readFile(devicePath);
    Corvane::CipFieldbusRecord sent;
    sent.configurationControl = 0x12; // method 2, DNS on
    sent.endianness = 1;
    sent.ipAddress = 0xC0A8010Au;
    std::strcpy(sent.hostName, "cell-7");
    ASSERT_TRUE(mock->setCipFieldbusParams(sent));
    EXPECT_EQ(readFile(devicePath), before);

    // A second record, so that the values compared come from the mock and not from the one that
    // was sent.
    Corvane::CipFieldbusRecord read;
    ASSERT_TRUE(mock->getCipFieldbusParams(read));
    EXPECT_EQ(read.configurationControl, 0x12);
    EXPECT_EQ(read.endianness, 1);
    EXPECT_EQ(read.ipAddress, 0xC0A8010Au);
    EXPECT_STREQ(read.hostName, "cell-7");
}

} // namespace
