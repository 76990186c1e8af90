// The field set of one R620A sensor as "r620a_cfg_set" gives it: shape, up to four fields and, for the 3D
// shape, the sensor's mounting position and orientation. The members follow the order and widths of the
// controller's field record and per-sensor block, into which the field-set operation copies them.
#pragma once

#include <cstdint>

namespace Corvane {

struct R620AFieldRecord {
    std::uint8_t used = 0;
    std::uint8_t workingMode = 0;
    std::uint16_t restartTimeout = 0;
    std::uint8_t staticObjectsDetection = 0;
    std::uint8_t reserved1 = 0;
    std::uint16_t rcsGain = 0; // 100 x gain + 2000
    std::uint8_t is3d = 0;
    std::uint8_t reserved2 = 0;
    std::uint16_t maxRangeCm = 0;
    std::uint16_t minRangeCm = 0;
    std::uint16_t azFovMin = 0;
    std::uint16_t azFovMax = 0;
    std::uint16_t elFovMinOrCorridorLeft = 0;
    std::uint16_t elFovMaxOrCorridorRight = 0;
    std::uint16_t box[6] = {}; // x_min, x_max, y_min, y_max, z_min, z_max (3D only)
    std::uint8_t cuboidTail = 0;
    std::uint8_t reserved3 = 0;
};

struct R620ASensorConfig {
    static constexpr std::uint8_t kShapeCone = 4;
    static constexpr std::uint8_t kShapeCone3d = 5;

    std::uint8_t shapeCode = 0;
    std::uint8_t firstFieldset = 0;
    std::uint8_t reservedAfterShape = 0; // copied as the field set's own byte
    std::uint8_t reserved0 = 0;
    R620AFieldRecord fields[4];
    // The sensor block.
    std::uint8_t blockReserved = 0;
    std::uint8_t fovKind = 0; // 3D only: classic 0, corridor 1, cuboid_h 2, cuboid_v 3
    std::uint8_t marker = 0;  // 3D only: 255
    std::uint8_t blockReserved2 = 0;
    std::int32_t positionX = 0;
    std::int32_t positionY = 0;
    std::int32_t positionZ = 0;
    std::uint16_t positionEl = 0;
    std::uint16_t positionRo = 0;
    std::uint16_t positionAz = 0;
    std::uint16_t sensorEl = 0;
    std::uint16_t sensorRo = 0;
    std::uint16_t sensorAz = 0;
    std::uint16_t sensorHeight = 0;
    std::uint32_t one = 0;  // 3D only: 1
    std::uint16_t zero = 0; // 3D only: 0
    std::uint8_t reservedTail[20] = {};
};

} // namespace Corvane
