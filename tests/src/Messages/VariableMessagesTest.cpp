/*
 * Checks the variable messages in both directions without a device: JSON requests become message
 * objects, and reply objects become JSON text. Requests go through request(), which builds the
 * command object and hands it to createMessage; a null result means the request was refused, while
 * a text where an id belongs surfaces as an exception. Replies are filled by their setters and go
 * through written(), which marks them successful and returns the text for an exact comparison. The
 * tests share no state, so their order does not matter.
 */
#include "GetMultipleSensorVariableMessage.h"
#include "GetMultipleSensorVariableReplyMessage.h"
#include "GetSensorVariableMessage.h"
#include "GetSensorVariableReplyMessage.h"
#include "GetVariableMessage.h"
#include "GetVariableReplyMessage.h"
#include "OperationTable.h"
#include "SetMultipleSensorVariableMessage.h"
#include "SetVariableMessage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using namespace Corvane;
using nlohmann::json;

std::unique_ptr<InputMessage> request(const char *cmd, const char *params)
{
    json text = {{"cmd", cmd}};
    // A null params leaves the key out altogether, which differs from passing {}: var_get without
    // the key is accepted with id 0, with an empty object it is refused.
    if (params != nullptr) {
        text["params"] = json::parse(params);
    }
    return createMessage(text);
}

std::string written(OutputMessage &reply)
{
    // Set here for every reply, which is why the expected texts all end in "success":true. A
    // failed toJson is reported but does not stop the caller, which still compares the text.
    reply.setSuccess(true);
    std::string text;
    EXPECT_TRUE(reply.toJson(text));
    return text;
}

// Which requests are understood, and the ids and value they carry. An id that does not fit the byte the bus
// carries is refused, never wrapped onto another variable or node.
TEST(VariableMessages, RequestsAndTheirIds)
{
    // For a refused case the two numbers are not looked at; var_get and multiple_sensor_var_get
    // use only the first.
    struct Case {
        const char *cmd;
        const char *params;
        bool accepted;
        long long first;  // id, node_id or var_id
        long long second; // value or var_id
    };
    // Fractions are cut, so 3.9 gives 3, and true counts as 1. Reduced to their low byte, refused
    // ids would look valid: 300 would become 44, 258 node 2 and 312 variable 56. A value may use
    // all 32 bits: 4294967295 has the bit pattern of -1 and reads back as -1.
    const Case cases[] = {
        {"var_get", R"({"id":16})", true, 16, 0},
        {"var_get", R"({"id":3.9})", true, 3, 0},
        {"var_get", R"({"id":true})", true, 1, 0},
        {"var_get", R"({"id":300})", false, 0, 0},
        {"var_get", R"({"id":-1})", false, 0, 0},
        {"var_get", R"({})", false, 0, 0},
        {"var_get", nullptr, true, 0, 0},
        {"var_set", R"({"id":61,"value":-1})", true, 61, -1},
        {"var_set", R"({"id":61,"value":4294967295})", true, 61, -1},
        {"var_set", R"({"id":61})", false, 0, 0},
        {"var_set", R"({"value":1})", false, 0, 0},
        {"var_set", R"({"id":256,"value":1})", false, 0, 0},
        {"sensor_var_get", R"({"node_id":2,"var_id":56})", true, 2, 56},
        {"sensor_var_get", R"({"node_id":2,"var_id":3.9})", true, 2, 3},
        {"sensor_var_get", R"({"var_id":56})", false, 0, 0},
        {"sensor_var_get", R"({"node_id":2})", false, 0, 0},
        {"sensor_var_get", R"({"node_id":258,"var_id":56})", false, 0, 0},
        {"sensor_var_get", R"({"node_id":2,"var_id":312})", false, 0, 0},
        {"multiple_sensor_var_get", R"({"var_id":55})", true, 55, 0},
        {"multiple_sensor_var_get", R"({"var_id":-3})", false, 0, 0},
        {"multiple_sensor_var_get", R"({})", false, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.cmd) + " " + (c.params != nullptr ? c.params : "(no params)"));
        const auto message = request(c.cmd, c.params);
        // Fatal, so the first wrong case ends the test and the later ones do not run.
        ASSERT_EQ(message != nullptr, c.accepted);
        if (!c.accepted) {
            continue;
        }
        // The concrete class decides which getters are compared; a class not listed here fails in
        // the last branch instead of passing unchecked.
        if (auto *get = dynamic_cast<GetVariableMessage *>(message.get())) {
            EXPECT_EQ(get->getId(), c.first);
        } else if (auto *set = dynamic_cast<SetVariableMessage *>(message.get())) {
            EXPECT_EQ(set->getId(), c.first);
            EXPECT_EQ(set->getValue(), c.second);
        } else if (auto *sensor = dynamic_cast<GetSensorVariableMessage *>(message.get())) {
            EXPECT_EQ(sensor->getNodeId(), c.first);
            EXPECT_EQ(sensor->getVarId(), c.second);
        } else if (auto *all = dynamic_cast<GetMultipleSensorVariableMessage *>(message.get())) {
            EXPECT_EQ(all->getVarId(), c.first);
        } else {
            ADD_FAILURE() << "unexpected class";
        }
    }
}

TEST(VariableMessages, IdOfTheWrongTypeRaisesTheTypeError)
{
    // The params are valid JSON, so json::parse succeeds and the error comes from createMessage
    // reading the member. A number out of range gives null instead.
    EXPECT_THROW(request("var_get", R"({"id":"5"})"), json::type_error);
    EXPECT_THROW(request("sensor_var_get", R"({"node_id":1,"var_id":"3"})"), json::type_error);
    EXPECT_THROW(request("multiple_sensor_var_set", R"({"var_id":1,"values":[1]})"), json::type_error);
}

TEST(VariableMessages, MultipleValuesKeepTheirItemsAsGiven)
{
    EXPECT_EQ(request("multiple_sensor_var_set", R"({"var_id":5,"values":{}})"), nullptr);
    EXPECT_EQ(request("multiple_sensor_var_set", R"({"var_id":5})"), nullptr);
    EXPECT_EQ(request("multiple_sensor_var_set", R"({"values":[]})"), nullptr);

    const auto empty = request("multiple_sensor_var_set", R"({"var_id":5,"values":[]})");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(dynamic_cast<SetMultipleSensorVariableMessage &>(*empty).getValues().empty());

    const auto message =
        request("multiple_sensor_var_set", R"({"var_id":55,"values":[{"sensor_id":2,"value":9},{"value":7}]})");
    ASSERT_NE(message, nullptr);
    const auto &set = dynamic_cast<SetMultipleSensorVariableMessage &>(*message);
    EXPECT_EQ(set.getVarId(), 55);
    const std::vector<SensorVariableParam> values = set.getValues();
    ASSERT_EQ(values.size(), 2u);
    std::uint8_t id = 0;
    std::uint32_t value = 0;
    EXPECT_TRUE(values[0].getSensorId(id));
    EXPECT_TRUE(values[0].getValue(value));
    EXPECT_EQ(id, 2);
    EXPECT_EQ(value, 9u);
    // An item without its sensor id keeps its place in the list, and toJson writes only the member
    // it was given, with no id of 0 made up.
    EXPECT_FALSE(values[1].getSensorId(id)) << "kept without its sensor id";
    json item = json::object();
    values[1].toJson(item);
    EXPECT_EQ(item.dump(), R"({"value":7})");
}

TEST(VariableMessages, RepliesInKeyOrderAndUnsigned)
{
    GetVariableReplyMessage variable;
    variable.setId(16);
    variable.setValue(4294967295u);
    // nlohmann::json sorts object keys, so the order of the setter calls does not show in the
    // text.
    EXPECT_EQ(written(variable), R"({"params":{"id":16,"value":4294967295},"success":true})");

    GetSensorVariableReplyMessage sensor;
    sensor.setNodeId(2);
    sensor.setVarId(56);
    // 0x50101 is 5 * 65536 + 257 = 327937, the decimal number expected below.
    sensor.setValue(0x50101);
    EXPECT_EQ(written(sensor), R"({"params":{"node_id":2,"value":327937,"var_id":56},"success":true})");

    // setValues is not called here, and the list must still be written, as an empty one.
    GetMultipleSensorVariableReplyMessage none;
    none.setVarId(55);
    EXPECT_EQ(written(none), R"({"params":{"values":[],"var_id":55},"success":true})");

    std::vector<SensorVariableParam> items(2);
    items[0].setSensorId(1);
    items[0].setValue(1000);
    items[1].setSensorId(2);
    items[1].setValue(4294967295u);
    GetMultipleSensorVariableReplyMessage all;
    all.setVarId(55);
    all.setValues(items);
    EXPECT_EQ(written(all),
              R"({"params":{"values":[{"sensor_id":1,"value":1000},{"sensor_id":2,"value":4294967295}],"var_id":55},)"
              R"("success":true})");
}

} // namespace
