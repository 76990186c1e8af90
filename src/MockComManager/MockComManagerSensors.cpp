// Node ids, discovery, sensor information and status, validation, RCS, alarms and debug information.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

#include "ConfigurationParams.h"
#include "ControllerStatus.h"
#include "DiscoveredSensorParam.h"
#include "SensorInfo.h"
#include "SensorStatus.h"

#include <algorithm>
#include <array>
#include <vector>

namespace Corvane {

using namespace MockDetail;

// Answers sensor requests from the simulated device's configuration, with no link behind it.
// Discovery lists the configured sensors and adds id-0 placeholders for the places that
// num_sensors still leaves open; automatic assignment turns those into sensors through setNodeId.
// Assigning and resetting change the configuration in memory and then save it, so later lists,
// discoveries and LED or alarm requests see the result. The list, status and discovery methods
// append to the caller's vector and never clear it. Much of the rest acknowledges the request with
// zeros or untouched outputs, while validation is refused.
bool MockComManager::checkSensorsState(u8 firstNode, u8 lastNode, u32 timeoutSeconds)
{
    (void)firstNode;
    (void)lastNode;
    (void)timeoutSeconds;
    return true;
}

// Adds a default sensor under the given id. A missing configuration, an id outside 1 to
// kMaxSensors, or an id or serial number already configured makes it return false with nothing
// changed.
bool MockComManager::setNodeId(u8 nodeId, u32 serialNumber, bool skipHolderReset)
{
    return guarded([&]() -> bool {
        (void)skipHolderReset;
        if (!configuration || nodeId < 1 || nodeId > kMaxSensors) {
            return false;
        }
        // Configured sensors hold their serial number as text, so the number is brought to the
        // same form before the comparison below.
        const std::string serialText = formatSerialNumber(serialNumber);
        std::uint32_t numSensors = 0;
        std::vector<SensorParam> sensors;
        // num_sensors only has to be readable here; its value does not limit how many sensors can
        // be added.
        if (!uint32Of(*configuration, "num_sensors", numSensors) || !configuredSensors(sensors)) {
            return false;
        }
        // A full list is acknowledged unchanged. This comes before the duplicate check, so even an
        // id in use gets true once the list is full.
        if (sensors.size() >= kMaxSensors) {
            return true;
        }
        for (const SensorParam &sensor : sensors) {
            std::uint8_t id = 0;
            if ((sensorIdOf(sensor, id) && id == nodeId) || serialTextOf(sensor) == serialText) {
                return false;
            }
        }
        std::int32_t family = SensorFamilyUlvarV2;
        std::int32_t expectedType = 0;
        // Neither parse result is checked: an unknown family or type does not stop the assignment.
        parseSensorFamily(textOf(*configuration, "sensors_model"), &family);
        parseExpectedSensorModelType(textOf(*configuration, "expected_sensors_model_type"), &expectedType);
        SensorParam sensor;
        fillDefaultSensor(sensor, nodeId, family, expectedType);
        sensors.push_back(sensor);
        configuration->setSensors(sensors);
        // Saving with the topology flag lays the sensors, their count, the dynamic configurations
        // and the nicknames over the stored file; network and fieldbus settings stay as stored.
        return saveDeviceFile(*configuration, true, false);
    });
}

bool MockComManager::resetNodeId()
{
    return guarded([&]() -> bool {
        std::int32_t family = 0;
        // The family itself is not used. The check refuses a reset when the model is unknown or no
        // configuration is loaded, which is what allows configuration to be dereferenced below.
        if (!parseSensorsModel(family)) {
            return false;
        }
        std::vector<SensorParam> sensors;
        configuredSensors(sensors);
        // Identity and state are blanked, but the sensors stay in the list with their ids.
        // Discovery therefore still reports them under those ids, and setNodeIdsAutomatic passes
        // over them.
        for (SensorParam &sensor : sensors) {
            sensor.setString("firmware_vers", kNotAvailable);
            sensor.setString("hardware_vers", kNotAvailable);
            sensor.setString("serial_number", "");
            sensor.setString("status_detail", "");
            sensor.setString("status", "Configuration/Booting");
        }
        configuration->setSensors(sensors);
        return saveDeviceFile(*configuration, true, false);
    });
}

// Gives each discovered entry without an id the lowest free one, in discovery order.
bool MockComManager::setNodeIdsAutomatic(u8 maxNodeId, u8 *assignedCount, u32 *highestNodeId)
{
    (void)maxNodeId;
    std::vector<DiscoveredSensorParam> discovered;
    if (!getSensorsDiscovery(discovered)) {
        return false;
    }
    // Indexed directly by node id, hence one element more than kMaxSensors; element 0 stays
    // unused.
    std::array<bool, kMaxSensors + 1> used{};
    std::vector<SensorParam> sensors;
    configuredSensors(sensors);
    for (const SensorParam &sensor : sensors) {
        std::uint8_t id = 0;
        // The range check keeps a stored id beyond the table from writing past its end.
        if (sensorIdOf(sensor, id) && id >= 1 && id <= kMaxSensors) {
            used[id] = true;
        }
    }
    bool ok = true;
    for (const DiscoveredSensorParam &entry : discovered) {
        std::uint8_t id = 0;
        // A non-zero id means the sensor is configured already; an id that cannot be read counts
        // as none.
        if (tolerant([&] { return entry.getId(id); }) && id != 0) {
            continue;
        }
        std::uint32_t freeId = 0;
        // With ids 1 and 3 in use, the first entry is offered 2 and the next one 4.
        for (std::uint32_t candidate = 1; candidate <= kMaxSensors; ++candidate) {
            if (!used[candidate]) {
                freeId = candidate;
                break;
            }
        }
        // Running out of ids is not a failure: the entry is left without one and the result stays
        // true.
        if (freeId == 0) {
            continue;
        }
        used[freeId] = true;
        const std::uint32_t serial = parseSerialNumber(entry.getSerialNumber().c_str(), false);
        // The first refusal ends the run. Each earlier call has saved its own sensor, so those
        // assignments remain.
        if (!setNodeId(static_cast<u8>(freeId), serial, false)) {
            ok = false;
            break;
        }
        // The counter is only incremented, so the caller must set its starting value.
        if (assignedCount != nullptr) {
            ++*assignedCount;
        }
    }
    // Reported after a failed run too, and counts ids that were in use before; 0 means no id is
    // used.
    if (highestNodeId != nullptr) {
        *highestNodeId = 0;
        for (std::uint32_t candidate = kMaxSensors; candidate >= 1; --candidate) {
            if (used[candidate]) {
                *highestNodeId = candidate;
                break;
            }
        }
    }
    return ok;
}

// Appends kMaxSensors entries whatever count is asked for; places beyond the configured sensors
// get a not-available serial number and zero versions.
bool MockComManager::getSensorsList(std::vector<SensorInfo> &result, u32 configuredSensorCount)
{
    (void)configuredSensorCount;
    std::vector<SensorParam> sensors;
    configuredSensors(sensors);
    for (std::uint32_t node = 1; node <= kMaxSensors; ++node) {
        SensorInfo info;
        info.setId(static_cast<std::uint8_t>(node));
        if (node <= sensors.size()) {
            // Sensors are taken by position: entry 1 describes the first one in the list, whatever
            // id it carries.
            const SensorParam &sensor = sensors[node - 1];
            const std::string serial = serialTextOf(sensor);
            info.setSerialNumber(serial, parseSerialNumber(serial.c_str(), true));
            info.setFirmwareVers(parseVersion(textOf(sensor, "firmware_vers"), false));
            info.setHardwareVers(parseVersion(textOf(sensor, "hardware_vers"), false));
            std::uint32_t word = 0;
            // A word missing from the configuration is not set, so the entry keeps what a new
            // SensorInfo holds.
            if (uint32Of(sensor, "hwid", word)) {
                info.setHwid(word);
            }
            if (uint32Of(sensor, "extcap", word)) {
                info.setExtcap(word);
            }
        } else {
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
    // Entries the caller already had in the vector lie before this index and are left alone.
    const std::size_t start = result.size();
    getSensorsList(result, sensorCount);
    std::vector<SensorParam> sensors;
    configuredSensors(sensors);
    for (std::size_t i = start; i < result.size(); ++i) {
        SensorInfo &info = result[i];
        // Entries above the requested count stay in the result without a family: for a count of 2,
        // only ids 1 and 2 are looked up.
        if (info.getId() > sensorCount) {
            continue;
        }
        for (const SensorParam &sensor : sensors) {
            std::uint8_t id = 0;
            std::int32_t family = 0;
            // Here the sensor is matched by its own id, not by position, and its model must parse
            // to a family.
            if (sensorIdOf(sensor, id) && id == info.getId() && parseSensorFamily(textOf(sensor, "model"), &family)) {
                info.setFamily(family);
                break;
            }
        }
    }
    return true;
}

bool MockComManager::getFwHwRevSensor(u8 node, u8 variable, u32 *value, bool retry)
{
    (void)node;
    (void)variable;
    (void)retry;
    if (value != nullptr) {
        *value = 0;
    }
    return true;
}

// The range includes both ends: first 2 and last 4 clear three words, which the caller's table
// must hold. A reversed range writes nothing and still succeeds.
bool MockComManager::getControllerFwHwRev(u8 first, u8 last, u32 *values)
{
    if (values != nullptr && last >= first) {
        std::fill(values, values + (last - first + 1), 0u);
    }
    return true;
}

// Writes one value for all sensors, chosen by the configured family and not by each sensor's
// stored firmware_vers_internal. The table must have room for count words.
void MockComManager::getSensorsInternalFw(u32 count, u32 *values)
{
    if (values == nullptr) {
        return;
    }
    std::int32_t family = SensorFamilyUlvarV2;
    parseSensorsModel(family);
    // 0x5001A reads as 5.0.26 in the layout where 0x50021 is 5.0.33, so a Jup sensor reports less
    // than the firmware environmentalRobustness leaves after an update.
    const u32 value = family == SensorFamilyJup ? 0x5001Au : 0u;
    std::fill(values, values + count, value);
}

bool MockComManager::getSystemStatus(ControllerStatus *controller, std::vector<SensorStatus> &sensors,
                                     u32 sensorCount)
{
    if (controller == nullptr) {
        return false;
    }
    // Running, no error, no OSSD or input set, dynamic configuration 1.
    ControllerStatus status;
    status.setFromSystemStatus(0, 0, 0xF0, 0, 0, 0, 0, 1);
    status.setTeachinFeedback(0);
    *controller = status;

    std::int32_t family = 0;
    // The controller status is already filled in at this point, so an unknown model returns false
    // with that status written but no sensor added.
    if (!parseSensorsModel(family)) {
        return false;
    }
    // Nodes run from 1 to the caller's count, capped at kMaxSensors; the number of configured
    // sensors plays no part.
    const u32 count = std::min<u32>(sensorCount, kMaxSensors);
    for (u32 node = 1; node <= count; ++node) {
        SensorStatus sensor;
        sensor.setId(static_cast<std::uint8_t>(node));
        sensor.setErrorContext(family);
        sensor.setRunning(true);
        sensor.setError(0, 0, 0, 0);
        sensor.setInBoot(false);
        sensor.setLevelAndConfiguring(false, false);
        sensor.addFieldStatus({});
        sensors.push_back(sensor);
    }
    return true;
}

bool MockComManager::getDetectedSensors(ControllerStatus *controller, std::vector<SensorStatus> &sensors,
                                        u32 sensorCount, u32 sensorsModel)
{
    (void)sensorsModel;
    return getSystemStatus(controller, sensors, sensorCount);
}

bool MockComManager::getSensorsDiscovery(std::vector<DiscoveredSensorParam> &result)
{
    std::vector<SensorParam> sensors;
    configuredSensors(sensors);
    for (const SensorParam &sensor : sensors) {
        std::uint8_t id = 0;
        // A sensor without a readable id is left out, which leaves its place to a placeholder
        // below.
        if (!sensorIdOf(sensor, id)) {
            continue;
        }
        DiscoveredSensorParam entry;
        entry.setId(id);
        const std::string serial = serialTextOf(sensor);
        entry.setSerialNumber(serial);
        entry.setModel(parseSerialNumber(serial.c_str(), false));
        result.push_back(entry);
    }
    // The cap keeps the place number to a single digit, which the character arithmetic below
    // relies on.
    const std::uint32_t numSensors = cappedNumSensors();
    // Starting from an empty result, two listed sensors and a num_sensors of 4 give placeholders
    // for places 3 and 4, built from XM003 and XM004.
    for (std::size_t i = result.size() + 1; i <= numSensors; ++i) {
        const std::string raw = std::string("XM00") + static_cast<char>('0' + i);
        const std::uint32_t value = parseShortSerialNumber(raw);
        DiscoveredSensorParam entry;
        // Id 0 marks a sensor without a node id; setNodeIdsAutomatic picks its entries by it.
        entry.setId(0);
        entry.setSerialNumber(formatSerialNumber(value));
        entry.setModel(value);
        result.push_back(entry);
    }
    return true;
}

// Always fails and leaves the caller's lists and controller status untouched.
bool MockComManager::startValidation(std::vector<SensorValidation> *validation, std::vector<SensorStatus> *sensors,
                                     ControllerStatus *controller, u32 sensorCount)
{
    (void)validation;
    (void)sensors;
    (void)controller;
    (void)sensorCount;
    ZAN_LOG_ERROR("Validation is not available on the mock device");
    return false;
}

bool MockComManager::getTargetRcs(u8 node)
{
    (void)node;
    return true;
}

bool MockComManager::getHeatmap(u8 node)
{
    (void)node;
    return true;
}

bool MockComManager::startRcsAcquisition(u8 node)
{
    (void)node;
    return true;
}

bool MockComManager::getTargetRcsValues(u8 node, RcsValueEntry *entries)
{
    // The simulated sensor reports no values: every entry stays as it was.
    (void)node;
    (void)entries;
    return true;
}

// Success here does not mean that a file exists: nothing is written at zipFilePath.
bool MockComManager::getSensorDebugInfo(u8 firstSensor, u8 lastSensor, const char *zipFilePath)
{
    (void)firstSensor;
    (void)lastSensor;
    (void)zipFilePath;
    return true;
}

bool MockComManager::getSingleSensorDebugInfo(u8 node, Poco::Buffer<char> *buffer)
{
    (void)node;
    (void)buffer;
    return true;
}

// Only the dynamic configuration id is written; the validation list stays as the caller passed it.
bool MockComManager::snapshotAlarmInfo(std::vector<SensorValidation> *validation, u8 *dynamicConfigId)
{
    (void)validation;
    if (dynamicConfigId != nullptr) {
        *dynamicConfigId = 0;
    }
    return true;
}

bool MockComManager::blinkLed(u8 node)
{
    return hasSensorWithId(node);
}

bool MockComManager::getNodeAlarmStatus(u8 node, u32 *status)
{
    // An unknown node fails before status is touched, so the caller's word keeps its old value.
    if (!hasSensorWithId(node)) {
        return false;
    }
    if (status != nullptr) {
        *status = 0;
    }
    return true;
}

bool MockComManager::fixAngle()
{
    return true;
}

} // namespace Corvane
