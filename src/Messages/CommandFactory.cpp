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

// Each command's "cmd" is the one its class declares.
template <typename T>
constexpr CommandEntry entry()
{
    return {T::kCommand, &make<T>};
}

constexpr CommandEntry kCommands[] = {
    entry<GetRevMessage>(),
    entry<GetSensorRevMessage>(),
    entry<GetConfigurationMessage>(),
    entry<GetStatisticsMessage>(),
    entry<SetConfigurationMessage>(),
    entry<SetSensorIdMessage>(),
    entry<ResetSensorsIdMessage>(),
    entry<SetSensorsIdAutomaticMessage>(),
    entry<AddSensorsAutomaticMessage>(),
    entry<PasswordCheckMessage>(),
    entry<PasswordSetMessage>(),
    entry<DownloadLogMessage>(),
    entry<VerifyLogMessage>(),
    entry<DownloadSensorsDebugInfoMessage>(),
    entry<GetConfigurationsLogMessage>(),
    entry<FormatLogMessage>(),
    entry<FactoryResetMessage>(),
    entry<SensorFactoryResetMessage>(),
    entry<GetStatusMessage>(),
    entry<FirmwareUpdateMessage>(),
    entry<BlinkSensorMessage>(),
    entry<SensorTestMessage>(),
    entry<ValidationMessage>(),
    entry<AlarmInfoMessage>(),
    entry<SetNetworkParamsMessage>(),
    entry<GetNetworkParamsMessage>(),
    entry<SetCipFieldbusParamsMessage>(),
    entry<GetCipFieldbusParamsMessage>(),
    entry<ResetCipFieldbusParamsMessage>(),
    entry<CipFieldbusResetOwnershipMessage>(),
    entry<SetModbusParamsMessage>(),
    entry<GetModbusParamsMessage>(),
    entry<SetFieldbusParamsMessage>(),
    entry<GetFieldbusParamsMessage>(),
    entry<SetNicknamesParamsMessage>(),
    entry<GetNicknamesParamsMessage>(),
    entry<MacAddressSetMessage>(),
    entry<MacAddressGetMessage>(),
    entry<SetSensorsModelMessage>(),
    entry<GetVariableMessage>(),
    entry<GetSensorVariableMessage>(),
    entry<SetVariableMessage>(),
    entry<OutputControlMessage>(),
    entry<SetMultipleSensorVariableMessage>(),
    entry<GetMultipleSensorVariableMessage>(),
    entry<GetUsersMessage>(),
    entry<CreateUserMessage>(),
    entry<DeleteUserMessage>(),
    entry<SetUserMessage>(),
    entry<ResetUserMessage>(),
    entry<GetCustomerCodeMessage>(),
    entry<SetCustomerCodeMessage>(),
    entry<SetConfigSessionMessage>(),
    entry<SensorsDiscoveryMessage>(),
    entry<DeviceDiscoveryMessage>(),
    entry<CommitMessage>(),
    entry<CloseMessage>(),
    entry<InitCliMessage>(),
    entry<SetR620ASensorConfigurationMessage>(),
};

} // namespace

std::span<const CommandEntry> commandTable()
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
        std::unique_ptr<InputMessage> message = entry.create();
        if (!message->parse(std::move(request))) {
            return nullptr;
        }
        return message;
    }
    return nullptr;
}

} // namespace Corvane
