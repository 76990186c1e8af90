#include "CommandFactory.h"

#include "AddSensorsAutomaticMessage.h"
#include "AlarmInfoMessage.h"
#include "BlinkSensorMessage.h"
#include "CloseMessage.h"
#include "GetStatisticsMessage.h"
#include "OutputControlMessage.h"
#include "CommitMessage.h"
#include "CreateUserMessage.h"
#include "DeleteUserMessage.h"
#include "DeviceDiscoveryMessage.h"
#include "DownloadLogMessage.h"
#include "DownloadSensorsDebugInfoMessage.h"
#include "FactoryResetMessage.h"
#include "FirmwareUpdateMessage.h"
#include "FormatLogMessage.h"
#include "GetConfigurationMessage.h"
#include "GetConfigurationsLogMessage.h"
#include "GetCustomerCodeMessage.h"
#include "GetRevMessage.h"
#include "GetSensorRevMessage.h"
#include "GetStatusMessage.h"
#include "GetUsersMessage.h"
#include "InitCliMessage.h"
#include "PasswordCheckMessage.h"
#include "PasswordSetMessage.h"
#include "ResetSensorsIdMessage.h"
#include "ResetUserMessage.h"
#include "SensorFactoryResetMessage.h"
#include "SensorTestMessage.h"
#include "SensorsDiscoveryMessage.h"
#include "SetConfigSessionMessage.h"
#include "SetConfigurationMessage.h"
#include "SetCustomerCodeMessage.h"
#include "SetR620ASensorConfigurationMessage.h"
#include "SetSensorIdMessage.h"
#include "SetSensorsIdAutomaticMessage.h"
#include "SetSensorsModelMessage.h"
#include "SetUserMessage.h"
#include "ValidationMessage.h"
#include "GetMultipleSensorVariableMessage.h"
#include "GetSensorVariableMessage.h"
#include "GetVariableMessage.h"
#include "SetMultipleSensorVariableMessage.h"
#include "SetVariableMessage.h"
#include "VerifyLogMessage.h"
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

#include <cstring>
#include <exception>

namespace Corvane {

using nlohmann::json;

namespace {

template <typename T>
std::unique_ptr<InputMessage> make()
{
    return std::make_unique<T>();
}

// Commands whose class is not in this build have no creator and yield no object.
constexpr std::array<CommandEntry, kCommandCount> kCommands = {{
    {"controller_rev_get", &make<GetRevMessage>},
    {"sensor_rev_get", &make<GetSensorRevMessage>},
    {"controller_cfg_get", &make<GetConfigurationMessage>},
    {"statistics_get", &make<GetStatisticsMessage>},
    {"controller_cfg_set", &make<SetConfigurationMessage>},
    {"sensor_id_assign", &make<SetSensorIdMessage>},
    {"sensors_id_reset", &make<ResetSensorsIdMessage>},
    {"sensors_id_assign_automatic", &make<SetSensorsIdAutomaticMessage>},
    {"sensors_add_automatic", &make<AddSensorsAutomaticMessage>},
    {"password_check", &make<PasswordCheckMessage>},
    {"password_change", &make<PasswordSetMessage>},
    {"log_download", &make<DownloadLogMessage>},
    {"log_verify", &make<VerifyLogMessage>},
    {"sensors_debug_info_download", &make<DownloadSensorsDebugInfoMessage>},
    {"configurations_log_get", &make<GetConfigurationsLogMessage>},
    {"log_format", &make<FormatLogMessage>},
    {"factory_reset", &make<FactoryResetMessage>},
    {"sensor_factory_reset", &make<SensorFactoryResetMessage>},
    {"status_get", &make<GetStatusMessage>},
    {"firmware_update", &make<FirmwareUpdateMessage>},
    {"blink_sensor", &make<BlinkSensorMessage>},
    {"sensor_test", &make<SensorTestMessage>},
    {"system_validation", &make<ValidationMessage>},
    {"alarminfo", &make<AlarmInfoMessage>},
    {"network_params_set", &make<SetNetworkParamsMessage>},
    {"network_params_get", &make<GetNetworkParamsMessage>},
    {"cip_fieldbus_params_set", &make<SetCipFieldbusParamsMessage>},
    {"cip_fieldbus_params_get", &make<GetCipFieldbusParamsMessage>},
    {"cip_fieldbus_params_reset", &make<ResetCipFieldbusParamsMessage>},
    {"cip_fieldbus_reset_ownership", &make<CipFieldbusResetOwnershipMessage>},
    {"modbus_params_set", &make<SetModbusParamsMessage>},
    {"modbus_params_get", &make<GetModbusParamsMessage>},
    {"fieldbus_params_set", &make<SetFieldbusParamsMessage>},
    {"fieldbus_params_get", &make<GetFieldbusParamsMessage>},
    {"nicknames_params_set", &make<SetNicknamesParamsMessage>},
    {"nicknames_params_get", &make<GetNicknamesParamsMessage>},
    {"mac_address_set", &make<MacAddressSetMessage>},
    {"mac_address_get", &make<MacAddressGetMessage>},
    {"sensors_model_set", &make<SetSensorsModelMessage>},
    {"var_get", &make<GetVariableMessage>},
    {"sensor_var_get", &make<GetSensorVariableMessage>},
    {"var_set", &make<SetVariableMessage>},
    {"output_control", &make<OutputControlMessage>},
    {"multiple_sensor_var_set", &make<SetMultipleSensorVariableMessage>},
    {"multiple_sensor_var_get", &make<GetMultipleSensorVariableMessage>},
    {"users_get", &make<GetUsersMessage>},
    {"user_create", &make<CreateUserMessage>},
    {"user_delete", &make<DeleteUserMessage>},
    {"user_set", &make<SetUserMessage>},
    {"user_reset", &make<ResetUserMessage>},
    {"customer_code_get", &make<GetCustomerCodeMessage>},
    {"customer_code_set", &make<SetCustomerCodeMessage>},
    {"config_session_set", &make<SetConfigSessionMessage>},
    {"sensors_discovery", &make<SensorsDiscoveryMessage>},
    {"device_discovery", &make<DeviceDiscoveryMessage>},
    {"commit", &make<CommitMessage>},
    {"close", &make<CloseMessage>},
    {"init_cli", &make<InitCliMessage>},
    {"r620a_cfg_set", &make<SetR620ASensorConfigurationMessage>},
}};

} // namespace

const std::array<CommandEntry, kCommandCount> &commandTable()
{
    return kCommands;
}

int parseJsonText(const char *text, json &out)
{
    if (text == nullptr) {
        return PARSE_JSON_NULL_TEXT;
    }
    try {
        json value = json::parse(text, text + std::strlen(text), nullptr, true, false);
        out = std::move(value);
        return PARSE_JSON_OK;
    } catch (const json::parse_error &) {
        return PARSE_JSON_SYNTAX_ERROR;
    } catch (const std::exception &) {
        return PARSE_JSON_OTHER_ERROR;
    }
}

std::unique_ptr<InputMessage> createMessage(json request)
{
    if (!request.is_object() || !request.contains("cmd")) {
        return nullptr;
    }
    const std::string name = request.at("cmd").get<std::string>();
    for (const CommandEntry &entry : kCommands) {
        if (name != entry.name) {
            continue;
        }
        if (entry.create == nullptr) {
            return nullptr;
        }
        std::unique_ptr<InputMessage> message = entry.create();
        if (!message->parse(std::move(request))) {
            return nullptr;
        }
        return message;
    }
    return nullptr;
}

} // namespace Corvane
