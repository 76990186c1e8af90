/*
 * Sets up the sensors on the controller's bus: node ids, the sensor count, the sensor model and
 * R620A field sets. The fill functions run at intake and put a request's members into the argument
 * record, whose numbers the operations later read and partly overwrite as scratch. The field-set
 * request is too large for that record and waits in file-level variables between its fill and its
 * operation. Several operations change the stored sensor count, and two of them write it again
 * once their bus work is done. Handlers report through `ok`, the error word and an optional reply.
 */
#include "SensorBusOperations.h"

#include "CapabilityFlags.h"
#include "Clock.h"
#include "ComSessionState.h"
#include "ConfigurationParams.h"
#include "ConfigurationReports.h"
#include "DiscoveredSensorParam.h"
#include "ErrorWords.h"
#include "GetConfigurationReplyMessage.h"
#include "Log.h"
#include "ParserAndFormatters.h"
#include "RawSystemConfiguration.h"
#include "RequestIntake.h"
#include "RunOperation.h"
#include "SensorCount.h"
#include "SensorsDiscoveryReplyMessage.h"
#include "ZANControllerVariables.h"
#include "ZANFirmwareVersions.h"
#include "ZANParameterRevisions.h"
#include "ZANPayloadStatus.h"

#include <Poco/Environment.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {

namespace {

// Both the default and the upper limit for the number of resets sent.
constexpr std::uint32_t kDefaultResetRepetitions = 5;
constexpr int kRestoreTries = 10;

// The field set of the last "r620a_cfg_set", kept for its operation.
R620ASensorConfig pendingSensorFieldSet;
// There is one slot for the pending request, so a second fill before the operation runs replaces
// the first. The ids are kept as given and checked by fieldSetRequestIsUsable.
std::uint8_t pendingFieldsetId = 0;
std::uint8_t pendingSensorId = 0;
// Its first value that the device could not hold; empty when all fit.
std::string pendingFieldSetOutOfRange;

void sleepMs(long long milliseconds)
{
    processClock().sleepFor(std::chrono::milliseconds(milliseconds));
}

// The same index is passed as first and last, so exactly one variable is written from the one
// value.
bool writeSensorCount(IComManager &manager, std::uint32_t count)
{
    const u32 value = count;
    return manager.setVariable(CORVANE_IDX_PARAM_NUM_SENSORS, CORVANE_IDX_PARAM_NUM_SENSORS, &value);
}

// "sensors_num" counts the sensors of a six-place bus: a count outside 0..6 is refused, never written to the
// controller as a wrapped number.
bool refuseSensorCount(OperationContext &c, std::uint32_t count)
{
    if (count <= ZAN_PAYLOAD_SENSORS) {
        return false;
    }
    ZAN_LOG_ERROR("Invalid number of sensors %?i", static_cast<std::int32_t>(count));
    c.ok = false;
    c.errorWord = ErrorWord::InputError;
    return true;
}

// Lines up the columns of the discovery table: "2.2" at width 5 gains two spaces. Longer text is
// returned uncut and pushes its row to the right.
std::string padded(std::string text, std::size_t width)
{
    if (text.size() < width) {
        text.append(width - text.size(), ' ');
    }
    return text;
}

// The number of sensors is written to a 32-bit variable: one beyond its bits would be written as its low bits.
bool refuseSensorsNum(bool fits)
{
    if (!fits) {
        ZAN_LOG_ERROR("Number of sensors out of range");
    }
    return !fits;
}

} // namespace

// Carries the node id in number1, the sensor count in number2 and the serial text in text1. A
// smallNumber of 1 is what later becomes the context's skipConfigReply. The count's fit is tested
// here because the cast to 32 bits has already dropped any higher bits.
int fillSensorIdAssign(SetSensorIdMessage &message, CommandLineArgs &args)
{
    args.number1 = message.getNewNodeId();
    args.number2 = static_cast<std::uint32_t>(message.getSensorsNum());
    args.smallNumber = message.getSkipReturnCfg() ? 1 : 0;
    if (refuseSensorsNum(message.sensorsNumFits()) || !copyArgText(args.text1, message.getSerialNumber())) {
        return kIntakeMalformed;
    }
    ZAN_LOG_INFO("Setting sensor id of sensor %s to: %u", std::string(message.getSerialNumber()),
                 static_cast<unsigned>(args.number1));
    return kIntakeReady;
}

// The repetition count is passed on as it came; resetSensorIds replaces a value outside its range.
int fillSensorsIdReset(ResetSensorsIdMessage &message, CommandLineArgs &args)
{
    args.smallNumber = message.getSkipReturnCfg() ? 1 : 0;
    args.number1 = static_cast<std::uint32_t>(message.getSendingTimeNumber());
    ZAN_LOG_INFO("Resetting sensors id");
    return kIntakeReady;
}

// A count of 0 is accepted and tells assignSensorIdsAutomatic to leave the stored count alone and
// ask the controller for it afterwards.
int fillSensorsIdAssignAutomatic(SetSensorsIdAutomaticMessage &message, CommandLineArgs &args)
{
    args.number2 = static_cast<std::uint32_t>(message.getSensorsNum());
    if (refuseSensorsNum(message.sensorsNumFits())) {
        return kIntakeMalformed;
    }
    ZAN_LOG_INFO("Setting sensor id automatic");
    return kIntakeReady;
}

int fillSensorsDiscovery(SensorsDiscoveryMessage &message, CommandLineArgs &args)
{
    args.number2 = static_cast<std::uint32_t>(message.getSensorsNum());
    if (refuseSensorsNum(message.sensorsNumFits())) {
        return kIntakeMalformed;
    }
    ZAN_LOG_INFO("Discovering sensors");
    return kIntakeReady;
}

int fillSensorsModelSet(SetSensorsModelMessage &message, CommandLineArgs &args)
{
    args.number1 = static_cast<std::uint32_t>(message.getSensorsModel());
    args.number2 = static_cast<std::uint32_t>(message.getSensorsNum());
    // One field set; setSensorsModel writes this number to the controller.
    args.number3 = 1;
    args.number4 = static_cast<std::uint32_t>(message.getExpectedSensorsModelType());
    // Bit 0 asks for a reset of the node ids and bit 1 for their assignment, so a request for both
    // gives 3. setSensorsModel tests the same bits.
    args.flag = static_cast<std::uint8_t>((message.getAssignNodeIds() ? 2 : 0) + (message.getResetNodeIds() ? 1 : 0));
    if (refuseSensorsNum(message.sensorsNumFits())) {
        return kIntakeMalformed;
    }
    ZAN_LOG_INFO("set sensor protocol %?i (%?i)", message.getSensorsModel(), message.getExpectedSensorsModelType());
    return kIntakeReady;
}

// Reports ready even when a value did not fit: the name of that value is kept and the operation
// refuses the request with a parse error. The argument record is not touched.
int fillR620AConfigurationSet(SetR620ASensorConfigurationMessage &message, CommandLineArgs &)
{
    pendingSensorFieldSet = message.getSensorConfig();
    pendingFieldsetId = message.getFieldsetId();
    pendingSensorId = message.getSensorId();
    pendingFieldSetOutOfRange = message.getOutOfRange();
    return kIntakeReady;
}

// Gives one sensor, chosen by its serial number, the requested node id. The count is checked
// first, then written if it is not zero, then the serial text is parsed and the id sent. Without a
// serial text the id is sent with serial 0.
void assignSensorId(OperationContext &c)
{
    IComManager &manager = c.manager();
    CommandLineArgs &args = c.args;
    if (refuseSensorCount(c, args.number2)) {
        return;
    }
    if (args.number2 != 0) {
        c.ok = writeSensorCount(manager, args.number2);
        if (!c.ok) {
            return;
        }
    }
    // The length is bounded by the array, so text that fills it without a terminator is not read
    // past its end.
    const std::string text(args.text1, strnlen(args.text1, sizeof args.text1));
    u32 serial = 0;
    // Two forms are accepted. A dash as fifth character, as in "1234-567", selects the dashed
    // form, and exactly five characters without it, as in "12345", the short one. The dash test
    // comes first, so "1234-" counts as dashed. Other non-empty text is refused.
    if (text.size() >= 5 && text[4] == '-') {
        serial = parseSerialNumber(text.c_str(), true);
    } else if (text.size() == 5) {
        serial = parseSerialNumber(text.c_str(), false);
    } else if (!text.empty()) {
        c.ok = false;
        c.errorWord = ErrorWord::InvalidParamError;
        return;
    }
    // A serial text that names no serial would hand the node id to any sensor without one.
    if (!text.empty() && serial == 0) {
        c.ok = false;
        c.errorWord = ErrorWord::InvalidParamError;
        return;
    }
    const u8 node = static_cast<u8>(args.number1 & 0xFF);
    const bool set = manager.setNodeId(node, serial, false);
    sleepMs(1000);
    const bool ready = manager.checkSensorsState(node, node, 10);
    // Either sign of success is enough: a set call that reports failure is still accepted when the
    // state check of that node succeeds.
    if (!set && !ready) {
        c.ok = false;
        c.errorWord = ErrorWord::SetNodeIdError;
        return;
    }
    c.ok = true;
    if (!c.skipConfigReply) {
        // This call sets `ok` again, so a configuration that cannot be read fails the request
        // although the id was set.
        returnConfiguration(c);
    }
}

// Sends the reset the full number of times, even after one has succeeded, and counts the whole as
// done if at least one call did. Each attempt is followed by a second's pause, the last one too.
void resetSensorIds(OperationContext &c)
{
    std::uint32_t repetitions = c.args.number1;
    // 0 and 7 both become 5, while 3 stays 3. The value used is also written back to the record.
    if (repetitions == 0 || repetitions > kDefaultResetRepetitions) {
        repetitions = kDefaultResetRepetitions;
        c.args.number1 = kDefaultResetRepetitions;
    }
    c.ok = false;
    for (std::uint32_t i = 0; i < repetitions; ++i) {
        if (c.manager().resetNodeId()) {
            c.ok = true;
        }
        sleepMs(1000);
    }
    if (c.ok && !c.skipConfigReply) {
        returnConfiguration(c);
    }
}

// Optionally stores a new count, lets the controller hand out the node ids, waits for the bus and
// answers with the configuration. Both early failures also wait 2.5 seconds before returning.
void assignSensorIdsAutomatic(OperationContext &c)
{
    IComManager &manager = c.manager();
    CommandLineArgs &args = c.args;
    if (refuseSensorCount(c, args.number2)) {
        return;
    }
    if (args.number2 != 0) {
        if (!writeSensorCount(manager, args.number2)) {
            c.ok = false;
            sleepMs(2500);
            return;
        }
    }
    // Asks for all six places whatever count was requested; the count only matters for the state
    // check below.
    if (!manager.setNodeIdsAutomatic(ZAN_PAYLOAD_SENSORS, nullptr, nullptr)) {
        c.ok = false;
        sleepMs(2500);
        return;
    }
    c.ok = true;
    sleepMs(2500);
    // With no count in the request, the one the controller now reports is used, or six when it
    // cannot be read.
    if (args.number2 == 0) {
        args.number2 = readReportedSensorCount(manager).value_or(ZAN_PAYLOAD_SENSORS);
    }
    args.number2 = sensorPlaces(args.number2);
    ZAN_LOG_INFO("Sensor number: %?i", args.number2);
    // The result is not used: the request's outcome comes from the configuration read that
    // follows.
    manager.checkSensorsState(1, static_cast<u8>(args.number2), 20);
    returnConfiguration(c);
}

// Searches the bus and answers with the sensors found. The stored count is read first because
// controllers with older firmware get the requested count for the search and their former one back
// afterwards.
void discoverSensors(OperationContext &c)
{
    IComManager &manager = c.manager();
    CommandLineArgs &args = c.args;
    if (refuseSensorCount(c, args.number2)) {
        return;
    }
    const std::optional<u32> before = readReportedSensorCount(manager);
    c.ok = before.has_value();
    if (!c.ok) {
        c.errorWord = ErrorWord::GetSensorNumError;
        return;
    }
    args.number1 = *before;
    const bool countsItself = firmwareNewerThan200(comSessionState.controllerFirmwareVersion);
    // Firmware that passes this test needs neither the temporary count nor the restore, so its
    // stored count is not written at all.
    if (!countsItself) {
        c.ok = writeSensorCount(manager, args.number2);
        if (!c.ok) {
            c.errorWord = ErrorWord::GetConfigurationError;
            return;
        }
    }
    std::vector<DiscoveredSensorParam> sensors;
    const bool found = manager.getSensorsDiscovery(sensors);
    if (found) {
        auto reply = std::make_unique<SensorsDiscoveryReplyMessage>();
        reply->setSensors(sensors);
        c.reply = std::move(reply);
        ZAN_LOG_INFO("Discovered sensors: %?i", sensors.size());
        ZAN_LOG_INFO("SerialNumber\tModel/Type\tHW Rev\t SID on label\tNodeId\tEncoded");
        ZAN_LOG_INFO("-----------------------------------------------------------------------------");
        for (const DiscoveredSensorParam &sensor : sensors) {
            // A sensor whose id cannot be read is missing from the printed table, but it is still
            // in the reply and in the logged total.
            u8 id = 0;
            if (!sensor.getId(id)) {
                continue;
            }
            const std::string serialText = sensor.getSerialNumber();
            const u32 encoded = parseSerialNumber(serialText.c_str(), true);
            u32 modelType = 0;
            u32 revision = 0;
            // Printed for a serial number from which no model and revision can be taken.
            std::string model = "R610A(-MLR)";
            std::string hwVersion = "2.2";
            if (getSerialModelAndRevision(encoded, &modelType, &revision)) {
                model = formatSensorModelType(static_cast<std::int32_t>(modelType));
                hwVersion = formatSensorHwVersion(modelType, revision);
            }
            ZAN_LOG_INFO("%s\t\t%s\t%s\t %05u \t\t %?i \t %u", serialText, padded(model, 9), padded(hwVersion, 5),
                         static_cast<unsigned>(getSerialNumberValue(encoded)), static_cast<int>(id),
                         static_cast<unsigned>(encoded));
        }
        ZAN_LOG_INFO("-------------------------------------------------------------");
        ZAN_LOG_INFO("Note: letters are not allowed in the SID definition anymore,");
        ZAN_LOG_INFO("      in old sensor, if present, they are replaced by '9'");
        ZAN_LOG_INFO("-------------------------------------------------------------");
    }
    // Starts true so that the path without a temporary count passes the final check. The restore
    // below also runs after a failed search, since the temporary count is on the controller either
    // way.
    bool restored = true;
    if (!countsItself) {
        for (int i = 0; i < kRestoreTries; ++i) {
            restored = writeSensorCount(manager, *before);
            if (restored) {
                break;
            }
            sleepMs(1000);
        }
    }
    // Both parts must succeed. If only the restore failed, the reply still lists the sensors but
    // is settled as failed.
    c.ok = found && restored;
    if (!c.ok) {
        c.errorWord = ErrorWord::SensorDiscoveryError;
    }
}

// Writes model, expected type, sensor count and number of field sets in turn, loads the defaults,
// optionally renumbers the sensors, then restarts the controller and reads its configuration. A
// failed write ends the operation before the restart, with `ok` false and no error word.
void setSensorsModel(OperationContext &c)
{
    IComManager &manager = c.manager();
    CommandLineArgs &args = c.args;
    if (refuseSensorCount(c, args.number2)) {
        return;
    }
    const u32 model = args.number1;
    ZAN_LOG_DEBUG("Set CORVANE_IDX_PARAM_SENSOR_MODEL: %?i", model);
    c.ok = manager.setVariable(CORVANE_IDX_PARAM_SENSOR_MODEL, CORVANE_IDX_PARAM_SENSOR_MODEL, &model);
    if (!c.ok) {
        return;
    }
    // Controllers with an older parameter revision skip this variable, and the type given in the
    // request is then not used.
    if (comSessionState.paramVers >= kExpectedSensorModelRevision) {
        const u32 type = args.number4;
        ZAN_LOG_DEBUG("Set CORVANE_IDX_PARAM_EXPECTED_SENSOR_MODEL_TYPE: %?i", type);
        c.ok = manager.setVariable(CORVANE_IDX_PARAM_EXPECTED_SENSOR_MODEL_TYPE,
                                   CORVANE_IDX_PARAM_EXPECTED_SENSOR_MODEL_TYPE, &type);
        if (!c.ok) {
            return;
        }
    }
    sleepMs(200);
    ZAN_LOG_DEBUG("Set CORVANE_IDX_PARAM_NUM_SENSORS: %?i", args.number2);
    c.ok = writeSensorCount(manager, args.number2);
    if (!c.ok) {
        return;
    }
    sleepMs(200);
    const u32 fieldSets = args.number3;
    ZAN_LOG_DEBUG("Set CORVANE_IDX_PARAM_NUM_FIELD_SET: %?i", fieldSets);
    c.ok = manager.setVariable(CORVANE_IDX_PARAM_NUM_FIELD_SET, CORVANE_IDX_PARAM_NUM_FIELD_SET, &fieldSets);
    if (!c.ok) {
        return;
    }
    sleepMs(200);
    ZAN_LOG_DEBUG("setDefaultParamsDynamic");
    manager.setDefaultParamsDynamic();
    // Node ids are touched for this family only. The reset comes before the assignment when both
    // are asked for, and a failure of either is logged as a warning without failing the request.
    if (static_cast<std::int32_t>(model) == SensorFamilyJup && args.flag != 0) {
        if ((args.flag & 1) != 0) {
            ZAN_LOG_DEBUG("doing node id reset...");
            if (manager.resetNodeId()) {
                ZAN_LOG_INFO("Reset Node IDs OK");
                sleepMs(1000);
            } else {
                ZAN_LOG_WARNING("Reset Node IDs FAIL");
            }
        }
        if ((args.flag & 2) != 0) {
            ZAN_LOG_DEBUG("doing node id assign...");
            u8 assigned = 0;
            if (manager.setNodeIdsAutomatic(static_cast<u8>(args.number2 & 0xFF), &assigned, nullptr)) {
                // number4 held the expected model type until here; that was written above, so the
                // field is free to take the number of assigned sensors.
                args.number4 = assigned;
                ZAN_LOG_INFO("Set Node IDs OK, total %?i sensors", static_cast<int>(assigned));
                sleepMs(1000);
                manager.checkSensorsState(1, static_cast<u8>(sensorPlaces(args.number2)), 10);
            } else {
                ZAN_LOG_WARNING("Set Node IDs FAIL");
            }
        }
    }
    ZAN_LOG_INFO("Reboot CU to apply the new Sensor Model");
    manager.enterBootModeSelect(0, true);
    sleepMs(4000);
    // The configuration can only be read over a working connection, so the operation waits 4
    // seconds for the restart and then for the controller to come back.
    c.ok = manager.checkReconnection(30, false);
    if (!c.ok) {
        c.errorWord = ErrorWord::SetSensorsModelError;
        return;
    }
    returnConfiguration(c);
}

namespace {

// Refuses a field-set request whose ids or values cannot be committed as given; false when refused.
bool fieldSetRequestIsUsable(OperationContext &c, std::uint32_t f, std::uint32_t s)
{
    // The ids index the record's tables: ids outside them are refused before anything is read or written.
    if (f < 1 || f > kRawDynamicConfigs || s < 1 || s > ZAN_PAYLOAD_SENSORS) {
        c.ok = false;
        c.errorWord = ErrorWord::InputError;
        return false;
    }
    // A value cut to its field's width would be committed as another value: nothing is read or written.
    if (!pendingFieldSetOutOfRange.empty()) {
        ZAN_LOG_ERROR("Value out of range: %s", pendingFieldSetOutOfRange);
        c.ok = false;
        c.errorWord = ErrorWord::ParseParamsError;
        return false;
    }
    return true;
}

// Ids count from 1 and the tables from 0: field set 2 of sensor 3 goes to fieldSets[1][2]. The
// caller must have checked both ids, as an id of 0 would index outside the arrays. The shape code
// has one place per sensor, so it is shared by all its field sets.
void copyFieldRecords(RawSystemConfiguration &record, const R620ASensorConfig &set, std::uint32_t f, std::uint32_t s)
{
    record.fieldType[s - 1] = set.shapeCode;
    for (std::size_t k = 0; k < kRawFieldsPerSensor; ++k) {
        const R620AFieldRecord &from = set.fields[k];
        RawFieldRecord &to = record.fieldSets[f - 1][s - 1][k];
        to.isUsed = from.used;
        to.workingMode = from.workingMode;
        to.restartTimeout = from.restartTimeout;
        to.staticObjDetEnable = from.staticObjectsDetection;
        to.RCSGain = from.rcsGain;
        to.fovShapeType = from.is3d;
        to.maxRangeCm = from.maxRangeCm;
        to.minRangeCm = from.minRangeCm;
        to.leftStart = static_cast<i16>(from.azFovMin);
        to.rightEnd = static_cast<i16>(from.azFovMax);
        // The corridor members carry either an elevation limit or a corridor edge, as the source
        // names say; the value is copied without looking at the shape.
        to.leftCorridor = static_cast<i16>(from.elFovMinOrCorridorLeft);
        to.rightCorridor = static_cast<i16>(from.elFovMaxOrCorridorRight);
        std::copy(std::begin(from.box), std::end(from.box), to.shapeExtra);
        to.shapeTail = from.cuboidTail;
    }
    record.fieldSetAux[f - 1][s - 1] = set.reservedAfterShape;
}

// Fills the sensor's placement block, which exists once per sensor: writing any field set replaces
// the placement for the others too.
void copySensorPlacement(RawSystemConfiguration &record, const R620ASensorConfig &set, std::uint32_t s)
{
    RawSensorExtData &block = record.sensorExtData[s - 1];
    block.bytes[0] = set.blockReserved;
    block.bytes[1] = set.fovKind;
    block.bytes[2] = set.marker;
    block.words[0] = static_cast<u32>(set.positionX);
    block.words[1] = static_cast<u32>(set.positionY);
    block.words[2] = static_cast<u32>(set.positionZ);
    // The array order is the order of the 16-bit words in the block, so entries must not be
    // rearranged.
    const u16 halves[7] = {set.positionEl, set.positionRo, set.positionAz,  set.sensorEl,
                           set.sensorRo,   set.sensorAz,   set.sensorHeight};
    std::copy(std::begin(halves), std::end(halves), block.halves);
    // The 4-byte 1 and the 2-byte 0 after the sensor height, little-endian.
    for (std::size_t i = 0; i < 4; ++i) {
        // Lowest byte first: a value of 1 gives the bytes 1, 0, 0, 0.
        block.tail[i] = static_cast<u8>(set.one >> (8 * i));
    }
    block.tail[4] = static_cast<u8>(set.zero);
    block.tail[5] = static_cast<u8>(set.zero >> 8);
    // The record came from the controller, so values left by an earlier configuration would
    // otherwise be written back.
    std::fill(std::begin(block.values), std::end(block.values), 0u);
}

// The name the record is stamped with when written; the program's own name when the host has none.
std::string writerComputerName()
{
    std::string pcName = "cmd-line";
    try {
        const std::string node = Poco::Environment::nodeName();
        if (!node.empty()) {
            pcName = node;
        }
    } catch (const std::exception &) {
    }
    return pcName;
}

} // namespace

// Changes one field set of one sensor by reading the whole configuration, replacing that part and
// writing everything back. The request's ids and values and the controller's parameter revision
// are checked before the read, so a refused request leaves the controller unchanged.
void setR620AFieldSet(OperationContext &c)
{
    const std::uint32_t f = pendingFieldsetId;
    const std::uint32_t s = pendingSensorId;
    if (!fieldSetRequestIsUsable(c, f, s)) {
        return;
    }
    auto record = std::make_unique<RawSystemConfiguration>();
    if (comSessionState.paramVers < kRecordFieldTypeRevision) {
        ZAN_LOG_INFO("Not supported");
        c.ok = false;
        return;
    }
    // A record that could not be read must never be written back: it would clear the whole configuration.
    if (!c.manager().getSystemConfiguration(*record, 0)) {
        c.ok = false;
        c.errorWord = ErrorWord::GetConfigurationError;
        return;
    }
    const R620ASensorConfig &set = pendingSensorFieldSet;
    copyFieldRecords(*record, set, f, s);
    copySensorPlacement(*record, set, s);
    // Only a write of field set 1 stores 1 here; writing field set 2 stores 0, whatever was there
    // before.
    record->sensorValidity[s - 1] = f == 1 ? 1 : 0;

    const std::string pcName = writerComputerName();
    std::string hash;
    c.ok = c.manager().setSystemConfiguration(*record, &hash, pcName);
    if (!c.ok) {
        c.errorWord = ErrorWord::SetConfigurationError;
        return;
    }
    printDynamicConfigurations(*record, (c.args.number1 & 0xFFu) != 0);
}

// Adds new sensors to those already counted: raises the stored count to six, has ids assigned,
// then stores the new total. The number of sensors added goes into the configuration reply.
void addSensorsAutomatic(OperationContext &c)
{
    IComManager &manager = c.manager();
    CommandLineArgs &args = c.args;
    const std::optional<u32> before = readReportedSensorCount(manager);
    c.ok = before.has_value();
    if (!c.ok) {
        return;
    }
    // Keeps the old number of places, which the assignment call needs and which is the lower bound
    // for the new total.
    args.number1 = sensorPlaces(*before);
    args.number2 = ZAN_PAYLOAD_SENSORS;
    c.ok = writeSensorCount(manager, ZAN_PAYLOAD_SENSORS);
    args.flag = 0;
    u32 total = 0;
    if (c.ok) {
        c.ok = manager.setNodeIdsAutomatic(static_cast<u8>(args.number1), &args.flag, &total);
    }
    // Taking the larger value means the count is not lowered: 2 places before and 4 afterwards
    // give 4, while 2 and 1 give 2.
    args.number3 = std::max(args.number1, sensorPlaces(total));
    bool written = false;
    // Runs even when the assignment failed, because the count may already stand at six and has to
    // be replaced. There are up to ten tries, a second apart.
    for (int i = 0; i < kRestoreTries; ++i) {
        ZAN_LOG_INFO("New assigned sensors: %?i, new total: %?i", static_cast<int>(args.flag), args.number3);
        written = writeSensorCount(manager, args.number3);
        if (written) {
            break;
        }
        sleepMs(1000);
    }
    // The count the controller keeps did not take the new total: the addition is not done.
    if (!written) {
        c.ok = false;
    }
    if (!c.ok) {
        return;
    }
    manager.checkSensorsState(1, static_cast<u8>(ZAN_PAYLOAD_SENSORS), 10);
    // The pointer is null when the configuration could not be read; `ok` and the error word are
    // then already set.
    if (GetConfigurationReplyMessage *reply = returnConfiguration(c)) {
        reply->setNumNewSensors(args.flag);
    }
}

} // namespace Corvane
