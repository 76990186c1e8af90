#include "SensorModelDefaults.h"

#include <array>

namespace Corvane {

namespace {

// The mock's load rule names the W and WL models only; the base and MLR models (types 2 and 3) keep the
// versions their file holds. A model conversion turns W into WL and WT into WLT, and back.
constexpr std::array<SensorModelDefaults, 11> kTable{{
    {2, "3.0", "2.1", false, 0xB0005, 3},       // R610A
    {3, "3.0", "2.1", false, 0xF0003, 6},       // R610A-MLR
    {4, "5.0", "2.1", true, 0x130005, 0x73, 6}, // R610A-W
    {5, "5.0", "1.0", true, 0x141005, 0x73, 7}, // R630A-W
    {6, "5.0", "2.1", true, 0x1B0005, 0x77},    // R610A-WL
    {7, "5.0", "1.0", true, 0x1C1005, 0x77},    // R630A-WL
    {9, "5.0", "2.1", false, 0, 0, 11},         // R610A-WT
    {10, "5.0", "1.0", false, 0, 0, 12},        // R630A-WT
    {11, "5.0", "2.1", false, 0, 0},            // R610A-WLT
    {12, "5.0", "1.0", false, 0, 0},            // R630A-WLT
    {13, "5.0", "2.1", false, 0, 0},            // R610A-WR
}};

constexpr std::uint8_t kBaseModel = 2;

} // namespace

std::span<const SensorModelDefaults> sensorModelDefaultsTable()
{
    return kTable;
}

const SensorModelDefaults *findSensorModelDefaults(std::uint8_t modelType)
{
    for (const SensorModelDefaults &row : kTable) {
        if (row.modelType == modelType) {
            return &row;
        }
    }
    return nullptr;
}

const SensorModelDefaults &defaultJupSensor(std::int32_t expectedType)
{
    std::uint8_t modelType = kBaseModel;
    switch (expectedType) {
    case 3: modelType = 3; break;
    case 4:
    case 0x0504: modelType = 4; break;
    case 5: modelType = 5; break;
    case 6:
    case 0x0706: modelType = 6; break;
    case 7: modelType = 7; break;
    default: break;
    }
    return *findSensorModelDefaults(modelType);
}

std::uint32_t longRangeModelType(std::uint32_t modelType)
{
    for (const SensorModelDefaults &row : kTable) {
        if (row.modelType == modelType) {
            return row.longRangeType;
        }
    }
    return 0;
}

std::uint32_t plainModelType(std::uint32_t longRangeType)
{
    for (const SensorModelDefaults &row : kTable) {
        if (row.longRangeType != 0 && row.longRangeType == longRangeType) {
            return row.modelType;
        }
    }
    return 0;
}

} // namespace Corvane
