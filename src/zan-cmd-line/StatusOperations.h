// Status operations: controller and sensor status, blink, sensor test, alarm information, the validation
// stream, revisions and statistics.
#pragma once

#include "AlarmInfoMessage.h"
#include "BlinkSensorMessage.h"
#include "CommandLineArgs.h"
#include "GetRevMessage.h"
#include "GetStatisticsMessage.h"
#include "GetStatusMessage.h"
#include "OperationContext.h"
#include "SensorTestMessage.h"
#include "ValidationMessage.h"

#include <chrono>

namespace Corvane {

class IByteSource;

int fillBlinkSensor(BlinkSensorMessage &message, CommandLineArgs &args);
int fillSensorTest(SensorTestMessage &message, CommandLineArgs &args);

// The controller fills some revision texts only a while after it starts: the read is repeated, a second
// apart, until the texts of its type are there or this long has passed.
inline constexpr std::chrono::seconds kRevisionWaitLimit{15};

void readControllerRevisions(OperationContext &context);

// "system_validation": one validation line per cycle until input, end of input or SIGINT, then the bare
// reply of the last cycle.
void validationStream(OperationContext &context);
// The stream reading its stop from `input`; `cycles`, when given, counts the cycles made.
void validationStream(OperationContext &context, IByteSource &input, unsigned long *cycles = nullptr);
// "statistics_get": the sensor-bus statistics as named numbers.
void statistics(OperationContext &context);
// "status_get": the controller's status, each sensor's status and each sensor's identity.
void readStatus(OperationContext &context);
// "blink_sensor": the LED of one sensor blinks.
void blinkSensor(OperationContext &context);
// "sensor_test": polls one sensor's alarm status, at most 30 times, until it reports a detection ("click").
void sensorTest(OperationContext &context);
// "alarminfo": one validation record per sensor from the alarm snapshot.
void alarmInfo(OperationContext &context);

} // namespace Corvane
