// Variable operations: one controller variable read or written, one sensor variable read, one variable of
// every sensor read or written.
#pragma once

#include "CommandLineArgs.h"
#include "GetMultipleSensorVariableMessage.h"
#include "GetSensorVariableMessage.h"
#include "GetVariableMessage.h"
#include "OperationContext.h"
#include "SetMultipleSensorVariableMessage.h"
#include "SetVariableMessage.h"

namespace Corvane {

int fillVarGet(GetVariableMessage &message, CommandLineArgs &args);
int fillVarSet(SetVariableMessage &message, CommandLineArgs &args);
int fillSensorVarGet(GetSensorVariableMessage &message, CommandLineArgs &args);
int fillMultipleSensorVarSet(SetMultipleSensorVariableMessage &message, CommandLineArgs &args);
int fillMultipleSensorVarGet(GetMultipleSensorVariableMessage &message, CommandLineArgs &args);

void readVariable(OperationContext &context);
void writeVariable(OperationContext &context);
void readSensorVariable(OperationContext &context);
// Writes only when the request gives exactly one value for each sensor the controller reports (at most six),
// so no sensor receives a value that the request did not give it.
void writeVariableOfEverySensor(OperationContext &context);
void readVariableOfEverySensor(OperationContext &context);

} // namespace Corvane
