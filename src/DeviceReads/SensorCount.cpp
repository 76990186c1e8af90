/*
 * Reads the controller's sensor count and the identity records of its sensors, choosing the record
 * operation by what the controller supports. The count to pass to readSensorRecords is the capped
 * one from readSensorCount.
 */
#include "SensorCount.h"

#include "CapabilityFlags.h"
#include "SensorInfo.h"
#include "ZANControllerVariables.h"

namespace Corvane {

std::optional<u32> readReportedSensorCount(IComManager &device)
{
    u32 count = 0;
    if (!device.getVariable(CORVANE_IDX_PARAM_NUM_SENSORS, CORVANE_IDX_PARAM_NUM_SENSORS, &count)) {
        return std::nullopt;
    }
    return count;
}

std::optional<u32> readSensorCount(IComManager &device)
{
    const std::optional<u32> reported = readReportedSensorCount(device);
    if (!reported) {
        return std::nullopt;
    }
    return sensorPlaces(*reported);
}

bool readSensorRecords(IComManager &device, std::vector<SensorInfo> &records, u32 count)
{
    if (controllerHas(kSensorHardwareIdRevision)) {
        // The cast keeps the low 8 bits: a count of 256 would ask for 0 sensors.
        return device.getSensorsInfoRev(records, static_cast<u8>(count));
    }
    return device.getSensorsList(records, count);
}

} // namespace Corvane
