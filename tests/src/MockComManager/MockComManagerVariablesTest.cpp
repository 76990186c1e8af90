// Variables: reads and writes of controller variables, kept in the device file.
#include "MockComManagerFixture.h"

#include "ParserAndFormatters.h"
#include "ZANPayloadStatus.h"

namespace {

using namespace Corvane::Testing::MockTest;

// Writes and reads controller variables by first and last id, with one 32-bit value for each id
// between them, and checks where a write ends up. The sensor count, id 16, changes only the
// configuration in memory, while network, modbus and fieldbus address variables reach the device
// file at once. Ports and addresses that are refused leave the file unchanged.
TEST_F(MockComManagerTest, SetVariable)
{
    auto mock = connected();
    const std::string before = readFile(devicePath);

    const std::uint32_t three[] = {3};
    ASSERT_TRUE(mock->setVariable(16, 16, three));
    json out = current(*mock);
    EXPECT_EQ(out["num_sensors"], 3);
    for (const json &config : out["dynamic_configs"]) {
        // Going from two sensors to three must give every dynamic configuration a third part,
        // complete with its four fields.
        ASSERT_EQ(config["sensor_configs"].size(), 3u);
        EXPECT_EQ(config["sensor_configs"][2]["sensor_id"], 3);
        EXPECT_EQ(config["sensor_configs"][2]["fields"].size(), 4u);
    }
    EXPECT_EQ(out["nicknames"]["sensors"].size(), 6u);
    EXPECT_EQ(readFile(devicePath), before);

    // Six sensor nicknames, one for each sensor the device can have, whatever the count written.
    for (std::uint32_t count = 1; count <= 6; ++count) {
        const std::uint32_t value[] = {count};
        ASSERT_TRUE(mock->setVariable(16, 16, value));
        EXPECT_EQ(current(*mock)["nicknames"]["sensors"].size(), 6u) << count;
    }
    // The loop ended with six sensors; going back to three gives the refused write of 7 a known
    // count to leave in place.
    ASSERT_TRUE(mock->setVariable(16, 16, three));

    const std::uint32_t seven[] = {7};
    EXPECT_FALSE(mock->setVariable(16, 16, seven));
    EXPECT_EQ(current(*mock)["num_sensors"], 3);

    std::uint32_t ip = 0;
    std::uint32_t mask = 0;
    std::uint32_t gateway = 0;
    Corvane::parseIpAddress("192.168.1.10", &ip);
    Corvane::parseIpAddress("255.255.0.0", &mask);
    Corvane::parseIpAddress("192.168.1.1", &gateway);
    // The values follow the ids: 208 is the address, 209 the netmask, 210 the gateway and 211 the
    // port.
    const std::uint32_t net[] = {ip, mask, gateway, 8080};
    ASSERT_TRUE(mock->setVariable(208, 211, net));
    const json file = stored();
    EXPECT_EQ(file["net"]["ip_address"], "192.168.1.10");
    EXPECT_EQ(file["net"]["netmask"], "255.255.0.0");
    EXPECT_EQ(file["net"]["gateway"], "192.168.1.1");
    EXPECT_EQ(file["net"]["port"], 8080);
    // Controller keys wait for the next plain save.
    EXPECT_EQ(file["num_sensors"], 2);

    const std::uint32_t modbus[] = {0};
    ASSERT_TRUE(mock->setVariable(44, 44, modbus));
    EXPECT_EQ(stored()["modbus"]["enable"], false);

    const std::uint32_t address[] = {7};
    ASSERT_TRUE(mock->setVariable(230, 230, address));
    // Id 230 reaches the last of the sixteen addresses, at index 15.
    EXPECT_EQ(stored()["fieldbus"]["f_addresses"][15]["value"], 7);

    // A range whose last id lies below its first is refused.
    EXPECT_FALSE(mock->setVariable(17, 16, address));
}

TEST_F(MockComManagerTest, SetVariableFieldbusAddressBeyondTheList)
{
    editDeviceFile([](json &contents) { contents["fieldbus"]["f_addresses"] = json::array(); });
    auto mock = connected();
    const std::string before = readFile(devicePath);
    const std::uint32_t values[] = {7};
    // With an empty list there is no entry to change, and the write fails instead of adding one.
    EXPECT_FALSE(mock->setVariable(215, 215, values));
    EXPECT_EQ(readFile(devicePath), before);
}

// A port beyond 16 bits (-5 arrives as 4294967291) is refused with the file left as it was, also when it comes
// with other variables of the same write.
TEST_F(MockComManagerTest, SetVariablePortBeyondSixteenBits)
{
    auto mock = connected();
    const std::string before = readFile(devicePath);
    const std::uint32_t modbusPort[] = {4294967291u};
    EXPECT_FALSE(mock->setVariable(48, 48, modbusPort));
    // Only the port, 70000, is out of range, yet the three good values before it must not reach
    // the file either.
    const std::uint32_t net[] = {0x0A010203u, 0xFFFF0000u, 0x0A010001u, 70000};
    EXPECT_FALSE(mock->setVariable(208, 211, net));
    EXPECT_EQ(readFile(devicePath), before);

    // 65535 is the largest 16-bit value and must still be accepted.
    const std::uint32_t highest[] = {65535};
    ASSERT_TRUE(mock->setVariable(48, 48, highest));
    EXPECT_EQ(stored()["modbus"]["port"], 65535);
}

TEST_F(MockComManagerTest, GetVariable)
{
    auto mock = connected();
    struct Case {
        std::uint8_t id;
        std::uint32_t value;
    };
    const Case cases[] = {
        {16, 2}, {200, Corvane::parseShortSerialNumber("XM000")}, {202, 2}, {236, 0}, {99, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.id));
        // A start value other than 0 proves that the zeros expected for 236 and 99 were really
        // written.
        std::uint32_t value = 0xDEADBEEF;
        EXPECT_TRUE(mock->getVariable(c.id, c.id, &value));
        EXPECT_EQ(value, c.value);
    }
    editDeviceFile([](json &contents) { contents["num_sensors"] = 40; });
    auto many = connected();
    std::uint32_t capped = 0;
    EXPECT_TRUE(many->getVariable(16, 16, &capped));
    // The stored 40 is cut down to the most sensors a payload can hold.
    EXPECT_EQ(capped, ZAN_PAYLOAD_SENSORS);

    std::uint32_t range[3] = {1, 1, 1};
    // The first mock still has its count of 2 in memory, whatever the file says now. The
    // neighbours 15 and 17 read as 0 and do not fail the range.
    EXPECT_TRUE(mock->getVariable(15, 17, range));
    EXPECT_EQ(range[0], 0u);
    EXPECT_EQ(range[1], 2u);
    EXPECT_EQ(range[2], 0u);
}

} // namespace
