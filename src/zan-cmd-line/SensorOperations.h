// Sensor operations: node ids, discovery, model, revisions, serial numbers and field sets (codes 8, 9, 77, 78,
// 79, 98, 118, 125, 132).
#pragma once

#include "CommandLineArgs.h"
#include "GetSensorRevMessage.h"
#include "OperationContext.h"

#include <cstdint>

namespace Corvane {

int fillSensorRev(GetSensorRevMessage &message, CommandLineArgs &args);

void readSensorRevisions(OperationContext &context); // 98
void convertSensorSerials(OperationContext &context); // 118

// The 32-bit serial number of a sensor whose serial number is still in the 24-bit form: the hardware revision
// and index of its hardware id above the number of its five-digit serial text. None (0) when the code is not
// a 24-bit serial number of five digits, or its number is 0.
std::uint32_t longSerialNumberOf(std::uint32_t code24, std::uint32_t hwid);

} // namespace Corvane
