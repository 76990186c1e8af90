// The controller's sensor count (variable 16) as the device operations and the front end read it, and the
// identity records of the sensors it counts.
#pragma once

#include "IComManager.h"
#include "ZANPayloadStatus.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace Corvane {

class SensorInfo;

// The count as the controller reports it; none when it cannot be read.
std::optional<u32> readReportedSensorCount(IComManager &device);

// A reported count as the number of the bus's sensor places it fills: the controller has six, and a larger count
// would index past the tables of six and widen the sensor masks.
constexpr u32 sensorPlaces(u32 reportedCount)
{
    return std::min<u32>(reportedCount, ZAN_PAYLOAD_SENSORS);
}

// The reported count as places; none when it cannot be read.
std::optional<u32> readSensorCount(IComManager &device);

// The identity records of sensors 1 to `count` (places): with the hardware id from the revision that reports it,
// else the plain list.
bool readSensorRecords(IComManager &device, std::vector<SensorInfo> &records, u32 count);

} // namespace Corvane
