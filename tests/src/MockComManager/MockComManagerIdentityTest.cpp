// Serial numbers, the sensors' records and internal firmware versions.
#include "MockComManagerFixture.h"

#include "ComSessionState.h"
#include "SensorInfo.h"

#include <string>
#include <vector>

namespace {

using namespace Corvane::Testing::MockTest;

// Checks how identity texts in the device file come back through the manager as text, as numbers
// and in the session record filled on connect. One test edits the file before connecting, so the
// mock loads the short texts; the other reads the default device with its two sensors.
TEST_F(MockComManagerTest, ShortSerialTextsGiveZero)
{
    editDeviceFile([](json &contents) {
        contents["controller_id"] = "XM1";
        contents["controller_producer"] = "";
    });
    auto mock = connected();
    EXPECT_EQ(Corvane::comSessionState.controllerSerialNumber, 0u);
    EXPECT_EQ(Corvane::comSessionState.controllerCustomerCode, 0u);
    // Starts nonzero, so the expected zero must have been written by the call.
    std::uint32_t value = 7;
    EXPECT_TRUE(mock->getVariable(200, 200, &value));
    EXPECT_EQ(value, 0u);
    std::uint32_t serial = 7;
    std::string text;
    EXPECT_TRUE(mock->getSerialNumber(0, &serial, &text, false));
    EXPECT_EQ(text, "XM1");
    EXPECT_EQ(serial, 0u);
}

TEST_F(MockComManagerTest, SerialNumbersSensorRecordsAndInternalFirmware)
{
    auto mock = connected();

    std::string text = "untouched";
    std::uint32_t serial = 1;
    EXPECT_TRUE(mock->getSerialNumber(3, &serial, &text, true));
    // Node 3 has no sensor here: the call still succeeds but leaves the caller's text alone.
    EXPECT_EQ(text, "untouched");
    EXPECT_TRUE(mock->getSerialNumber(0, &serial, &text, true));
    EXPECT_EQ(text, "XM000");
    EXPECT_TRUE(mock->getSerialNumber(10, &serial, &text, true));
    EXPECT_EQ(text, "WW000");

    std::vector<Corvane::SensorInfo> infos;
    EXPECT_TRUE(mock->getSensorsList(infos, 2));
    // Six entries come back although two were asked for; the places without a sensor read "n.a.".
    ASSERT_EQ(infos.size(), 6u);
    EXPECT_EQ(infos[0].getSerialNumber(), "XM001");
    EXPECT_TRUE(infos[1].isConnected());
    EXPECT_EQ(infos[2].getSerialNumber(), "n.a.");
    EXPECT_FALSE(infos[5].isConnected());

    // A JUP sensor whose file does not name its internal firmware runs 5.0.26; a node without a sensor does not
    // answer.
    std::uint32_t internal[3] = {1, 1, 1};
    mock->getSensorsInternalFw(3, internal);
    // One byte per part below the major number: 5 << 16 | 0 << 8 | 26 gives 0x5001A.
    EXPECT_EQ(internal[0], 0x5001Au);
    EXPECT_EQ(internal[1], 0x5001Au);
    EXPECT_EQ(internal[2], 0u);
}

} // namespace
