// Firmware updates and the sensor upgrade procedure (codes 81, 82, 83, 120). Only the request's fill is part
// of this build; the rows answer with notInThisBuild.
#pragma once

#include "CommandLineArgs.h"
#include "FirmwareUpdateMessage.h"

namespace Corvane {

// Chooses the update by the target: 83 "secure", 82 "jup", 81 any other.
int fillFirmwareUpdate(FirmwareUpdateMessage &message, CommandLineArgs &args);

} // namespace Corvane
