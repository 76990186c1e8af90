// Status operations: controller and sensor status, blink, sensor test, alarm information, the validation
// stream, controller revisions and statistics (codes 37, 40, 44, 45, 50, 97, 103). Of the handlers only the
// controller revisions are part of this build; the other rows answer with notInThisBuild.
#pragma once

#include "AlarmInfoMessage.h"
#include "BlinkSensorMessage.h"
#include "CommandLineArgs.h"
#include "GetRevMessage.h"
#include "GetStatusMessage.h"
#include "OperationContext.h"
#include "SensorTestMessage.h"
#include "ValidationMessage.h"

#include <chrono>

namespace Corvane {

int fillStatusGet(GetStatusMessage &message, CommandLineArgs &args);
int fillBlinkSensor(BlinkSensorMessage &message, CommandLineArgs &args);
int fillSensorTest(SensorTestMessage &message, CommandLineArgs &args);
int fillValidation(ValidationMessage &message, CommandLineArgs &args);
int fillAlarmInfo(AlarmInfoMessage &message, CommandLineArgs &args);
int fillControllerRev(GetRevMessage &message, CommandLineArgs &args);

// The controller fills some revision texts only a while after it starts: the read is repeated, a second
// apart, until the texts of its type are there or this long has passed.
inline constexpr std::chrono::seconds kRevisionWaitLimit{15};

void readControllerRevisions(OperationContext &context); // 97

} // namespace Corvane
