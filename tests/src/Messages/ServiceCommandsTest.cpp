/*
 * Checks how service commands given as JSON text become typed messages. A table of requests goes
 * through make, which returns null for a refused request or a message that the row's check casts
 * to its concrete type and reads. A second table covers values of the wrong JSON type, which raise
 * a type_error instead of giving null. Together they fix the required keys, the defaults and the
 * number ranges of the commands.
 */
#include "BlinkSensorMessage.h"
#include "FactoryResetMessage.h"
#include "FirmwareUpdateMessage.h"
#include "MessageRequests.h"
#include "PasswordSetMessage.h"
#include "SensorFactoryResetMessage.h"
#include "SensorTestMessage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

namespace {

using namespace Corvane;
using Corvane::Testing::make;
using nlohmann::json;

// Casting to a reference throws std::bad_cast when make built another type of message, so a wrong
// mapping fails the test. The pointer must not be null, and the result is valid only as long as
// the message lives.
template <typename T>
const T &as(const std::unique_ptr<InputMessage> &message)
{
    return dynamic_cast<const T &>(*message);
}

// One request per row: refused, or accepted with the members that the check expects.
TEST(ServiceCommands, Readers)
{
    using Check = std::function<void(const std::unique_ptr<InputMessage> &)>;
    struct Case {
        const char *cmd;
        const char *params; // null: no "params"
        bool accepted;
        // Left empty for refused requests, where there is no message to look at.
        Check check;
    };
    const Case cases[] = {
        {"password_change", "{}", false, {}},
        {"password_change", R"({"new_password":""})", true,
         [](auto &m) {
             // The key must be present, but an empty password is accepted as a value.
             EXPECT_STREQ(as<PasswordSetMessage>(m).getNewPassword(), "");
             EXPECT_FALSE(as<PasswordSetMessage>(m).getEnterFirstStartWizard());
         }},
        {"password_change", R"({"new_password":"Pw-9","enter_first_start_wizard":true})", true,
         [](auto &m) {
             EXPECT_STREQ(as<PasswordSetMessage>(m).getNewPassword(), "Pw-9");
             EXPECT_TRUE(as<PasswordSetMessage>(m).getEnterFirstStartWizard());
         }},
        {"factory_reset", nullptr, true,
         [](auto &m) {
             // Without "params" the command means a full reset, yet an empty params object is
             // refused in the next row, so the two are not the same.
             EXPECT_TRUE(as<FactoryResetMessage>(m).getFull());
             EXPECT_FALSE(as<FactoryResetMessage>(m).getNoCheck());
             EXPECT_FALSE(as<FactoryResetMessage>(m).getSkipReturnCfg());
         }},
        {"factory_reset", "{}", false, {}},
        {"factory_reset", R"({"full":false,"no_check":true,"skip_return_cfg":true})", true,
         [](auto &m) {
             EXPECT_FALSE(as<FactoryResetMessage>(m).getFull());
             EXPECT_TRUE(as<FactoryResetMessage>(m).getNoCheck());
             EXPECT_TRUE(as<FactoryResetMessage>(m).getSkipReturnCfg());
         }},
        {"sensor_factory_reset", "{}", false, {}},
        {"sensor_factory_reset", R"({"sensor_id":3})", true,
         [](auto &m) {
             EXPECT_EQ(as<SensorFactoryResetMessage>(m).getSensorId(), 3);
             // A missing param_id reads as 255.
             EXPECT_EQ(as<SensorFactoryResetMessage>(m).getParamId(), 255);
             EXPECT_FALSE(as<SensorFactoryResetMessage>(m).getHardReset());
         }},
        {"sensor_factory_reset", R"({"sensor_id":2.9,"param_id":true,"hard_reset":true})", true,
         [](auto &m) {
             // Numbers are read loosely: 2.9 is cut to 2 and true counts as 1. The range is still
             // strict, as the rows that follow show.
             EXPECT_EQ(as<SensorFactoryResetMessage>(m).getSensorId(), 2);
             EXPECT_EQ(as<SensorFactoryResetMessage>(m).getParamId(), 1);
             EXPECT_TRUE(as<SensorFactoryResetMessage>(m).getHardReset());
         }},
        // An id that does not fit its byte would name another sensor or parameter (300 would be 44).
        {"sensor_factory_reset", R"({"sensor_id":300})", false, {}},
        {"sensor_factory_reset", R"({"sensor_id":-1})", false, {}},
        {"sensor_factory_reset", R"({"sensor_id":1,"param_id":256})", false, {}},
        {"firmware_update", R"({"file":"fw.cfw"})", false, {}},
        {"firmware_update", R"({"target":"controller"})", false, {}},
        {"firmware_update", R"({"file":"fw.cfw","target":"controller","sensorsMask":7,"force":true})", true,
         [](auto &m) {
             const auto &update = as<FirmwareUpdateMessage>(m);
             EXPECT_EQ(update.getFile(), "fw.cfw");
             EXPECT_TRUE(update.isTargetController());
             // Both the mask of 7 and the force flag were given but are dropped, because they do
             // not apply to the controller.
             EXPECT_EQ(update.getSensorsMask(), 0u);
             EXPECT_FALSE(update.getSecureForce());
         }},
        {"firmware_update", R"({"file":"f","target":"Controller","sensorsMask":7})", true,
         [](auto &m) {
             const auto &update = as<FirmwareUpdateMessage>(m);
             // Target names are compared with their case, so "Controller" is not the controller,
             // and the mask is kept.
             EXPECT_FALSE(update.isTargetController());
             EXPECT_EQ(update.getSensorsMask(), 7u);
         }},
        {"firmware_update", R"({"file":"f","target":"secure","sensorsMask":7,"force":true,"skip_return_cfg":true})",
         true,
         [](auto &m) {
             const auto &update = as<FirmwareUpdateMessage>(m);
             EXPECT_TRUE(update.isTargetSecure());
             // The force flag takes effect for the secure target, while the mask is dropped as it
             // was for the controller.
             EXPECT_TRUE(update.getSecureForce());
             EXPECT_EQ(update.getSensorsMask(), 0u);
             EXPECT_TRUE(update.getSkipReturnCfg());
         }},
        {"firmware_update", R"({"file":"f","target":"jup","sensorsMask":-1})", true,
         [](auto &m) {
             EXPECT_TRUE(as<FirmwareUpdateMessage>(m).isTargetJup());
             // The jup target drops the mask too; the sensors target in the next row keeps -1 as
             // all 32 bits set.
             EXPECT_EQ(as<FirmwareUpdateMessage>(m).getSensorsMask(), 0u);
         }},
        {"firmware_update", R"({"file":"f","target":"sensors","sensorsMask":-1})", true,
         [](auto &m) { EXPECT_EQ(as<FirmwareUpdateMessage>(m).getSensorsMask(), 0xFFFFFFFFu); }},
        {"sensor_test", R"({"sensor_id":2})", false, {}},
        {"sensor_test", R"({"timeout":2})", false, {}},
        {"sensor_test", R"({"sensor_id":2,"timeout":-5})", true,
         [](auto &m) {
             EXPECT_EQ(as<SensorTestMessage>(m).getSensorId(), 2);
             // A negative timeout is passed on unchanged. The sensor id is checked against its
             // range instead: 4294967297 in the next row is 2^32 + 1 and would turn into 1 if it
             // were cut to 32 bits.
             EXPECT_EQ(as<SensorTestMessage>(m).getTimeout(), -5);
         }},
        {"sensor_test", R"({"sensor_id":4294967297,"timeout":1})", false, {}},
        {"blink_sensor", nullptr, true, [](auto &m) { EXPECT_EQ(as<BlinkSensorMessage>(m).getSensorId(), -1); }},
        {"blink_sensor", "{}", false, {}},
        {"blink_sensor", R"({"sensor_id":4})", true,
         [](auto &m) { EXPECT_EQ(as<BlinkSensorMessage>(m).getSensorId(), 4); }},
    };
    for (const Case &c : cases) {
        // A null params is shown as "-", because a null pointer must not be appended to a string.
        SCOPED_TRACE(std::string(c.cmd) + " " + (c.params != nullptr ? c.params : "-"));
        const std::unique_ptr<InputMessage> message = make(c.cmd, c.params);
        // This has to be an ASSERT, since the check below dereferences the message. It also ends
        // the whole test, so later rows do not run after a mismatch.
        ASSERT_EQ(message != nullptr, c.accepted);
        // Calling an empty std::function would throw std::bad_function_call.
        if (c.check) {
            c.check(message);
        }
    }
}

TEST(ServiceCommands, TypeErrors)
{
    // Wrong types are not treated like missing keys: "[]" for blink_sensor throws, while "{}" is
    // refused with null. Booleans are stricter than numbers, as 1 is no boolean for "full"
    // although true passes as a number for param_id.
    const struct {
        const char *cmd;
        const char *params;
        const char *text;
    } cases[] = {
        {"factory_reset", R"({"full":1})", "type must be boolean, but is number"},
        {"password_change", R"({"new_password":5})", "type must be string, but is number"},
        {"password_change", R"({"new_password":"x","enter_first_start_wizard":"yes"})",
         "type must be boolean, but is string"},
        {"sensor_factory_reset", R"({"sensor_id":"1"})", "type must be number, but is string"},
        {"firmware_update", R"({"file":"f","target":"secure","force":null})", "type must be boolean, but is null"},
        {"blink_sensor", "[]", "type must be object, but is array"},
        {"sensor_test", R"({"sensor_id":1,"timeout":{}})", "type must be number, but is object"},
    };
    for (const auto &c : cases) {
        try {
            make(c.cmd, c.params);
            // Reached only when make did not throw. The failure is not fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << c.cmd << " " << c.params << " was not refused";
        } catch (const json::type_error &e) {
            // 302 is the json library's id for reading a value as the wrong type.
            EXPECT_EQ(e.id, 302) << c.cmd;
            // Only a part of the message is searched for, because the library puts its own prefix
            // with the exception name and id in front.
            EXPECT_NE(std::string(e.what()).find(c.text), std::string::npos) << c.cmd << " " << e.what();
        }
    }
}

} // namespace
