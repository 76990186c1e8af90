// Sensor operations: the sensors' revisions and the conversion of their serial numbers (node ids, discovery,
// model and field sets are the sensor bus's, SensorBusOperations.h).
#pragma once

#include "CommandLineArgs.h"
#include "GetSensorRevMessage.h"
#include "OperationContext.h"

#include <cstdint>

namespace Corvane {

void readSensorRevisions(OperationContext &context);
void convertSensorSerials(OperationContext &context);

// The 32-bit serial number of a sensor whose serial number is still in the 24-bit form: the hardware revision
// and index of its hardware id above the number of its five-digit serial text. None (0) when the code is not
// a 24-bit serial number of five digits, or its number is 0.
std::uint32_t longSerialNumberOf(std::uint32_t code24, std::uint32_t hwid);

} // namespace Corvane
