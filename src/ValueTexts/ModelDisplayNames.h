// Names under which each edition of the controller shows the control unit and its sensors.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Corvane {

constexpr std::size_t kSensorModelColumns = 8;
constexpr std::size_t kSensorModelRows = 4;

// Addressed as edition row * 8 + column (ULVAR sensor, then the JUP models).
extern const std::array<const char *, kSensorModelColumns * kSensorModelRows> SensorModelNames;

// Row of the edition that the customer code's first two characters name: 1 "KF", 2 "JX", 3 "YQ", else 0.
std::int32_t getEditionIndex(std::string customerCode);
std::string getControllerDisplayName(std::string customerCode, std::string modelCode);
std::string getSensorDisplayName(std::string customerCode, std::string sensorFamily, std::string sensorModel);
std::string getUnitKindName(std::string customerCode);

} // namespace Corvane
