/*
 * Checks the parameter bags directly, without a message around them. A bag takes a JSON object
 * through parse or single values through setters, and gives them back through typed getters or
 * toJson. Types of members are judged when a value is read, not when the object is parsed, so a
 * successful parse does not promise that the getters succeed.
 */
#include "ModbusParams.h"
#include "NetworkParams.h"
#include "NicknamesParams.h"

#include <gtest/gtest.h>

using namespace Corvane;
using nlohmann::json;

TEST(NetworkParamsTest, WritesPresentKeysAndNonEmptyAddresses)
{
    NetworkParams network;
    const json request = {{"port", 80}, {"extra", 1}, {"ip_address", ""}, {"netmask", "255.255.255.0"}};
    ASSERT_TRUE(network.parse(&request));
    json out = json::object();
    EXPECT_TRUE(network.toJson(out));
    // The unknown "extra" key and the empty address are both dropped, which leaves two of the four
    // members.
    EXPECT_EQ(out, (json{{"port", 80}, {"netmask", "255.255.255.0"}}));
    EXPECT_EQ(network.getGateway(), "");
    // The false result is what marks "save" as absent, so a caller must test it before using the
    // variable.
    bool save = true;
    EXPECT_FALSE(network.getSave(save));

    network.setConfigMask(3);
    network.setIpAddress("10.0.0.2");
    out = json::object();
    network.toJson(out);
    EXPECT_EQ(out["config_mask"], 3);
    EXPECT_EQ(out["ip_address"], "10.0.0.2");
}

TEST(NetworkParamsTest, WrongTypesAndNonObjects)
{
    ModbusParams modbus;
    const json request = {{"enable", "yes"}, {"port", 502}};
    // The string under "enable" passes here; the error is raised by getEnable below, when a
    // boolean is asked for.
    ASSERT_TRUE(modbus.parse(&request));
    bool enable = false;
    try {
        modbus.getEnable(enable);
        FAIL() << "no type error";
    } catch (const json::type_error &e) {
        EXPECT_EQ(e.id, 302);
        EXPECT_NE(std::string(e.what()).find("type must be boolean, but is string"), std::string::npos);
    }

    const json array = json::array();
    EXPECT_THROW(modbus.parse(&array), json::type_error);
    // The refused array also clears the bag: the "enable" and "port" taken by the earlier parse
    // are gone, so old values cannot be mistaken for new ones.
    EXPECT_TRUE(modbus.getMap().empty());

    modbus.setEnable(true);
    modbus.setPort(1502);
    json out = json::object();
    EXPECT_TRUE(modbus.toJson(out));
    EXPECT_EQ(out, (json{{"enable", true}, {"port", 1502}}));
}

TEST(NicknamesParamsTest, BothKeysAreAlwaysWritten)
{
    struct Case {
        json stored;
        json expected;
    };
    // A "sensors" value that is no array, such as 5, reads as an empty list. Six empty names stay
    // six entries, so positions in the list are kept.
    const Case cases[] = {
        {json::object(), {{"controller", ""}, {"sensors", json::array()}}},
        {{{"sensors", 5}}, {{"controller", ""}, {"sensors", json::array()}}},
        {{{"controller", "press"}, {"sensors", json::array({"", "", "", "", "", ""})}},
         {{"controller", "press"}, {"sensors", json::array({"", "", "", "", "", ""})}}},
    };
    for (const auto &c : cases) {
        NicknamesParams nicknames;
        nicknames.parse(&c.stored);
        json out = json::object();
        EXPECT_TRUE(nicknames.toJson(out));
        EXPECT_EQ(out, c.expected) << c.stored.dump();
    }

    NicknamesParams nicknames;
    nicknames.setSensors({});
    EXPECT_EQ(nicknames.getMap().at("sensors"), json::array());
    nicknames.setSensors({"left", "right"});
    EXPECT_EQ(nicknames.getSensors(), (std::vector<std::string>{"left", "right"}));

    // Inside a real array the rule is stricter: an element that is not a string raises a type
    // error, where a non-array as a whole is passed over.
    const json bad = {{"sensors", json::array({"a", 1})}};
    nicknames.parse(&bad);
    json out = json::object();
    EXPECT_THROW(nicknames.toJson(out), json::type_error);
}
