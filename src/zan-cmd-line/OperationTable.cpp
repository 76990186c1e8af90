#include "OperationTable.h"

#include "ConfigurationOperations.h"
#include "DiscoveryOperations.h"
#include "FirmwareOperations.h"
#include "LogOperations.h"
#include "MaintenanceOperations.h"
#include "NetworkOperations.h"
#include "PackagedUpdateOperations.h"
#include "SensorBusOperations.h"
#include "SensorOperations.h"
#include "SessionOperations.h"
#include "StatusOperations.h"
#include "UserOperations.h"
#include "VariableOperations.h"

#include <algorithm>
#include <array>
#include <iterator>

namespace Corvane {

namespace {

constexpr bool kDevice = true;
constexpr bool kNoDevice = false;
constexpr bool kUnsupportedToo = true;
constexpr bool kSupportedOnly = false;

// One row per code, grouped by the family file that holds the handlers.
constexpr OperationRow kOperations[] = {
    // Configuration (ConfigurationOperations).
    {Op::ConfigurationGet, "controller_cfg_get", nullptr, kDevice, kSupportedOnly,
     &fillFrom<GetConfigurationMessage, fillConfigurationGet>, &readConfiguration},
    {Op::ConfigurationSet, "controller_cfg_set", nullptr, kDevice, kSupportedOnly,
     &fillFrom<SetConfigurationMessage, fillConfigurationSet>, &writeConfiguration},
    {Op::Commit, "commit", nullptr, kDevice, kSupportedOnly, &fillFrom<CommitMessage, fillCommit>,
     &commitConfiguration},
    {Op::FactoryReset, "factory_reset", nullptr, kDevice, kUnsupportedToo,
     &fillFrom<FactoryResetMessage, fillFactoryReset>, &factoryReset},
    {Op::FactoryResetNoCheck, "factory_reset", nullptr, kDevice, kUnsupportedToo,
     &fillFrom<FactoryResetMessage, fillFactoryReset>, &factoryResetWithoutCheck},
    {Op::SetDefaultsDynamic, nullptr, "-sdc", kDevice, kSupportedOnly, nullptr, &resetDynamicDefaults},
    {Op::SensorFactoryReset, "sensor_factory_reset", nullptr, kDevice, kSupportedOnly,
     &fillFrom<SensorFactoryResetMessage, fillSensorFactoryReset>, &sensorFactoryReset},
    // Variables (VariableOperations).
    {Op::VarSet, "var_set", nullptr, kDevice, kSupportedOnly, &fillFrom<SetVariableMessage, fillVarSet>,
     &writeVariable},
    {Op::VarGet, "var_get", nullptr, kDevice, kSupportedOnly, &fillFrom<GetVariableMessage, fillVarGet>,
     &readVariable},
    {Op::SensorVarGet, "sensor_var_get", nullptr, kDevice, kSupportedOnly,
     &fillFrom<GetSensorVariableMessage, fillSensorVarGet>, &readSensorVariable},
    {Op::MultipleSensorVarSet, "multiple_sensor_var_set", nullptr, kDevice, kSupportedOnly,
     &fillFrom<SetMultipleSensorVariableMessage, fillMultipleSensorVarSet>, &writeVariableOfEverySensor},
    {Op::MultipleSensorVarGet, "multiple_sensor_var_get", nullptr, kDevice, kSupportedOnly,
     &fillFrom<GetMultipleSensorVariableMessage, fillMultipleSensorVarGet>, &readVariableOfEverySensor},
    // Sensor node ids, discovery, model, revisions, serial numbers and field sets (SensorOperations).
    {Op::SensorIdAssign, "sensor_id_assign", nullptr, kDevice, kSupportedOnly,
     &fillFrom<SetSensorIdMessage, fillSensorIdAssign>, &assignSensorId},
    {Op::SensorsIdReset, "sensors_id_reset", nullptr, kDevice, kSupportedOnly,
     &fillFrom<ResetSensorsIdMessage, fillSensorsIdReset>, &resetSensorIds},
    {Op::SensorsModelSet, "sensors_model_set", nullptr, kDevice, kSupportedOnly,
     &fillFrom<SetSensorsModelMessage, fillSensorsModelSet>, &setSensorsModel},
    {Op::SensorsDiscovery, "sensors_discovery", nullptr, kDevice, kSupportedOnly,
     &fillFrom<SensorsDiscoveryMessage, fillSensorsDiscovery>, &discoverSensors},
    {Op::SensorsIdAssignAutomatic, "sensors_id_assign_automatic", nullptr, kDevice, kSupportedOnly,
     &fillFrom<SetSensorsIdAutomaticMessage, fillSensorsIdAssignAutomatic>, &assignSensorIdsAutomatic},
    {Op::SensorRevGet, "sensor_rev_get", nullptr, kDevice, kSupportedOnly,
     &fillFrom<GetSensorRevMessage, fillSensorRev>, &readSensorRevisions},
    {Op::ConvertSensorSerials, nullptr, "-convert-sens-sn", kDevice, kSupportedOnly, nullptr, &convertSensorSerials},
    {Op::R620AConfigurationSet, "r620a_cfg_set", nullptr, kDevice, kSupportedOnly,
     &fillFrom<SetR620ASensorConfigurationMessage, fillR620AConfigurationSet>, &setR620AFieldSet},
    {Op::SensorsAddAutomatic, "sensors_add_automatic", nullptr, kDevice, kSupportedOnly,
     &fillFrom<AddSensorsAutomaticMessage, fillSensorsAddAutomatic>, &addSensorsAutomatic},
    // Status, sensor test, alarms, validation, controller revisions and statistics (StatusOperations).
    {Op::StatusGet, "status_get", nullptr, kDevice, kSupportedOnly, &fillFrom<GetStatusMessage, fillStatusGet>,
     &readStatus},
    {Op::BlinkSensor, "blink_sensor", nullptr, kDevice, kSupportedOnly,
     &fillFrom<BlinkSensorMessage, fillBlinkSensor>, &blinkSensor},
    {Op::SensorTest, "sensor_test", nullptr, kDevice, kSupportedOnly, &fillFrom<SensorTestMessage, fillSensorTest>,
     &sensorTest},
    {Op::SystemValidation, "system_validation", nullptr, kDevice, kSupportedOnly,
     &fillFrom<ValidationMessage, fillValidation>, &validationStream},
    {Op::AlarmInfo, "alarminfo", nullptr, kDevice, kSupportedOnly, &fillFrom<AlarmInfoMessage, fillAlarmInfo>,
     &alarmInfo},
    {Op::ControllerRevGet, "controller_rev_get", nullptr, kDevice, kSupportedOnly,
     &fillFrom<GetRevMessage, fillControllerRev>, &readControllerRevisions},
    {Op::StatisticsGet, "statistics_get", nullptr, kDevice, kSupportedOnly,
     &fillFrom<GetStatisticsMessage, fillStatistics>, &statistics},
    // Logs (LogOperations).
    {Op::LogDownload, "log_download", nullptr, kDevice, kSupportedOnly,
     &fillFrom<DownloadLogMessage, fillLogDownload>, &downloadLog},
    {Op::LogVerify, "log_verify", nullptr, kNoDevice, kSupportedOnly, &fillFrom<VerifyLogMessage, fillLogVerify>,
     &verifyLog},
    {Op::ConfigurationsLogGet, "configurations_log_get", nullptr, kDevice, kSupportedOnly,
     &fillFrom<GetConfigurationsLogMessage, fillConfigurationsLogGet>, &readConfigurationsLog},
    {Op::LogFormat, "log_format", nullptr, kDevice, kSupportedOnly, &fillFrom<FormatLogMessage, fillLogFormat>,
     &formatLog},
    {Op::SensorsDebugInfoDownload, "sensors_debug_info_download", nullptr, kDevice, kSupportedOnly,
     &fillFrom<DownloadSensorsDebugInfoMessage, fillSensorsDebugInfoDownload>, &downloadSensorsDebugInfo},
    // Passwords, customer code and users (UserOperations).
    {Op::CustomerCodeSet, "customer_code_set", nullptr, kDevice, kSupportedOnly,
     &fillFrom<SetCustomerCodeMessage, fillCustomerCodeSet>, &setCustomerCode},
    {Op::CustomerCodeGet, "customer_code_get", nullptr, kDevice, kSupportedOnly,
     &fillFrom<GetCustomerCodeMessage, fillCustomerCodeGet>, &getCustomerCode},
    {Op::PasswordChange, "password_change", nullptr, kDevice, kSupportedOnly,
     &fillFrom<PasswordSetMessage, fillPasswordChange>, &changePassword},
    {Op::PasswordCheck, "password_check", nullptr, kDevice, kSupportedOnly,
     &fillFrom<PasswordCheckMessage, fillPasswordCheck>, &checkPassword},
    {Op::UsersGet, "users_get", "-ulist", kDevice, kSupportedOnly, &fillFrom<GetUsersMessage, fillUsersGet>,
     &listUsers},
    {Op::UserSet, "user_set", "-uaccess", kDevice, kSupportedOnly, &fillFrom<SetUserMessage, fillUserSet>,
     &setUserAccessLevel},
    {Op::UserCreate, "user_create", "-umake", kDevice, kSupportedOnly, &fillFrom<CreateUserMessage, fillUserCreate>,
     &createUser},
    {Op::UserReset, "user_reset", "-ureset", kDevice, kSupportedOnly, &fillFrom<ResetUserMessage, fillUserReset>,
     &resetUserPassword},
    {Op::ServiceUserCreate, nullptr, "-umake-service", kDevice, kSupportedOnly, nullptr, &createServiceUser},
    {Op::UserDelete, "user_delete", "-udel", kDevice, kSupportedOnly, &fillFrom<DeleteUserMessage, fillUserDelete>,
     &deleteUser},
    // Network, Modbus, fieldbus, MAC, CIP and nicknames (NetworkOperations).
    {Op::NetworkParamsSet, "network_params_set", nullptr, kDevice, kSupportedOnly,
     &fillFrom<SetNetworkParamsMessage, fillNetworkParamsSet>, &setNetworkParams},
    {Op::NetworkParamsGet, "network_params_get", nullptr, kDevice, kSupportedOnly,
     &fillFrom<GetNetworkParamsMessage, fillNetworkParamsGet>, &getNetworkParams},
    {Op::ModbusParamsSet, "modbus_params_set", nullptr, kDevice, kSupportedOnly,
     &fillFrom<SetModbusParamsMessage, fillModbusParamsSet>, &setModbusParams},
    {Op::ModbusParamsGet, "modbus_params_get", nullptr, kDevice, kSupportedOnly,
     &fillFrom<GetModbusParamsMessage, fillModbusParamsGet>, &getModbusParams},
    {Op::FieldbusParamsSet, "fieldbus_params_set", nullptr, kDevice, kSupportedOnly,
     &fillFrom<SetFieldbusParamsMessage, fillFieldbusParamsSet>, &setFieldbusParams},
    {Op::FieldbusParamsGet, "fieldbus_params_get", nullptr, kDevice, kSupportedOnly,
     &fillFrom<GetFieldbusParamsMessage, fillFieldbusParamsGet>, &getFieldbusParams},
    {Op::CipFieldbusParamsGet, "cip_fieldbus_params_get", nullptr, kDevice, kSupportedOnly,
     &fillFrom<GetCipFieldbusParamsMessage, fillCipFieldbusParamsGet>, &getCipFieldbusParams},
    {Op::CipFieldbusParamsSet, "cip_fieldbus_params_set", nullptr, kDevice, kSupportedOnly,
     &fillFrom<SetCipFieldbusParamsMessage, fillCipFieldbusParamsSet>, &setCipFieldbusParams},
    {Op::CipFieldbusParamsReset, "cip_fieldbus_params_reset", nullptr, kDevice, kSupportedOnly,
     &fillFrom<ResetCipFieldbusParamsMessage, fillCipFieldbusParamsReset>, &resetCipFieldbusParams},
    {Op::CipFieldbusResetOwnership, "cip_fieldbus_reset_ownership", nullptr, kDevice, kSupportedOnly,
     &fillFrom<CipFieldbusResetOwnershipMessage, fillCipFieldbusResetOwnership>, &resetCipOwnership},
    {Op::NicknamesParamsSet, "nicknames_params_set", nullptr, kDevice, kSupportedOnly,
     &fillFrom<SetNicknamesParamsMessage, fillNicknamesParamsSet>, &setNicknames},
    {Op::NicknamesParamsGet, "nicknames_params_get", nullptr, kDevice, kSupportedOnly,
     &fillFrom<GetNicknamesParamsMessage, fillNicknamesParamsGet>, &getNicknames},
    {Op::NetworkMacSet, "mac_address_set", nullptr, kDevice, kSupportedOnly,
     &fillFrom<MacAddressSetMessage, fillMacAddressSet>, &setMacAddress},
    {Op::NetworkMacGet, "mac_address_get", nullptr, kDevice, kSupportedOnly,
     &fillFrom<MacAddressGetMessage, fillMacAddressGet>, &getMacAddress},
    {Op::FieldbusMacSet, "mac_address_set", nullptr, kDevice, kSupportedOnly,
     &fillFrom<MacAddressSetMessage, fillMacAddressSet>, &setMacAddress},
    {Op::FieldbusMacGet, "mac_address_get", nullptr, kDevice, kSupportedOnly,
     &fillFrom<MacAddressGetMessage, fillMacAddressGet>, &getMacAddress},
    // Firmware updates and the sensor upgrade procedure (FirmwareOperations).
    {Op::FirmwareUpdate, "firmware_update", nullptr, kDevice, kUnsupportedToo,
     &fillFrom<FirmwareUpdateMessage, fillFirmwareUpdate>, &updateFirmware},
    {Op::FirmwareUpdateJup, "firmware_update", nullptr, kDevice, kSupportedOnly,
     &fillFrom<FirmwareUpdateMessage, fillFirmwareUpdate>, &updateFirmwareJup},
    {Op::FirmwareUpdateSecure, "firmware_update", nullptr, kDevice, kUnsupportedToo,
     &fillFrom<FirmwareUpdateMessage, fillFirmwareUpdate>, &runFirmwareUpdateSecure},
    {Op::UpgradeSensors, nullptr, "-upgradeSensorV50 -upgradeSensorV32MLR -upgradeSensorV32 -upgradeSensorV32bin",
     kDevice, kSupportedOnly, nullptr, &upgradeSensors},
    // Service procedures: model and parameter conversion (PackagedUpdateOperations), box test, gain
    // compensation and fieldbus identity (MaintenanceOperations).
    {Op::ConvertSensorModel, nullptr, "-toWL -toW", kDevice, kSupportedOnly, nullptr, &convertSensorModel},
    {Op::ConvertToFieldbus, nullptr, "-convertToF", kDevice, kSupportedOnly, nullptr, &convertToFieldbus},
    {Op::UpdateRcsParameters, nullptr, "-updateRCSWL", kDevice, kSupportedOnly, nullptr, &updateRcsParameters},
    {Op::BoxTest, nullptr, "-k4x0boxtest", kDevice, kSupportedOnly, nullptr, &boxTest},
    {Op::SaveGainBaseline, nullptr, "-save-gain-compensation-baseline", kDevice, kSupportedOnly, nullptr,
     &saveGainBaseline},
    {Op::AdjustGainCompensation, nullptr, "-adjust-gain-compensation", kDevice, kSupportedOnly, nullptr,
     &adjustGainCompensation},
    {Op::FixFieldbusIdentity, nullptr, "-fixbl", kDevice, kSupportedOnly, nullptr, &fixFieldbusIdentity},
    // Session, output, close, check and client initialisation (SessionOperations).
    {Op::SetSafeAdd, nullptr, "-set-safe-add", kDevice, kSupportedOnly, nullptr, &noOperation},
    {Op::ConfigSessionSet, "config_session_set", nullptr, kDevice, kSupportedOnly,
     &fillFrom<SetConfigSessionMessage, fillConfigSession>, &setConfigSession},
    {Op::OutputControl, "output_control", nullptr, kDevice, kSupportedOnly,
     &fillFrom<OutputControlMessage, fillOutputControl>, &outputControl},
    {Op::Close, "close", nullptr, kNoDevice, kSupportedOnly, &fillFrom<CloseMessage, fillClose>, &closeSession},
    {Op::JsonCheck, nullptr, "-json-check", kDevice, kSupportedOnly, nullptr, &checkConfiguration},
    {Op::InitCli, "init_cli", nullptr, kNoDevice, kSupportedOnly, &fillFrom<InitCliMessage, fillInitCli>,
     &initCli},
    // Device discovery (DiscoveryOperations).
    {Op::DeviceDiscovery, "device_discovery", nullptr, kNoDevice, kSupportedOnly,
     &fillFrom<DeviceDiscoveryMessage, fillDeviceDiscovery>, &discoverDevices},
};

// Recovery and update codes that a controller of an unsupported protocol revision accepts as well, although
// no request of this program produces them.
constexpr std::array<OperationCode, 6> kUnsupportedRecoveryCodes = {23, 24, 39, 84, 85, 89};

} // namespace

std::span<const OperationRow> operationTable()
{
    return kOperations;
}

const OperationRow *findOperation(OperationCode code)
{
    for (const OperationRow &row : kOperations) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

const OperationRow *findCommand(std::string_view command)
{
    for (const OperationRow &row : kOperations) {
        if (row.command != nullptr && command == row.command) {
            return &row;
        }
    }
    return nullptr;
}

bool runsOnUnsupportedController(OperationCode code)
{
    if (const OperationRow *row = findOperation(code)) {
        return row->runsOnUnsupportedController;
    }
    return std::find(kUnsupportedRecoveryCodes.begin(), kUnsupportedRecoveryCodes.end(), code) !=
           kUnsupportedRecoveryCodes.end();
}

void noOperation(OperationContext &) {}

} // namespace Corvane
