// Every operation code that an option or a JSON command produces, by name. What each code does, and whether
// it needs a device, is the operation table's (OperationTable.h); runOperation answers any other code with its
// default, a failed bare reply.
#pragma once

#include <cstdint>

namespace Corvane {

using OperationCode = std::int32_t;

namespace Op {
// No row of the operation table carries 0, so findOperation returns null for it and the request
// ends in the default of runOperation.
inline constexpr OperationCode None = 0;
inline constexpr OperationCode SetSafeAdd = 1;
inline constexpr OperationCode VarSet = 3;
inline constexpr OperationCode VarGet = 4;
inline constexpr OperationCode Commit = 7;
inline constexpr OperationCode SensorIdAssign = 8;
inline constexpr OperationCode SensorsIdReset = 9;
inline constexpr OperationCode LogDownload = 10;
// One of four operations served without a connected device, with Close, DeviceDiscovery and
// InitCli; their rows say kNoDevice, so their handlers must not call OperationContext::manager().
inline constexpr OperationCode LogVerify = 12;
inline constexpr OperationCode ConfigurationsLogGet = 13;
inline constexpr OperationCode LogFormat = 14;
// Shares its "cmd" and its fill with FactoryResetNoCheck (51). findCommand stops at this row, the
// first of the two in the table, so a JSON request starts as 17 and becomes 51 only if the fill
// changes the operation.
inline constexpr OperationCode FactoryReset = 17;
inline constexpr OperationCode SetDefaultsDynamic = 18;
inline constexpr OperationCode CustomerCodeSet = 21;
inline constexpr OperationCode CustomerCodeGet = 22;
// The numbers 23 and 24 are skipped here, yet runsOnUnsupportedController accepts them, as it does
// 39, 84, 85 and 89. A new operation that takes one of these is judged by the flag of its row
// instead.
inline constexpr OperationCode ConfigurationGet = 25;
inline constexpr OperationCode ConfigurationSet = 26;
inline constexpr OperationCode PasswordChange = 27;
inline constexpr OperationCode PasswordCheck = 28;
inline constexpr OperationCode SensorVarGet = 30;
inline constexpr OperationCode MultipleSensorVarSet = 31;
inline constexpr OperationCode MultipleSensorVarGet = 32;
inline constexpr OperationCode StatusGet = 37;
inline constexpr OperationCode BlinkSensor = 40;
inline constexpr OperationCode SensorFactoryReset = 43;
inline constexpr OperationCode SensorTest = 44;
inline constexpr OperationCode SystemValidation = 45;
inline constexpr OperationCode SensorsDebugInfoDownload = 49;
inline constexpr OperationCode AlarmInfo = 50;
inline constexpr OperationCode FactoryResetNoCheck = 51;
inline constexpr OperationCode NetworkParamsSet = 53;
inline constexpr OperationCode NetworkParamsGet = 54;
inline constexpr OperationCode ModbusParamsSet = 55;
inline constexpr OperationCode ModbusParamsGet = 56;
inline constexpr OperationCode FieldbusParamsSet = 57;
inline constexpr OperationCode FieldbusParamsGet = 58;
inline constexpr OperationCode CipFieldbusParamsGet = 62;
inline constexpr OperationCode CipFieldbusParamsSet = 63;
inline constexpr OperationCode CipFieldbusParamsReset = 64;
inline constexpr OperationCode CipFieldbusResetOwnership = 65;
inline constexpr OperationCode NicknamesParamsSet = 66;
inline constexpr OperationCode NicknamesParamsGet = 67;
// One "cmd" yields 68 or 70, and another yields 69 or 71: the fill chooses by interface, 1 for the
// network interface and 2 for the fieldbus module. Both codes of a pair run the same handler.
inline constexpr OperationCode NetworkMacSet = 68;
inline constexpr OperationCode NetworkMacGet = 69;
inline constexpr OperationCode FieldbusMacSet = 70;
inline constexpr OperationCode FieldbusMacGet = 71;
inline constexpr OperationCode SensorsModelSet = 77;
inline constexpr OperationCode SensorsDiscovery = 78;
inline constexpr OperationCode SensorsIdAssignAutomatic = 79;
// The codes 81, 82 and 83 share one command class and one fill, and a JSON request starts from
// this one. Only 82 is refused on a controller with an unsupported protocol revision.
inline constexpr OperationCode FirmwareUpdate = 81;
inline constexpr OperationCode FirmwareUpdateJup = 82;
inline constexpr OperationCode FirmwareUpdateSecure = 83;
inline constexpr OperationCode ConfigSessionSet = 87;
inline constexpr OperationCode DeviceDiscovery = 88;
inline constexpr OperationCode OutputControl = 94;
inline constexpr OperationCode ControllerRevGet = 97;
inline constexpr OperationCode SensorRevGet = 98;
inline constexpr OperationCode Close = 101;
inline constexpr OperationCode StatisticsGet = 103;
inline constexpr OperationCode JsonCheck = 111;
inline constexpr OperationCode UsersGet = 112;
inline constexpr OperationCode UserSet = 113;
inline constexpr OperationCode UserCreate = 114;
inline constexpr OperationCode UserReset = 115;
inline constexpr OperationCode ServiceUserCreate = 116;
inline constexpr OperationCode UserDelete = 117;
inline constexpr OperationCode ConvertSensorSerials = 118;
// Four options lead to this one code, one for each sensor image variant they name, and no JSON
// command does.
inline constexpr OperationCode UpgradeSensors = 120;
// The request's number1 gives the direction: 0 converts to the "L" variants, 1 converts back, and
// another value changes no sensor although the package is still installed.
inline constexpr OperationCode ConvertSensorModel = 121;
inline constexpr OperationCode ConvertToFieldbus = 122;
inline constexpr OperationCode UpdateRcsParameters = 123;
inline constexpr OperationCode R620AConfigurationSet = 125;
inline constexpr OperationCode BoxTest = 126;
inline constexpr OperationCode SaveGainBaseline = 127;
inline constexpr OperationCode AdjustGainCompensation = 128;
inline constexpr OperationCode SensorsAddAutomatic = 132;
inline constexpr OperationCode InitCli = 133;
inline constexpr OperationCode FixFieldbusIdentity = 134;

} // namespace Op

} // namespace Corvane
