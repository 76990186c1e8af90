/*
 * Binds each operation code to its "cmd", its options, its parameter copying and its handler in
 * one constant table, and answers lookups on it. A JSON request goes through createMessage, which
 * finds the row by "cmd" and makes the command object; the row's fill then copies parameters into
 * the record and may switch the operation to a sibling code. From there on the code is the key:
 * findOperation yields the row whose handler and flags apply. Small constexpr builders make the
 * rows, so that a row states only what differs. Row order matters where several rows share a
 * "cmd", because the first one wins.
 */
#include "OperationTable.h"

#include "CipOperations.h"
#include "ConfigurationOperations.h"
#include "DiscoveryOperations.h"
#include "FieldbusOperations.h"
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
#include <utility>

namespace Corvane {

namespace {

// These names stand for the bare true and false of the builders' two neighbouring bool parameters.
// Both have the same type, so swapping them in a row would compile and silently change two rules
// at once.
constexpr bool kDevice = true;
constexpr bool kNoDevice = false;
// Four rows use this: the two factory resets (17 and 51) and the firmware updates 81 and 83. It
// lets a controller that this program cannot otherwise talk to be reset or updated.
constexpr bool kUnsupportedToo = true;
constexpr bool kSupportedOnly = false;

// What a command does to the device, as its class says: every class of a row must say it.
template <class Message>
constexpr RequestMembers requestOf()
{
    // The requires expression turns a missing kRequest into this readable message instead of an
    // error deep inside a template. Without the check a forgotten declaration could be papered
    // over by the default kReads of OperationRow, and a write would then escape the checks on its
    // members.
    static_assert(
        requires { Message::kRequest; },
        "a command's class names kRequest: kReads, or writes(...) with the kinds of its members");
    // The value must be a compile-time constant, because the rows that receive it are elements of
    // a constexpr array.
    return Message::kRequest;
}

// The row of a JSON command whose fill copies its parameters into the record; the "cmd" is its class's.
template <class Message, int (*Fill)(Message &, CommandLineArgs &)>
constexpr OperationRow commandRow(OperationCode code, bool needsDevice, bool unsupportedToo, OperationHandler run,
                                  const char *options = nullptr)
{
    // The initializers are positional and must follow the member order of OperationRow: code,
    // command, create, options, needsDevice, runsOnUnsupportedController, fill, intakeLog, run.
    // The intake log is null here because this kind of row has a fill. The trailing members keep
    // their defaults, so readsMessage and holdsSignals start false.
    OperationRow row{code,        Message::kCommand, &makeMessage<Message>,    options,
                     needsDevice, unsupportedToo,    &fillFrom<Message, Fill>, nullptr,
                     run};
    // Assigned after the initialization because request is the last member; setting it in the
    // braces would mean spelling out the two flags before it as well.
    row.request = requestOf<Message>();
    return row;
}

// The row of a JSON command that copies nothing: taking it only logs its line.
template <class Message>
constexpr OperationRow commandRow(OperationCode code, bool needsDevice, bool unsupportedToo, const char *intakeLog,
                                  OperationHandler run, const char *options = nullptr)
{
    // This overload is chosen when the template arguments name the class alone, since the Fill of
    // the other one cannot be deduced. The fill stays null, so whatever parameters such a command
    // may carry do not reach the record through its row.
    OperationRow row{
        code, Message::kCommand, &makeMessage<Message>, options, needsDevice, unsupportedToo, nullptr, intakeLog, run};
    // Needed in this overload too: a command without a fill can still write to the device, as
    // "Reset cip fieldbus params message" and "Format log in progress" show, so its class has to
    // declare what it does.
    row.request = requestOf<Message>();
    return row;
}

// The row of a JSON command whose handler reads its parameters from the command object; taking it logs its line.
template <class Message>
constexpr OperationRow messageRow(OperationCode code, bool needsDevice, bool unsupportedToo, const char *intakeLog,
                                  OperationHandler run)
{
    // Builds on the log-only row, so the fill is null and the record gets no parameters. The
    // handler has to fetch them with OperationContext::message, which gives null when the request
    // came from options or holds another class, and it must be ready for that.
    OperationRow row = commandRow<Message>(code, needsDevice, unsupportedToo, intakeLog, run);
    // Marks that a null fill here does not mean a command without parameters. ConfigurationSet is
    // the one row built this way.
    row.readsMessage = true;
    return row;
}

// The row of a code that only options yield.
constexpr OperationRow optionRow(OperationCode code, const char *options, OperationHandler run)
{
    // Command and create are null together: findCommand skips the row, so no JSON request can
    // reach it. The device is required and unsupported controllers are excluded for each option
    // row, and request keeps its default kReads, as there is no message class to ask. An option
    // row with other needs cannot be made with this builder.
    return {code, nullptr, nullptr, options, kDevice, kSupportedOnly, nullptr, nullptr, run};
}

// The row of an operation that a termination signal must not cut short.
constexpr OperationRow holdingSignals(OperationRow row)
{
    // The row arrives by value, so the flag is set on a copy that is returned, and the wrapper
    // fits around the result of any builder. It is used for ConfigurationSet, Commit, the three
    // firmware updates and UpgradeSensors. A new operation that leaves the controller half changed
    // when interrupted belongs in this wrapper as well.
    row.holdsSignals = true;
    return row;
}

// One row per code, in groups: the comment above a group names the headers of its handlers, whose head comment
// says what the family holds. The command reference (docs/commands.md) has a table for each group that holds a
// "cmd", in this order.
constexpr OperationRow kOperations[] = {
    // ConfigurationOperations.h
    commandRow<GetConfigurationMessage>(Op::ConfigurationGet, kDevice, kSupportedOnly, "Configuration been asked",
                                        &readConfiguration),
    holdingSignals(messageRow<SetConfigurationMessage>(Op::ConfigurationSet, kDevice, kSupportedOnly,
                                                       "Configuration been set", &writeConfiguration)),
    holdingSignals(commandRow<CommitMessage, fillCommit>(Op::Commit, kDevice, kSupportedOnly, &commitConfiguration)),
    commandRow<FactoryResetMessage, fillFactoryReset>(Op::FactoryReset, kDevice, kUnsupportedToo, &factoryReset),
    commandRow<FactoryResetMessage, fillFactoryReset>(Op::FactoryResetNoCheck, kDevice, kUnsupportedToo,
                                                      &factoryResetWithoutCheck),
    optionRow(Op::SetDefaultsDynamic, "-sdc", &resetDynamicDefaults),
    commandRow<SensorFactoryResetMessage, fillSensorFactoryReset>(Op::SensorFactoryReset, kDevice, kSupportedOnly,
                                                                  &sensorFactoryReset),
    // VariableOperations.h
    commandRow<SetVariableMessage, fillVarSet>(Op::VarSet, kDevice, kSupportedOnly, &writeVariable),
    commandRow<GetVariableMessage, fillVarGet>(Op::VarGet, kDevice, kSupportedOnly, &readVariable),
    commandRow<GetSensorVariableMessage, fillSensorVarGet>(Op::SensorVarGet, kDevice, kSupportedOnly,
                                                           &readSensorVariable),
    commandRow<SetMultipleSensorVariableMessage, fillMultipleSensorVarSet>(Op::MultipleSensorVarSet, kDevice,
                                                                           kSupportedOnly, &writeVariableOfEverySensor),
    commandRow<GetMultipleSensorVariableMessage, fillMultipleSensorVarGet>(Op::MultipleSensorVarGet, kDevice,
                                                                           kSupportedOnly, &readVariableOfEverySensor),
    // SensorBusOperations.h
    commandRow<SetSensorIdMessage, fillSensorIdAssign>(Op::SensorIdAssign, kDevice, kSupportedOnly, &assignSensorId),
    commandRow<ResetSensorsIdMessage, fillSensorsIdReset>(Op::SensorsIdReset, kDevice, kSupportedOnly, &resetSensorIds),
    commandRow<SetSensorsModelMessage, fillSensorsModelSet>(Op::SensorsModelSet, kDevice, kSupportedOnly,
                                                            &setSensorsModel),
    commandRow<SensorsDiscoveryMessage, fillSensorsDiscovery>(Op::SensorsDiscovery, kDevice, kSupportedOnly,
                                                              &discoverSensors),
    commandRow<SetSensorsIdAutomaticMessage, fillSensorsIdAssignAutomatic>(Op::SensorsIdAssignAutomatic, kDevice,
                                                                           kSupportedOnly, &assignSensorIdsAutomatic),
    commandRow<SetR620ASensorConfigurationMessage, fillR620AConfigurationSet>(Op::R620AConfigurationSet, kDevice,
                                                                              kSupportedOnly, &setR620AFieldSet),
    commandRow<AddSensorsAutomaticMessage>(Op::SensorsAddAutomatic, kDevice, kSupportedOnly, "Adding sensors automatic",
                                           &addSensorsAutomatic),
    // SensorOperations.h
    commandRow<GetSensorRevMessage>(Op::SensorRevGet, kDevice, kSupportedOnly, "Sensor revision been asked",
                                    &readSensorRevisions),
    optionRow(Op::ConvertSensorSerials, "-convert-sens-sn", &convertSensorSerials),
    // StatusOperations.h
    commandRow<GetStatusMessage>(Op::StatusGet, kDevice, kSupportedOnly, "Get status message", &readStatus),
    commandRow<BlinkSensorMessage, fillBlinkSensor>(Op::BlinkSensor, kDevice, kSupportedOnly, &blinkSensor),
    commandRow<SensorTestMessage, fillSensorTest>(Op::SensorTest, kDevice, kSupportedOnly, &sensorTest),
    commandRow<ValidationMessage>(Op::SystemValidation, kDevice, kSupportedOnly, "Validation message",
                                  &validationStream),
    commandRow<AlarmInfoMessage>(Op::AlarmInfo, kDevice, kSupportedOnly, "Alarm info message", &alarmInfo),
    commandRow<GetRevMessage>(Op::ControllerRevGet, kDevice, kSupportedOnly, "Revision been asked",
                              &readControllerRevisions),
    commandRow<GetStatisticsMessage>(Op::StatisticsGet, kDevice, kSupportedOnly, "Statistics been asked", &statistics),
    // LogOperations.h
    commandRow<DownloadLogMessage, fillLogDownload>(Op::LogDownload, kDevice, kSupportedOnly, &downloadLog),
    commandRow<VerifyLogMessage, fillLogVerify>(Op::LogVerify, kNoDevice, kSupportedOnly, &verifyLog),
    commandRow<GetConfigurationsLogMessage>(Op::ConfigurationsLogGet, kDevice, kSupportedOnly,
                                            "Getting configurations log", &readConfigurationsLog),
    commandRow<FormatLogMessage>(Op::LogFormat, kDevice, kSupportedOnly, "Format log in progress", &formatLog),
    commandRow<DownloadSensorsDebugInfoMessage, fillSensorsDebugInfoDownload>(
        Op::SensorsDebugInfoDownload, kDevice, kSupportedOnly, &downloadSensorsDebugInfo),
    // UserOperations.h
    commandRow<SetCustomerCodeMessage, fillCustomerCodeSet>(Op::CustomerCodeSet, kDevice, kSupportedOnly,
                                                            &setCustomerCode),
    commandRow<GetCustomerCodeMessage, fillCustomerCodeGet>(Op::CustomerCodeGet, kDevice, kSupportedOnly,
                                                            &getCustomerCode),
    commandRow<PasswordSetMessage, fillPasswordChange>(Op::PasswordChange, kDevice, kSupportedOnly, &changePassword),
    commandRow<PasswordCheckMessage, fillPasswordCheck>(Op::PasswordCheck, kDevice, kSupportedOnly, &checkPassword),
    commandRow<GetUsersMessage>(Op::UsersGet, kDevice, kSupportedOnly, "Get users message", &listUsers, "-ulist"),
    commandRow<SetUserMessage, fillUserSet>(Op::UserSet, kDevice, kSupportedOnly, &setUserAccessLevel, "-uaccess"),
    commandRow<CreateUserMessage, fillUserCreate>(Op::UserCreate, kDevice, kSupportedOnly, &createUser, "-umake"),
    commandRow<ResetUserMessage, fillUserReset>(Op::UserReset, kDevice, kSupportedOnly, &resetUserPassword, "-ureset"),
    optionRow(Op::ServiceUserCreate, "-umake-service", &createServiceUser),
    commandRow<DeleteUserMessage, fillUserDelete>(Op::UserDelete, kDevice, kSupportedOnly, &deleteUser, "-udel"),
    // NetworkOperations.h, FieldbusOperations.h, CipOperations.h
    commandRow<SetNetworkParamsMessage, fillNetworkParamsSet>(Op::NetworkParamsSet, kDevice, kSupportedOnly,
                                                              &setNetworkParams),
    commandRow<GetNetworkParamsMessage>(Op::NetworkParamsGet, kDevice, kSupportedOnly, "Get network params message",
                                        &getNetworkParams),
    commandRow<SetModbusParamsMessage, fillModbusParamsSet>(Op::ModbusParamsSet, kDevice, kSupportedOnly,
                                                            &setModbusParams),
    commandRow<GetModbusParamsMessage>(Op::ModbusParamsGet, kDevice, kSupportedOnly, "Get modbus params message",
                                       &getModbusParams),
    commandRow<SetFieldbusParamsMessage, fillFieldbusParamsSet>(Op::FieldbusParamsSet, kDevice, kSupportedOnly,
                                                                &setFieldbusParams),
    commandRow<GetFieldbusParamsMessage>(Op::FieldbusParamsGet, kDevice, kSupportedOnly, "Get fieldbus params message",
                                         &getFieldbusParams),
    commandRow<GetCipFieldbusParamsMessage>(Op::CipFieldbusParamsGet, kDevice, kSupportedOnly,
                                            "Get cip fieldbus params message", &getCipFieldbusParams),
    commandRow<SetCipFieldbusParamsMessage, fillCipFieldbusParamsSet>(Op::CipFieldbusParamsSet, kDevice, kSupportedOnly,
                                                                      &setCipFieldbusParams),
    commandRow<ResetCipFieldbusParamsMessage>(Op::CipFieldbusParamsReset, kDevice, kSupportedOnly,
                                              "Reset cip fieldbus params message", &resetCipFieldbusParams),
    commandRow<CipFieldbusResetOwnershipMessage>(Op::CipFieldbusResetOwnership, kDevice, kSupportedOnly,
                                                 "CIP Fieldbus reset ownership asked", &resetCipOwnership),
    commandRow<SetNicknamesParamsMessage, fillNicknamesParamsSet>(Op::NicknamesParamsSet, kDevice, kSupportedOnly,
                                                                  &setNicknames),
    commandRow<GetNicknamesParamsMessage>(Op::NicknamesParamsGet, kDevice, kSupportedOnly,
                                          "Get nicknames params message", &getNicknames),
    commandRow<MacAddressSetMessage, fillMacAddressSet>(Op::NetworkMacSet, kDevice, kSupportedOnly, &setMacAddress),
    commandRow<MacAddressGetMessage, fillMacAddressGet>(Op::NetworkMacGet, kDevice, kSupportedOnly, &getMacAddress),
    commandRow<MacAddressSetMessage, fillMacAddressSet>(Op::FieldbusMacSet, kDevice, kSupportedOnly, &setMacAddress),
    commandRow<MacAddressGetMessage, fillMacAddressGet>(Op::FieldbusMacGet, kDevice, kSupportedOnly, &getMacAddress),
    // FirmwareOperations.h, PackagedUpdateOperations.h
    holdingSignals(commandRow<FirmwareUpdateMessage, fillFirmwareUpdate>(Op::FirmwareUpdate, kDevice, kUnsupportedToo,
                                                                         &updateFirmware)),
    holdingSignals(commandRow<FirmwareUpdateMessage, fillFirmwareUpdate>(Op::FirmwareUpdateJup, kDevice, kSupportedOnly,
                                                                         &updateFirmwareJup)),
    holdingSignals(commandRow<FirmwareUpdateMessage, fillFirmwareUpdate>(Op::FirmwareUpdateSecure, kDevice,
                                                                         kUnsupportedToo, &runFirmwareUpdateSecure)),
    holdingSignals(optionRow(Op::UpgradeSensors,
                             "-upgradeSensorV50 -upgradeSensorV32MLR -upgradeSensorV32 -upgradeSensorV32bin",
                             &upgradeSensors)),
    // PackagedUpdateOperations.h, MaintenanceOperations.h
    optionRow(Op::ConvertSensorModel, "-toWL -toW", &convertSensorModel),
    optionRow(Op::ConvertToFieldbus, "-convertToF", &convertToFieldbus),
    optionRow(Op::UpdateRcsParameters, "-updateRCSWL", &updateRcsParameters),
    optionRow(Op::BoxTest, "-k4x0boxtest", &boxTest),
    optionRow(Op::SaveGainBaseline, "-save-gain-compensation-baseline", &saveGainBaseline),
    optionRow(Op::AdjustGainCompensation, "-adjust-gain-compensation", &adjustGainCompensation),
    optionRow(Op::FixFieldbusIdentity, "-fixbl", &fixFieldbusIdentity),
    // SessionOperations.h
    optionRow(Op::SetSafeAdd, "-set-safe-add", &noOperation),
    commandRow<SetConfigSessionMessage, fillConfigSession>(Op::ConfigSessionSet, kDevice, kSupportedOnly,
                                                           &setConfigSession),
    commandRow<OutputControlMessage, fillOutputControl>(Op::OutputControl, kDevice, kSupportedOnly, &outputControl),
    commandRow<CloseMessage>(Op::Close, kNoDevice, kSupportedOnly, "Close cmd line been asked", &closeSession),
    optionRow(Op::JsonCheck, "-json-check", &checkConfiguration),
    commandRow<InitCliMessage, fillInitCli>(Op::InitCli, kNoDevice, kSupportedOnly, &initCli),
    // DiscoveryOperations.h
    commandRow<DeviceDiscoveryMessage, fillDeviceDiscovery>(Op::DeviceDiscovery, kNoDevice, kSupportedOnly,
                                                            &discoverDevices),
};

// Recovery and update codes that a controller of an unsupported protocol revision accepts as well, although
// no request of this program produces them.
constexpr std::array<OperationCode, 6> kUnsupportedRecoveryCodes = {23, 24, 39, 84, 85, 89};

} // namespace

// Lets callers walk all rows without knowing how many there are.
std::span<const OperationRow> operationTable()
{
    // The span takes its length from the array, so a new row needs no count to be updated. It
    // stays valid for the whole run because the table has static storage.
    return kOperations;
}

// The pointer leads into the constant table: the caller neither frees it nor has to copy the row,
// and must test it for null before use.
const OperationRow *findOperation(OperationCode code)
{
    // A linear search is enough for a table of this size, and the rows can stay grouped by family
    // instead of sorted by code. As a code has one row, their order has no effect on this lookup.
    // For example 7 finds the Commit row, while 0 or 23 runs through to the null below.
    for (const OperationRow &row : kOperations) {
        if (row.code == code) {
            return &row;
        }
    }
    return nullptr;
}

// Rows that share a "cmd" make this lookup depend on table order. The rows of 17 and 51 carry the
// same command, so the answer is the row of 17; 51 is reached only through the operation that the
// fill sets. Moving 51 above 17 would change the code such a request starts with.
const OperationRow *findCommand(std::string_view command)
{
    for (const OperationRow &row : kOperations) {
        // The null test has to come first: comparing a string_view with a null character pointer
        // would read through that pointer, and each option row has a null command. The comparison
        // is exact, so upper and lower case matter.
        if (row.command != nullptr && command == row.command) {
            return &row;
        }
    }
    return nullptr;
}

// Joins this table to the message layer, which parses requests but does not know the commands. It
// takes the request by value so that it can be handed on without a second copy.
std::unique_ptr<InputMessage> createMessage(nlohmann::json request)
{
    // Calls the two-argument createMessage of the message layer, not itself. The lambda is the
    // lookup that layer uses to turn a "cmd" into the function that makes its object; it captures
    // nothing, since the table is global to this source.
    return createMessage(std::move(request), [](std::string_view command) -> MessageMaker {
        const OperationRow *row = findCommand(command);
        // A null maker tells the message layer that the "cmd" is unknown. A row that was found has
        // a maker, because the builders set command and create together.
        return row != nullptr ? row->create : nullptr;
    });
}

// Works by code, not by "cmd", so it must be asked after the fill has settled the operation. A
// firmware request that starts as 81 is accepted, but the same request switched to 82 is not.
bool runsOnUnsupportedController(OperationCode code)
{
    // The row decides alone when there is one, even when it says no. Examples: 83 has a row with
    // kUnsupportedToo and gives true; 54 has a row with kSupportedOnly and gives false without a
    // look at the list.
    if (const OperationRow *row = findOperation(code)) {
        return row->runsOnUnsupportedController;
    }
    // Reached only by codes without a row: 23 is in the list and gives true, 0 is not and gives
    // false. Once a listed code gets a row, its entry in the list no longer has an effect.
    return std::find(kUnsupportedRecoveryCodes.begin(), kUnsupportedRecoveryCodes.end(), code) !=
           kUnsupportedRecoveryCodes.end();
}

// Leaves the context as it was built, with ok false and no error word, and that is what makes the
// reply a failed one. The row needs a handler because run has no default.
void noOperation(OperationContext &) {}

} // namespace Corvane
