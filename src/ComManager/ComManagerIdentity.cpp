// Identity: firmware and hardware revisions of controller and sensors, internal firmware versions, hardware
// ids, capability bits and serial numbers, and the conversion of a sensor's serial number to the short form.
#include "ComManager.h"

#include "ComManagerInternal.h"
#include "ComSessionState.h"
#include "Log.h"
#include "ParserAndFormatters.h"
#include "SensorInfo.h"
#include "ZANCommandCodes.h"
#include "ZANControllerVariables.h"
#include "ZANIdCodes.h"
#include "ZANParameterRevisions.h"
#include "ZANPayload.h"
#include "ZANPayloadStatus.h"
#include "ZANSensorVariables.h"

#include <algorithm>
#include <cstring>

namespace Corvane {

using namespace ComManagerDetail;

namespace {

// Reads and writes the identity data of the controller and its sensors, by single requests or by
// ranges, and builds lists of SensorInfo from the answers. The revision reads also feed the
// serial-number code: setSerialNumber needs the hardware revision or hardware id to choose and
// compose the word it writes. The controller's parameter revision, held in comSessionState,
// decides which commands and fields apply. Changing a sensor's serial format ties these together:
// it rewrites the hardware id, restarts, waits for an answer and then writes and reads back the
// serial number.
constexpr u8 kControllerNode = 0;
constexpr u8 kCustomerCodeNode = 10;
constexpr u8 kHighestRevisionWord = 15;
constexpr u32 kMaxRangeBytes = 1012;
constexpr u32 kExtcapBit2 = 0x4;
constexpr long long kRestartWaitMs = 20000;
constexpr u32 kRestartPollMs = 1000;

// Node 0 and node 10 fall outside this range, and callers handle them on their own.
bool isSensorNode(u8 node)
{
    return node >= 1 && node <= ZAN_PAYLOAD_SENSORS;
}

// The leading decimal digits of the text, as a number.
u32 leadingNumber(const std::string &text)
{
    // Stops at the first other character: "12a4" gives 12, while "a12" and an empty text give 0.
    // There is no overflow check, so the caller limits the length; five digits reach at most
    // 99999.
    u32 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + static_cast<u32>(c - '0');
    }
    return value;
}

} // namespace

// Nodes 0 and 10 are asked through the controller command, the sensors through their own. Either
// output pointer may be null, and both targets stay untouched on failure. The unnamed last
// parameter has no effect.
bool ComManager::getSerialNumber(u8 node, u32 *serial, std::string *text, bool)
{
    const bool controller = node == kControllerNode || node == kCustomerCodeNode;
    if (!controller && !isSensorNode(node)) {
        return false;
    }
    ZANPacket request{};
    ZANPacket reply{};
    if (!beginRequest(request, controller ? ZAN_CMD_GET_SERIAL_NUMBER_C : ZAN_CMD_GET_SERIAL_NUMBER_S,
                      HeaderClass::Full)) {
        return false;
    }
    const ZANNodeVarValue query{node, 0, 0};
    ZANPayload_packNodeVarValue(&request, &query);
    ExchangeArgs args;
    // A sensor gets a single attempt, so asking for one that is not connected costs one timeout
    // and not three.
    args.attempts = controller ? 3 : 1;
    // A reply that stops before the number's end would read as another serial number.
    if (!exchange(request, reply, checkFirstPayloadByte, args) || !carries(reply, ZAN_PAYLOAD_NODE_VAR_VALUE_SIZE)) {
        return false;
    }
    ZANNodeVarValue answer{};
    ZANPayload_unpackNodeVarValue(&reply, &answer);
    if (serial != nullptr) {
        *serial = answer.value;
    }
    if (text != nullptr) {
        *text = formatSerialNumber(answer.value);
    }
    return true;
}

// Builds the serial word in one of three ways, by node and controller revision, then writes it and
// waits for its echo. A path that cannot produce a word leaves it at 0, and the common check
// before the write turns that into false.
bool ComManager::setSerialNumber(u8 node, const char *serial)
{
    if (serial == nullptr) {
        return false;
    }
    const std::string text(serial);
    u32 word = 0;
    u8 command = ZAN_CMD_SET_SERIAL_NUMBER_C;
    u8 variable = 0;
    if (node == kCustomerCodeNode) {
        word = parseShortSerialNumber(text);
    } else if (node == kControllerNode) {
        // From this revision the word is composed from values read back from the controller;
        // before it, the text alone determines the word.
        if (comSessionState.paramVers >= kControllerSerialBaseRevision) {
            u32 base = 0;
            u32 hardware = 0;
            // Both reads have to succeed. Otherwise the word stays 0 and nothing is written.
            if (getVariable(CORVANE_IDX_PARAM_CONTROLLER_SERIAL_BASE, CORVANE_IDX_PARAM_CONTROLLER_SERIAL_BASE,
                            &base) &&
                getControllerFwHwRev(CORVANE_CTRL_REV_HARDWARE, CORVANE_CTRL_REV_HARDWARE, &hardware)) {
                const u32 number = text.size() == 5 ? leadingNumber(text) : 0u;
                // Bit 31 is set, bits 23 to 30 hold the base, 17 to 22 the hardware index and 0 to
                // 16 the number. Base 0x12, index 3 and text "00123" give 0x8906007B. Five digits
                // fit, as 99999 is below 131072.
                word = 0x80000000u | (base & 0xFFu) << 23 |
                       (ZANIdCodes_getHwIndex(hardware & 0xFFFFFFu) & 0x3Fu) << 17 | (number & 0x1FFFFu);
            }
        } else {
            word = parseShortSerialNumber(text);
        }
    } else if (isSensorNode(node)) {
        u32 hwid = 0;
        bool longForm = false;
        // An older controller is not asked for the hardware id: the sensor keeps hwid 0 and the
        // short form.
        if (controllerHas(kSensorHardwareIdRevision)) {
            u32 extcap = 0;
            bool read = getFwHwRevSensor(node, CORVANE_SENSOR_REV_HARDWARE_ID, &hwid, false);
            ZAN_LOG_INFO("Hw identifier: %08x", static_cast<unsigned>(hwid));
            if (read) {
                read = getFwHwRevSensor(node, CORVANE_SENSOR_REV_EXTCAP, &extcap, false);
            }
            ZAN_LOG_INFO("expCap: %08x", static_cast<unsigned>(extcap));
            // A failed read must end here, because the zeros left in hwid and extcap would
            // otherwise select the short form for a sensor that may need the long one.
            if (!read) {
                ZAN_LOG_ERROR("Impossible to read hw id or ext cap");
                return false;
            }
            const u32 modelType = getSensorModelType(hwid);
            // Either the capability bit or the model type is enough for the long form: types 8 and
            // 19 to 31 use it even when the bit is clear.
            longForm = (extcap & SensorInfo::kExtcapLongSerialNumber) != 0 || (modelType >= 19 && modelType <= 31) ||
                       modelType == 8;
        }
        const u32 number = parseSerialNumber(text.c_str(), longForm);
        // A text that parses to 0 is not composed, since the hardware id mixed into the word could
        // hide the missing number from the zero check.
        if (number != 0) {
            word = composeSerialNumber(number, hwid, longForm);
        }
        command = ZAN_CMD_SET_SERIAL_NUMBER_S;
        // The variable field tells the receiver which form the word has: 1 for long, 0 for short.
        variable = longForm ? 1 : 0;
        ZAN_LOG_INFO("Serial number: 0x%08x", static_cast<unsigned>(word));
        ZAN_LOG_INFO("Format 32 bit: %?i", static_cast<int>(longForm));
    } else {
        return false;
    }
    // The controller never holds a serial number of 0.
    if (word == 0) {
        return false;
    }

    ZAN_LOG_INFO("Setting serial number to node ID %?i", static_cast<int>(node));
    ZANPacket request{};
    ZANPacket reply{};
    bool ok = beginRequest(request, command, HeaderClass::Full);
    if (ok) {
        const ZANNodeVarValue write{node, variable, word};
        ZANPayload_packNodeVarValue(&request, &write);
        ok = exchange(request, reply, checkVarValueEcho, {});
    }
    return reported(ok, "Serial number set ok", "Serial number set NOT ok");
}

// Reads one revision word of a node and evens out two differences between devices before handing
// it over. A null `value` still performs the exchange, so the result can serve as a test of
// whether the node answers.
bool ComManager::getFwHwRevSensor(u8 node, u8 variable, u32 *value, bool retry)
{
    // From revision 22 the controller's own revisions come from GET_FW_HW_REV_C; before, node 0 gives them.
    if (node == kControllerNode && comSessionState.paramVers >= kControllerRevisionsCommandRevision) {
        return false;
    }
    ZANPacket request{};
    ZANPacket reply{};
    bool ok = beginRequest(request, ZAN_CMD_GET_FW_HW_REV_S, HeaderClass::Full);
    if (ok) {
        const ZANNodeVarValue query{node, variable, 0};
        ZANPayload_packNodeVarValue(&request, &query);
        ExchangeArgs args;
        // Three attempts for node 0, for the firmware word or on request; other reads get one,
        // which keeps a scan over absent sensors short.
        args.attempts = (node == kControllerNode || variable == CORVANE_SENSOR_REV_FIRMWARE || retry) ? 3 : 1;
        ok = exchange(request, reply, checkNodeAndVariable, args) && carries(reply, ZAN_PAYLOAD_NODE_VAR_VALUE_SIZE);
    }
    if (!ok) {
        ZAN_LOG_WARNING("Var get NOT ok");
        return false;
    }
    ZAN_LOG_DEBUG("Var get ok");
    ZANNodeVarValue answer{};
    ZANPayload_unpackNodeVarValue(&reply, &answer);
    u32 result = answer.value;
    // A hardware revision of plain 1 is replaced by 0x20001, so callers never see the value 1 for
    // this variable.
    if (variable == CORVANE_SENSOR_REV_HARDWARE && result == 1) {
        result = 0x20001;
    }
    // Under an older controller this bit is cleared, whatever the sensor sent: 0x7 becomes 0x3.
    // getSensorsInfoRev applies the same rule to its records.
    if (variable == CORVANE_SENSOR_REV_EXTCAP && comSessionState.paramVers < kExtcapBit2Revision) {
        result &= ~kExtcapBit2;
    }
    if (value != nullptr) {
        *value = result;
    }
    return true;
}

// Copies the words from `first` to `last` into `values`, starting at index 0. The range may be
// shortened to fit the packet and to end at word 15, and the method still returns true, so entries
// beyond the shortened end keep their old content.
bool ComManager::getControllerFwHwRev(u8 first, u8 last, u32 *values)
{
    if (values == nullptr) {
        return false;
    }
    const u32 usable = payloadCapacity(HeaderClass::Full) - 2u;
    // Two payload bytes go to the range itself and four to each word. With 58 usable bytes, words
    // 0 to 15 would need 64, so `last` becomes 13 and 14 words are read. For first = 0 the
    // unsigned subtraction wraps and the addition brings it back.
    if (last >= first && (static_cast<u32>(last) - first) * 4u + 4u > usable) {
        last = static_cast<u8>(std::min<u32>(first - 1u + usable / 4u, 255u));
    }
    last = std::min(last, kHighestRevisionWord);
    // A `first` above 15 ends up here, because `last` has just been cut to 15.
    if (last < first || (static_cast<u32>(last) - first) * 4u + 4u > kMaxRangeBytes) {
        ZAN_LOG_FATAL("Data size too big!");
        return false;
    }
    ZANPacket reply{};
    if (!varRangeExchange(ZAN_CMD_GET_FW_HW_REV_C, first, last, nullptr, checkVarRangeReply, reply)) {
        ZAN_LOG_WARNING("Var get NOT ok");
        return false;
    }
    ZANVarRange range{};
    ZANPayload_unpackVarRange(&reply, &range);
    std::copy(range.values, range.values + (last - first + 1), values);
    return true;
}

void ComManager::getSensorsInternalFw(u32 count, u32 *values)
{
    if (values == nullptr) {
        return;
    }
    // The caller's table ends with the sixth sensor.
    const u32 sensors = std::min<u32>(count, ZAN_PAYLOAD_SENSORS);
    for (u32 node = 1; node <= sensors; ++node) {
        // Cleared before the read, so a sensor that does not answer shows 0 and not an old value.
        values[node - 1] = 0;
        u32 value = 0;
        if (getVariableSensor(static_cast<u8>(node), CORVANE_IDX_SENSOR_VAR_INTERNAL_FIRMWARE, &value)) {
            values[node - 1] = value;
        }
    }
}

// Appends an entry for every possible node, connected or not. The first failed read ends all
// further requests: with two sensors, node 3 fails on its firmware read and nodes 3 to 6 carry
// just their id. The result is then false, although the entries before the failure are complete.
bool ComManager::getSensorsList(std::vector<SensorInfo> &sensors, u32 configuredSensors)
{
    bool failed = false;
    for (u8 node = 1; node <= ZAN_PAYLOAD_SENSORS; ++node) {
        SensorInfo info;
        if (!failed) {
            u32 firmware = 0;
            u32 hardware = 0;
            u32 serial = 0;
            std::string text;
            // The firmware read comes first and with retries, as it decides whether the node is
            // there. The hardware read below is repeated only for sensors expected by the
            // configuration.
            failed = !getFwHwRevSensor(node, CORVANE_SENSOR_REV_FIRMWARE, &firmware, true);
            if (!failed) {
                info.setFirmwareVers(firmware);
                failed = !getFwHwRevSensor(node, CORVANE_SENSOR_REV_HARDWARE, &hardware, node <= configuredSensors);
            }
            if (!failed) {
                info.setHardwareVers(hardware);
                failed = !getSerialNumber(node, &serial, &text, false);
            }
            if (!failed) {
                info.setSerialNumber(text, serial);
            }
        }
        info.setId(node);
        sensors.push_back(info);
    }
    return !failed;
}

// Gets the same kind of data as getSensorsList in far fewer requests. A refused request adds no
// entries, so the position in the list need not match the node: go by the id. A count of 0
// succeeds without any exchange.
bool ComManager::getSensorsInfoRev(std::vector<SensorInfo> &sensors, u8 sensorCount)
{
    const u8 count = static_cast<u8>(std::min<u32>(sensorCount, ZAN_PAYLOAD_SENSORS));
    if (count == 0) {
        return true;
    }
    const bool wholeRange = comSessionState.httpOrBulkUsb;
    bool ok = false;
    for (u8 first = 1; first <= count; first = static_cast<u8>(first + 2)) {
        // The HTTP and bulk USB links take all sensors in one request; the other links take two at
        // a time, so five sensors are asked for as 1 to 2, 3 to 4 and 5 to 5.
        const u8 last = wholeRange ? count : static_cast<u8>(std::min<u32>(first + 1u, count));
        ZANPacket request{};
        ZANPacket reply{};
        ok = beginRequest(request, ZAN_CMD_GET_INFO_REV_S,
                          wholeRange ? HeaderClass::NoMirroring : HeaderClass::TokenOnly);
        if (ok) {
            ZANSensorInfoRev query{};
            query.first = first;
            query.last = last;
            ZANPayload_packGetInfoRevS(&request, &query);
            ok = exchange(request, reply, checkInfoRevRange, {});
        }
        if (ok) {
            ZAN_LOG_DEBUG("Var get ok");
            ZANSensorInfoRev info{};
            ZANPayload_unpackGetInfoRevS(&reply, &info);
            for (u8 node = first; node <= last; ++node) {
                // Records are indexed by node, not by position in the reply: the pair 3 to 4 is
                // found at indexes 2 and 3.
                const ZANSensorRevision &record = info.sensors[node - 1];
                SensorInfo sensor;
                sensor.setFirmwareVers(record.fwVersion);
                // Both versions at 0 mark a node without data, which is still listed but with
                // "n.a." in place of a formatted number.
                if (record.fwVersion == 0 && record.hwVersion == 0) {
                    sensor.setSerialNumber("n.a.", 0);
                } else {
                    sensor.setSerialNumber(formatSerialNumber(record.serialNumber), record.serialNumber);
                }
                sensor.setFamily(record.fwBuild);
                sensor.setHardwareVers(
                    getSensorHwVersionCode(getSensorModelType(record.hwid), record.serialNumber, record.hwVersion));
                sensor.setExtcap(comSessionState.paramVers < kExtcapBit2Revision ? record.extcap & ~kExtcapBit2
                                                                                 : record.extcap);
                sensor.setHwid(record.hwid);
                sensor.setId(node);
                sensors.push_back(sensor);
            }
        } else {
            ZAN_LOG_WARNING("Var get NOT ok");
        }
        if (wholeRange) {
            break;
        }
    }
    return ok;
}

// Once the hardware id is written, a later failure returns false without putting the old id back,
// so false does not mean that the sensor is unchanged.
bool ComManager::changeSensorSerialFormat(u8 node, u8 modelType, u8 flags)
{
    u32 hwid = 0;
    const bool read = getVariableSensor(node, CORVANE_IDX_SENSOR_VAR_HARDWARE_ID, &hwid);
    ZAN_LOG_INFO("Read HW ID is  \t\t0x%08X", static_cast<unsigned>(hwid));
    // Keeps the low 18 bits; the model type goes in from bit 18 and the flags from bit 26. A read
    // value of 0x00041234 with type 19 and flags 1 becomes 0x1234, then 0x004C1234, then
    // 0x044C1234. Of the flags, only the low six bits fit.
    hwid &= 0x3FFFFu;
    ZAN_LOG_INFO("Cleaned HW ID is  \t\t0x%08X", static_cast<unsigned>(hwid));
    hwid |= static_cast<u32>(modelType) << 18;
    ZAN_LOG_INFO("Written HW ID is  \t\t0x%08X", static_cast<unsigned>(hwid));
    hwid |= static_cast<u32>(flags) << 26;
    ZAN_LOG_INFO("Added flags, it is  \t\t0x%08X", static_cast<unsigned>(hwid));
    // A hardware id that was not read or not written leaves the sensor as it was: no restart, no new serial.
    if (!read || !setVariableSensor(node, CORVANE_IDX_SENSOR_VAR_HARDWARE_ID, hwid)) {
        ZAN_LOG_ERROR("Hardware id of node %?i not changed", static_cast<int>(node));
        return false;
    }
    ZAN_LOG_INFO("reboot JUP sensor");
    rebootSensor(0, true);

    ZAN_LOG_INFO("waiting for restart");
    const auto start = now();
    u32 internal = 0;
    while (true) {
        // Reset on each turn, so that a failed read counts as no answer. A nonzero version means
        // that the sensor is back. After 20 seconds the loop ends regardless, and the
        // serial-number read below then decides whether to go on.
        internal = 0;
        getVariableSensor(node, CORVANE_IDX_SENSOR_VAR_INTERNAL_FIRMWARE, &internal);
        waitMs(kRestartPollMs);
        if (internal != 0 || elapsedMs(start) >= kRestartWaitMs) {
            break;
        }
    }
    ZAN_LOG_INFO("Internal FW  \t\t0x%08X", static_cast<unsigned>(internal));
    ZAN_LOG_INFO("SN update (if needed)");

    u32 serial = 0;
    std::string oldText;
    if (!getSerialNumber(node, &serial, &oldText, false)) {
        return false;
    }
    // The last five characters are the number to carry over: "AB1200123" gives "00123". A text of
    // five or fewer is taken whole.
    const std::string shortText = oldText.size() > 5 ? oldText.substr(oldText.size() - 5) : oldText;
    ZAN_LOG_INFO("SN %s -> short format %s", oldText, shortText);
    std::string newText;
    // The write has to follow the restart, because setSerialNumber may read the hardware id again
    // to choose the form. Success needs the read-back too; if the write fails, newText stays empty
    // in the log line below.
    const bool changed = setSerialNumber(node, shortText.c_str()) && getSerialNumber(node, &serial, &newText, false);
    ZAN_LOG_INFO("SN %s to %s", oldText, newText);
    return changed;
}

} // namespace Corvane
