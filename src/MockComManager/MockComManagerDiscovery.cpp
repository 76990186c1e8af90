// Sensors on the bus: node ids by serial number, automatically and reset, and discovery and the detected
// sensors, from the sensors the device file configures.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

#include "ConfigurationParams.h"
#include "ControllerStatus.h"
#include "DiscoveredSensorParam.h"
#include "SensorStatus.h"
#include "ZANPayloadStatus.h"

#include <algorithm>
#include <vector>

namespace Corvane {

using namespace MockDetail;

// Simulates how sensors get on the bus, with the configured sensor list as its only store.
// getSensorsDiscovery turns that list into entries and adds placeholders with id 0 for sensors
// still expected. setNodeIdsAutomatic takes those entries and calls setNodeId for each one without
// an id, and setNodeId appends a default sensor to the list and saves the device file. resetNodeId
// rewrites the identity and status of the sensors already listed. Wrong-typed members are handled
// by guarded or tolerant instead of throwing to the caller.
bool MockComManager::setNodeId(u8 nodeId, u32 serialNumber, bool)
{
    return guarded([&]() -> bool {
        if (!configuration || nodeId < 1 || nodeId > ZAN_PAYLOAD_SENSORS) {
            return false;
        }
        const std::string serialText = formatSerialNumber(serialNumber);
        std::uint32_t numSensors = 0;
        std::vector<SensorParam> sensors;
        // The count only has to be readable; its value is not used further on.
        if (!uint32Of(*configuration, "num_sensors", numSensors) || !configuredSensors(sensors)) {
            return false;
        }
        // A full list counts as success and leaves the configuration and the device file as they
        // were.
        if (sensors.size() >= ZAN_PAYLOAD_SENSORS) {
            return true;
        }
        for (const SensorParam &sensor : sensors) {
            std::uint8_t id = 0;
            // Neither the id nor the serial text may already be in the list. A sensor whose id
            // cannot be read is still compared by its serial text.
            if ((sensorIdOf(sensor, id) && id == nodeId) || serialTextOf(sensor) == serialText) {
                return false;
            }
        }
        // The results of both parsers are ignored, so an unreadable model does not refuse the
        // assignment; the initial values are there for that case.
        std::int32_t family = SensorFamilyUlvarV2;
        std::int32_t expectedType = 0;
        parseSensorFamily(textOf(*configuration, "sensors_model"), &family);
        parseExpectedSensorModelTypeAsRead(textOf(*configuration, "expected_sensors_model_type"), &expectedType);
        SensorParam sensor;
        fillDefaultSensor(sensor, nodeId, family, expectedType);
        sensors.push_back(sensor);
        configuration->setSensors(sensors);
        return saveDeviceFile(*configuration, true, false);
    });
}

bool MockComManager::resetNodeId()
{
    return guarded([&]() -> bool {
        std::int32_t family = 0;
        // Used as a gate only: without a readable sensors model nothing is changed, and the family
        // itself is not needed here.
        if (!parseSensorsModel(family)) {
            return false;
        }
        std::vector<SensorParam> sensors;
        configuredSensors(sensors);
        for (SensorParam &sensor : sensors) {
            // Only these five members are overwritten; the number of records, their order and
            // their other members stay.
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

// Gives each discovered entry without an id the lowest free one. With ids 1 and 3 taken, the next
// entry gets 2 and the one after it 4. The first refused assignment ends the loop and makes the
// result false, while assignments made before it stay.
bool MockComManager::setNodeIdsAutomatic(u8, u8 *assignedCount, u32 *highestNodeId)
{
    std::vector<DiscoveredSensorParam> discovered;
    if (!getSensorsDiscovery(discovered)) {
        return false;
    }
    // Indexed by node id itself, hence the extra element; index 0 stays unused, which lets 0 mean
    // "none free" below.
    std::array<bool, ZAN_PAYLOAD_SENSORS + 1> used{};
    std::vector<SensorParam> sensors;
    configuredSensors(sensors);
    for (const SensorParam &sensor : sensors) {
        std::uint8_t id = 0;
        if (sensorIdOf(sensor, id) && id >= 1 && id <= ZAN_PAYLOAD_SENSORS) {
            used[id] = true;
        }
    }
    bool ok = true;
    for (const DiscoveredSensorParam &entry : discovered) {
        std::uint8_t id = 0;
        // An entry whose id cannot be read is treated like one with id 0: it still needs an id.
        if (tolerant([&] { return entry.getId(id); }) && id != 0) {
            continue;
        }
        std::uint32_t freeId = 0;
        for (std::uint32_t candidate = 1; candidate <= ZAN_PAYLOAD_SENSORS; ++candidate) {
            if (!used[candidate]) {
                freeId = candidate;
                break;
            }
        }
        if (freeId == 0) {
            continue;
        }
        // Marked here because the list was read once before the loop and does not show the sensors
        // setNodeId adds.
        used[freeId] = true;
        const std::uint32_t serial = parseSerialNumber(entry.getSerialNumber().c_str(), false);
        if (!setNodeId(static_cast<u8>(freeId), serial, false)) {
            ok = false;
            break;
        }
        // Adds to the caller's value without clearing it, so the caller has to initialise the
        // counter.
        if (assignedCount != nullptr) {
            ++*assignedCount;
        }
    }
    if (highestNodeId != nullptr) {
        *highestNodeId = 0;
        // Counting down stops at 0, so the unsigned counter does not wrap.
        for (std::uint32_t candidate = ZAN_PAYLOAD_SENSORS; candidate >= 1; --candidate) {
            if (used[candidate]) {
                *highestNodeId = candidate;
                break;
            }
        }
    }
    return ok;
}

bool MockComManager::getDetectedSensors(ControllerStatus *controller, std::vector<SensorStatus> &sensors,
                                        u32 sensorCount, u32)
{
    return getSystemStatus(controller, sensors, sensorCount);
}

bool MockComManager::getSensorsDiscovery(std::vector<DiscoveredSensorParam> &result)
{
    std::vector<SensorParam> sensors;
    configuredSensors(sensors);
    for (const SensorParam &sensor : sensors) {
        std::uint8_t id = 0;
        // A sensor without a readable id gets no entry, which leaves room for one more placeholder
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
    const std::uint32_t numSensors = cappedNumSensors();
    // Numbering goes on from the entries already in the result, including any the caller passed
    // in. With two entries and a count of 4, i runs over 3 and 4 and gives "XM003" and "XM004".
    // The text has room for one digit, so i must not exceed 9.
    for (std::size_t i = result.size() + 1; i <= numSensors; ++i) {
        const std::string raw = std::string("XM00") + static_cast<char>('0' + i);
        const std::uint32_t value = parseShortSerialNumber(raw);
        DiscoveredSensorParam entry;
        entry.setId(0);
        entry.setSerialNumber(formatSerialNumber(value));
        entry.setModel(value);
        result.push_back(entry);
    }
    return true;
}

} // namespace Corvane
