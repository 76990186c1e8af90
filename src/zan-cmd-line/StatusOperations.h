// Status operations: controller and sensor status, blink, sensor test, alarm information, the validation
// stream, revisions and statistics (codes 37, 40, 44, 45, 50, 97, 103). The validation stream, the alarm
// information and the statistics are built; the other rows answer with notInThisBuild.
#pragma once

#include "AlarmInfoMessage.h"
#include "CommandLineArgs.h"
#include "GetStatisticsMessage.h"
#include "OperationContext.h"
#include "ValidationMessage.h"

#include <chrono>

namespace Corvane {

class IByteSource;

int fillValidation(ValidationMessage &message, CommandLineArgs &args);
int fillAlarmInfo(AlarmInfoMessage &message, CommandLineArgs &args);

// "system_validation": one validation line per cycle until input, end of input or SIGINT, then the bare
// reply of the last cycle.
void validationStream(OperationContext &context);
// The stream reading its stop from `input`; `cycles`, when given, counts the cycles made.
void validationStream(OperationContext &context, IByteSource &input, unsigned long *cycles = nullptr);
int fillStatistics(GetStatisticsMessage &message, CommandLineArgs &args);
// "statistics_get": the sensor-bus statistics as named numbers.
void statistics(OperationContext &context);
// "alarminfo": one validation record per sensor from the alarm snapshot.
void alarmInfo(OperationContext &context);

} // namespace Corvane
