// Identity: the sensors' records and revisions, the controller's revisions and the serial numbers.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

#include "ConfigurationParams.h"
#include "SensorInfo.h"
#include "ZANPayloadStatus.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Corvane {

using namespace MockDetail;

// Answers identity queries from the configured sensors and the controller's own members, reading
// them tolerantly and changing nothing. getSensorsList makes one record per possible node, and
// getSensorsInfoRev builds on it by adding the sensor family. The list is filled by position, the
// first configured sensor being node 1, whereas the family and the internal firmware are looked up
// by the stored id. Revision queries without simulated data answer with zeros.
bool MockComManager::getSensorsList(std::vector<SensorInfo> &result, u32)
{
    std::vector<SensorParam> sensors;
    configuredSensors(sensors);
    for (std::uint32_t node = 1; node <= ZAN_PAYLOAD_SENSORS; ++node) {
        SensorInfo info;
        info.setId(static_cast<std::uint8_t>(node));
        if (node <= sensors.size()) {
            const SensorParam &sensor = sensors[node - 1];
            const std::string serial = serialTextOf(sensor);
            info.setSerialNumber(serial, parseSerialNumber(serial.c_str(), true));
            info.setFirmwareVers(parseVersion(textOf(sensor, "firmware_vers"), false));
            info.setHardwareVers(parseVersion(textOf(sensor, "hardware_vers"), false));
            std::uint32_t word = 0;
            // The setters run only after a successful read, so a missing "extcap" cannot take over
            // the "hwid" value left in the shared variable.
            if (uint32Of(sensor, "hwid", word)) {
                info.setHwid(word);
            }
            if (uint32Of(sensor, "extcap", word)) {
                info.setExtcap(word);
            }
        } else {
            // Nodes beyond the configured sensors still get a record, so the result grows by
            // ZAN_PAYLOAD_SENSORS entries on each call.
            info.setSerialNumber(kNotAvailable, 0);
            info.setFirmwareVers(0);
            info.setHardwareVers(0);
        }
        result.push_back(info);
    }
    return true;
}

bool MockComManager::getSensorsInfoRev(std::vector<SensorInfo> &result, u8 sensorCount)
{
    // getSensorsList appends, so records the caller already had lie before this index and are left
    // alone.
    const std::size_t start = result.size();
    getSensorsList(result, sensorCount);
    std::vector<SensorParam> sensors;
    configuredSensors(sensors);
    for (std::size_t i = start; i < result.size(); ++i) {
        SensorInfo &info = result[i];
        // The count limits only who gets a family, not how many records are returned: with 2, the
        // records for node 3 and up stay in the result without one.
        if (info.getId() > sensorCount) {
            continue;
        }
        for (const SensorParam &sensor : sensors) {
            std::uint8_t id = 0;
            std::int32_t family = 0;
            // The search ends only when the id matches and the model parses; otherwise the next
            // sensor is tried.
            if (sensorIdOf(sensor, id) && id == info.getId() && parseSensorFamily(textOf(sensor, "model"), &family)) {
                info.setFamily(family);
                break;
            }
        }
    }
    return true;
}

bool MockComManager::getFwHwRevSensor(u8, u8, u32 *value, bool)
{
    if (value != nullptr) {
        *value = 0;
    }
    return true;
}

bool MockComManager::getControllerFwHwRev(u8 first, u8 last, u32 *values)
{
    // Both ends are included: first 2 and last 4 write three zeros, and the buffer must have room
    // for them. A reversed range writes nothing and still succeeds.
    if (values != nullptr && last >= first) {
        std::fill(values, values + (last - first + 1), 0u);
    }
    return true;
}

void MockComManager::getSensorsInternalFw(u32 count, u32 *values)
{
    if (values == nullptr) {
        return;
    }
    // The starting family is for a model that cannot be parsed; it leads to the default 0, as only
    // the JUP family has a firmware default.
    std::int32_t family = SensorFamilyUlvarV2;
    parseSensorsModel(family);
    const u32 familyDefault = family == SensorFamilyJup ? kDefaultJupInternalFirmware : 0u;
    std::vector<SensorParam> sensors;
    configuredSensors(sensors);
    for (u32 i = 0; i < count; ++i) {
        // A sensor that is not there or not connected does not answer: 0, as a controller reads it.
        const SensorParam *sensor = sensorWithId(sensors, i + 1);
        std::uint32_t connected = 1;
        // "connected" counts only when it can be read, so a sensor without it is taken as
        // connected.
        if (sensor == nullptr || (uint32Of(*sensor, "connected", connected) && connected == 0)) {
            values[i] = 0;
            continue;
        }
        // "5.0.26" becomes 5 << 16 | 0 << 8 | 26, which is 0x5001A. A text such as "5.0" or
        // "5.0.300" gives no word, and the family default is used.
        values[i] = internalFirmwareWord(textOf(*sensor, "firmware_vers_internal")).value_or(familyDefault);
    }
}

bool MockComManager::changeSensorSerialFormat(u8, u8, u8)
{
    return true;
}

bool MockComManager::setSerialNumber(u8, const char *)
{
    return true;
}

bool MockComManager::getSerialNumber(u8 node, u32 *serial, std::string *text, bool)
{
    std::string value;
    bool known = false;
    // Node 0 stands for the controller id and node 10 for the producer text. For other nodes, or
    // without a configuration, the serial is 0, the caller's text is left untouched and the call
    // still succeeds.
    if (configuration && node == 0) {
        value = textOf(*configuration, "controller_id");
        known = true;
    } else if (configuration && node == 10) {
        value = textOf(*configuration, "controller_producer");
        known = true;
    }
    if (serial != nullptr) {
        *serial = known ? parseShortSerialNumber(value) : 0;
    }
    if (known && text != nullptr) {
        *text = value;
    }
    return true;
}

} // namespace Corvane
