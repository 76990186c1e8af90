// Firmware and hardware versions that the configuration tools assume for a sensor of a known model type, and
// the identity the mock device gives its default sensors of that type. One table for the configuration merge,
// the mock device's load rule and its default sensors.
#pragma once

#include <cstdint>
#include <span>

namespace Corvane {

struct SensorModelDefaults {
    std::uint8_t modelType; // the model index of the hardware id (getSensorModelType)
    const char *firmware;
    const char *hardware;
    // The mock device sets these versions on every load, not only when it merges a new sensor.
    bool setOnMockLoad;
    // Hardware id and capability word of the mock's default sensors of this type; 0 when it builds none.
    std::uint32_t defaultHwid;
    std::uint32_t defaultExtcap;
    // The type of the same sensor's "L" model, which a conversion makes of it; 0 when it has none.
    std::uint8_t longRangeType = 0;
};

std::span<const SensorModelDefaults> sensorModelDefaultsTable();

// The row of a model type; null for a type without assumed versions.
const SensorModelDefaults *findSensorModelDefaults(std::uint8_t modelType);

// The row of the mock's default sensors for an expected-model-type code of the JUP family: a combined code takes
// the first model of its pair, and any code without a row of its own the base model.
const SensorModelDefaults &defaultJupSensor(std::int32_t expectedType);

// The type a model conversion makes of a sensor of `modelType`: to its "L" model, or back from it; 0 when the
// type has no such counterpart.
std::uint32_t longRangeModelType(std::uint32_t modelType);
std::uint32_t plainModelType(std::uint32_t longRangeType);

} // namespace Corvane
