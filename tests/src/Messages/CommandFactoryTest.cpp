#include "AddSensorsAutomaticMessage.h"
#include "CipFieldbusResetOwnershipMessage.h"
#include "GetCipFieldbusParamsMessage.h"
#include "GetFieldbusParamsMessage.h"
#include "GetModbusParamsMessage.h"
#include "GetNetworkParamsMessage.h"
#include "GetNicknamesParamsMessage.h"
#include "MacAddressGetMessage.h"
#include "MacAddressSetMessage.h"
#include "ResetCipFieldbusParamsMessage.h"
#include "SetCipFieldbusParamsMessage.h"
#include "SetFieldbusParamsMessage.h"
#include "SetModbusParamsMessage.h"
#include "SetNetworkParamsMessage.h"
#include "SetNicknamesParamsMessage.h"
#include "AlarmInfoMessage.h"
#include "BlinkSensorMessage.h"
#include "ResetSensorsIdMessage.h"
#include "SensorsDiscoveryMessage.h"
#include "SetR620ASensorConfigurationMessage.h"
#include "SetSensorIdMessage.h"
#include "SetSensorsIdAutomaticMessage.h"
#include "SetSensorsModelMessage.h"
#include "CloseMessage.h"
#include "CommandFactory.h"
#include "DownloadLogMessage.h"
#include "DownloadSensorsDebugInfoMessage.h"
#include "FormatLogMessage.h"
#include "GetConfigurationsLogMessage.h"
#include "VerifyLogMessage.h"
#include "GetMultipleSensorVariableMessage.h"
#include "GetSensorVariableMessage.h"
#include "GetVariableMessage.h"
#include "SetMultipleSensorVariableMessage.h"
#include "SetVariableMessage.h"
#include "CommitMessage.h"
#include "CreateUserMessage.h"
#include "DeleteUserMessage.h"
#include "DeviceDiscoveryMessage.h"
#include "FactoryResetMessage.h"
#include "FirmwareUpdateMessage.h"
#include "GetConfigurationMessage.h"
#include "GetCustomerCodeMessage.h"
#include "GetRevMessage.h"
#include "GetSensorRevMessage.h"
#include "GetStatisticsMessage.h"
#include "GetStatusMessage.h"
#include "GetUsersMessage.h"
#include "InitCliMessage.h"
#include "OutputControlMessage.h"
#include "PasswordCheckMessage.h"
#include "PasswordSetMessage.h"
#include "ResetUserMessage.h"
#include "SensorFactoryResetMessage.h"
#include "SensorTestMessage.h"
#include "SetConfigSessionMessage.h"
#include "SetConfigurationMessage.h"
#include "SetCustomerCodeMessage.h"
#include "SetUserMessage.h"
#include "ValidationMessage.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <set>
#include <string>
#include <typeinfo>

namespace {

using namespace Corvane;
using nlohmann::json;

TEST(CommandFactory, ParseJsonTextStatuses)
{
    struct Case {
        const char *text;
        int status;
    };
    const Case cases[] = {
        {"", PARSE_JSON_SYNTAX_ERROR},
        {"   ", PARSE_JSON_SYNTAX_ERROR},
        {"{}", PARSE_JSON_OK},
        {" {\"cmd\":\"close\"} \n", PARSE_JSON_OK},
        {"{}{}", PARSE_JSON_SYNTAX_ERROR},
        {"{\"cmd\":", PARSE_JSON_SYNTAX_ERROR},
        {"{} x", PARSE_JSON_SYNTAX_ERROR},
        {"/* c */ {}", PARSE_JSON_SYNTAX_ERROR},
        {"[1,2]", PARSE_JSON_OK},
        {"\"\xFF\"", PARSE_JSON_SYNTAX_ERROR},
    };
    for (const Case &c : cases) {
        json out = "untouched";
        EXPECT_EQ(parseJsonText(c.text, out), c.status) << c.text;
        if (c.status != PARSE_JSON_OK) {
            EXPECT_EQ(out, "untouched") << c.text;
        }
    }
    json out = "untouched";
    EXPECT_EQ(parseJsonText(nullptr, out), PARSE_JSON_NULL_TEXT);
    EXPECT_EQ(out, "untouched");
    ASSERT_EQ(parseJsonText("{\"a\":1}", out), PARSE_JSON_OK);
    EXPECT_EQ(out, json({{"a", 1}}));
}

TEST(CommandFactory, RequestsThatNameNoCommandGiveNone)
{
    const char *cases[] = {
        "{}",
        "[1,2]",
        "\"status_get\"",
        R"({"cmd":""})",
        R"({"cmd":"CLOSE"})",
        R"({"cmd":"close "})",
        R"({"cmd":"no_such_command"})",
    };
    for (const char *text : cases) {
        EXPECT_EQ(createMessage(json::parse(text)), nullptr) << text;
    }
}

TEST(CommandFactory, NonStringCmdRaisesTypeError)
{
    try {
        createMessage(json::parse(R"({"cmd":5})"));
        FAIL();
    } catch (const json::type_error &e) {
        EXPECT_EQ(e.id, 302);
        EXPECT_NE(std::string(e.what()).find("type must be string, but is number"), std::string::npos);
    }
}

TEST(CommandFactory, TableHoldsTheFiftyNineNamesOnce)
{
    std::set<std::string> names;
    for (const CommandEntry &entry : commandTable()) {
        names.insert(entry.name);
    }
    EXPECT_EQ(names.size(), kCommandCount);
    EXPECT_STREQ(commandTable().front().name, "controller_rev_get");
    EXPECT_STREQ(commandTable()[4].name, "controller_cfg_set");
    EXPECT_STREQ(commandTable().back().name, "r620a_cfg_set");
}

// Every command either yields its class from a minimal request or is listed here as not built yet.
const std::set<std::string> kPending = {
};

template <typename T>
bool isA(const InputMessage *message)
{
    return dynamic_cast<const T *>(message) != nullptr;
}

// The class itself, not one derived from it (the user requests share their reader by derivation).
template <typename T>
bool isExactly(const InputMessage *message)
{
    return message != nullptr && typeid(*message) == typeid(T);
}

const std::map<std::string, std::function<bool(const InputMessage *)>> kBuilt = {
    {"network_params_set", isA<SetNetworkParamsMessage>},
    {"network_params_get", isA<GetNetworkParamsMessage>},
    {"cip_fieldbus_params_set", isA<SetCipFieldbusParamsMessage>},
    {"cip_fieldbus_params_get", isA<GetCipFieldbusParamsMessage>},
    {"cip_fieldbus_params_reset", isA<ResetCipFieldbusParamsMessage>},
    {"cip_fieldbus_reset_ownership", isA<CipFieldbusResetOwnershipMessage>},
    {"modbus_params_set", isA<SetModbusParamsMessage>},
    {"modbus_params_get", isA<GetModbusParamsMessage>},
    {"fieldbus_params_set", isA<SetFieldbusParamsMessage>},
    {"fieldbus_params_get", isA<GetFieldbusParamsMessage>},
    {"nicknames_params_set", isA<SetNicknamesParamsMessage>},
    {"nicknames_params_get", isA<GetNicknamesParamsMessage>},
    {"mac_address_set", isA<MacAddressSetMessage>},
    {"mac_address_get", isA<MacAddressGetMessage>},
    {"controller_rev_get", isA<GetRevMessage>},
    {"sensor_rev_get", isA<GetSensorRevMessage>},
    {"password_check", isA<PasswordCheckMessage>},
    {"password_change", isA<PasswordSetMessage>},
    {"factory_reset", isA<FactoryResetMessage>},
    {"sensor_factory_reset", isA<SensorFactoryResetMessage>},
    {"status_get", isA<GetStatusMessage>},
    {"firmware_update", isA<FirmwareUpdateMessage>},
    {"blink_sensor", isA<BlinkSensorMessage>},
    {"sensor_test", isA<SensorTestMessage>},
    {"users_get", isA<GetUsersMessage>},
    {"user_create", isExactly<CreateUserMessage>},
    {"user_delete", isA<DeleteUserMessage>},
    {"user_set", isExactly<SetUserMessage>},
    {"user_reset", isExactly<ResetUserMessage>},
    {"controller_cfg_get", isA<GetConfigurationMessage>},
    {"controller_cfg_set", isA<SetConfigurationMessage>},
    {"system_validation", isA<ValidationMessage>},
    {"alarminfo", isA<AlarmInfoMessage>},
    {"customer_code_get", isA<GetCustomerCodeMessage>},
    {"customer_code_set", isA<SetCustomerCodeMessage>},
    {"config_session_set", isA<SetConfigSessionMessage>},
    {"device_discovery", isA<DeviceDiscoveryMessage>},
    {"commit", isA<CommitMessage>},
    {"close", isA<CloseMessage>},
    {"init_cli", isA<InitCliMessage>},
    {"statistics_get", isA<GetStatisticsMessage>},
    {"output_control", isA<OutputControlMessage>},
    {"sensor_id_assign", isA<SetSensorIdMessage>},
    {"sensors_id_reset", isA<ResetSensorsIdMessage>},
    {"sensors_id_assign_automatic", isA<SetSensorsIdAutomaticMessage>},
    {"sensors_add_automatic", isA<AddSensorsAutomaticMessage>},
    {"sensors_model_set", isA<SetSensorsModelMessage>},
    {"sensors_discovery", isA<SensorsDiscoveryMessage>},
    {"r620a_cfg_set", isA<SetR620ASensorConfigurationMessage>},
    {"log_download", isA<DownloadLogMessage>},
    {"log_verify", isA<VerifyLogMessage>},
    {"sensors_debug_info_download", isA<DownloadSensorsDebugInfoMessage>},
    {"configurations_log_get", isA<GetConfigurationsLogMessage>},
    {"log_format", isA<FormatLogMessage>},
    {"var_get", isA<GetVariableMessage>},
    {"var_set", isA<SetVariableMessage>},
    {"sensor_var_get", isA<GetSensorVariableMessage>},
    {"multiple_sensor_var_get", isA<GetMultipleSensorVariableMessage>},
    {"multiple_sensor_var_set", isA<SetMultipleSensorVariableMessage>},
};

TEST(CommandFactory, EveryNameIsBuiltOrPending)
{
    for (const CommandEntry &entry : commandTable()) {
        const std::string name = entry.name;
        const bool pending = kPending.count(name) != 0;
        const auto built = kBuilt.find(name);
        ASSERT_NE(pending, built != kBuilt.end()) << name << " must be either built or pending";
        // Without "params" a reader is never called, so this request suits every command.
        const auto message = createMessage(json{{"cmd", name}});
        if (pending) {
            EXPECT_EQ(entry.create, nullptr) << name;
            EXPECT_EQ(message, nullptr) << name;
        } else {
            ASSERT_NE(message, nullptr) << name;
            EXPECT_TRUE(built->second(message.get())) << name;
            EXPECT_EQ(message->getCmd(), name);
        }
    }
}

TEST(CommandFactory, ReaderRefusalGivesNone)
{
    EXPECT_EQ(createMessage(json::parse(R"({"cmd":"commit","params":{}})")), nullptr);
    EXPECT_NE(createMessage(json::parse(R"({"cmd":"commit","params":{"cfg_pc_name":""}})")), nullptr);
}

TEST(CommandFactory, CommonMembersReachTheMessage)
{
    const auto message = createMessage(
        json::parse(R"({"cmd":"close","user":"u","password":"p","com_progress":true,"enable_debug_mode":true})"));
    ASSERT_NE(message, nullptr);
    EXPECT_STREQ(message->getUser(), "u");
    EXPECT_STREQ(message->getPassword(), "p");
    EXPECT_TRUE(message->getComProgress());
    EXPECT_TRUE(message->getEnableDebugMode());
}

} // namespace
