// Node ids and discovery.
#include "MockComManagerFixture.h"

#include "DiscoveredSensorParam.h"
#include "ParserAndFormatters.h"

#include <vector>

namespace {

using namespace Corvane::Testing::MockTest;

TEST_F(MockComManagerTest, NodeIdsAndDiscovery)
{
    auto mock = connected();
    std::uint8_t count = 0;
    std::uint32_t last = 0;
    EXPECT_TRUE(mock->setNodeIdsAutomatic(6, &count, &last));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(last, 2u);

    // Two configured sensors, four expected: the other two are found unassigned and get ids 3 and 4.
    editDeviceFile([](json &contents) { contents["num_sensors"] = 4; });
    auto four = connected();
    std::vector<Corvane::DiscoveredSensorParam> found;
    ASSERT_TRUE(four->getSensorsDiscovery(found));
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[2].getSerialNumber(), "XM003");
    std::uint8_t id = 9;
    EXPECT_TRUE(found[2].getId(id));
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(four->setNodeIdsAutomatic(6, &count, &last));
    EXPECT_EQ(count, 2);
    EXPECT_EQ(last, 4u);
    EXPECT_EQ(stored()["sensors"].size(), 4u);
    EXPECT_EQ(stored()["sensors"][3]["id"], 4);

    // An id or serial in use is refused, and so is an id the controller does not have.
    EXPECT_FALSE(four->setNodeId(0, Corvane::parseShortSerialNumber("XM098"), false));
    EXPECT_FALSE(four->setNodeId(7, Corvane::parseShortSerialNumber("XM098"), false));
    EXPECT_FALSE(four->setNodeId(1, Corvane::parseShortSerialNumber("XM099"), false));
    EXPECT_FALSE(four->setNodeId(5, Corvane::parseShortSerialNumber("XM001"), false));

    ASSERT_TRUE(four->resetNodeId());
    const json sensor = stored()["sensors"][0];
    EXPECT_EQ(sensor["firmware_vers"], "n.a.");
    EXPECT_EQ(sensor["serial_number"], "");
    EXPECT_EQ(sensor["status"], "Configuration/Booting");
}

} // namespace
