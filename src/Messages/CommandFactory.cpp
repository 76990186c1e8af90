#include "CommandFactory.h"

#include "AlarmInfoMessage.h"
#include "CloseMessage.h"
#include "CommitMessage.h"
#include "DeviceDiscoveryMessage.h"
#include "DownloadLogMessage.h"
#include "DownloadSensorsDebugInfoMessage.h"
#include "FormatLogMessage.h"
#include "GetConfigurationMessage.h"
#include "GetConfigurationsLogMessage.h"
#include "GetCustomerCodeMessage.h"
#include "InitCliMessage.h"
#include "SetConfigSessionMessage.h"
#include "SetConfigurationMessage.h"
#include "SetCustomerCodeMessage.h"
#include "ValidationMessage.h"
#include "VerifyLogMessage.h"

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
    {"controller_rev_get", nullptr},
    {"sensor_rev_get", nullptr},
    {"controller_cfg_get", &make<GetConfigurationMessage>},
    {"statistics_get", nullptr},
    {"controller_cfg_set", &make<SetConfigurationMessage>},
    {"sensor_id_assign", nullptr},
    {"sensors_id_reset", nullptr},
    {"sensors_id_assign_automatic", nullptr},
    {"sensors_add_automatic", nullptr},
    {"password_check", nullptr},
    {"password_change", nullptr},
    {"log_download", &make<DownloadLogMessage>},
    {"log_verify", &make<VerifyLogMessage>},
    {"sensors_debug_info_download", &make<DownloadSensorsDebugInfoMessage>},
    {"configurations_log_get", &make<GetConfigurationsLogMessage>},
    {"log_format", &make<FormatLogMessage>},
    {"factory_reset", nullptr},
    {"sensor_factory_reset", nullptr},
    {"status_get", nullptr},
    {"firmware_update", nullptr},
    {"blink_sensor", nullptr},
    {"sensor_test", nullptr},
    {"system_validation", &make<ValidationMessage>},
    {"alarminfo", &make<AlarmInfoMessage>},
    {"network_params_set", nullptr},
    {"network_params_get", nullptr},
    {"cip_fieldbus_params_set", nullptr},
    {"cip_fieldbus_params_get", nullptr},
    {"cip_fieldbus_params_reset", nullptr},
    {"cip_fieldbus_reset_ownership", nullptr},
    {"modbus_params_set", nullptr},
    {"modbus_params_get", nullptr},
    {"fieldbus_params_set", nullptr},
    {"fieldbus_params_get", nullptr},
    {"nicknames_params_set", nullptr},
    {"nicknames_params_get", nullptr},
    {"mac_address_set", nullptr},
    {"mac_address_get", nullptr},
    {"sensors_model_set", nullptr},
    {"var_get", nullptr},
    {"sensor_var_get", nullptr},
    {"var_set", nullptr},
    {"output_control", nullptr},
    {"multiple_sensor_var_set", nullptr},
    {"multiple_sensor_var_get", nullptr},
    {"users_get", nullptr},
    {"user_create", nullptr},
    {"user_delete", nullptr},
    {"user_set", nullptr},
    {"user_reset", nullptr},
    {"customer_code_get", &make<GetCustomerCodeMessage>},
    {"customer_code_set", &make<SetCustomerCodeMessage>},
    {"config_session_set", &make<SetConfigSessionMessage>},
    {"sensors_discovery", nullptr},
    {"device_discovery", &make<DeviceDiscoveryMessage>},
    {"commit", &make<CommitMessage>},
    {"close", &make<CloseMessage>},
    {"init_cli", &make<InitCliMessage>},
    {"r620a_cfg_set", nullptr},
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
