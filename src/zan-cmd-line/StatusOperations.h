// Status operations: controller and sensor status, blink, sensor test, alarm information, the validation
// stream, revisions and statistics (codes 37, 40, 44, 45, 50, 97, 103). Only the requests' fills are part of
// this build; their rows answer with notInThisBuild.
#pragma once

#include "AlarmInfoMessage.h"
#include "CommandLineArgs.h"
#include "ValidationMessage.h"

namespace Corvane {

int fillValidation(ValidationMessage &message, CommandLineArgs &args);
int fillAlarmInfo(AlarmInfoMessage &message, CommandLineArgs &args);

} // namespace Corvane
