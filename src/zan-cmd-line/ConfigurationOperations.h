// Configuration operations: read, write and commit the configuration, the factory resets (the controller's and
// one sensor's) and the dynamic default parameters.
#pragma once

#include "CommandLineArgs.h"
#include "CommitMessage.h"
#include "FactoryResetMessage.h"
#include "GetConfigurationMessage.h"
#include "OperationContext.h"
#include "SensorFactoryResetMessage.h"
#include "SetConfigurationMessage.h"

namespace Corvane {

int fillCommit(CommitMessage &message, CommandLineArgs &args);
// Op::FactoryResetNoCheck when "no_check" is set, else Op::FactoryReset.
int fillFactoryReset(FactoryResetMessage &message, CommandLineArgs &args);
int fillSensorFactoryReset(SensorFactoryResetMessage &message, CommandLineArgs &args);

void readConfiguration(OperationContext &context);
void writeConfiguration(OperationContext &context);
void commitConfiguration(OperationContext &context);
void factoryReset(OperationContext &context);
void factoryResetWithoutCheck(OperationContext &context);
void resetDynamicDefaults(OperationContext &context);
void sensorFactoryReset(OperationContext &context);

} // namespace Corvane
