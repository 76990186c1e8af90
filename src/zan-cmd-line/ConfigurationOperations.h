// Configuration operations: read, write and commit the configuration, and the factory resets (codes 7, 17,
// 18, 25, 26, 43, 51).
#pragma once

#include "CommandLineArgs.h"
#include "CommitMessage.h"
#include "FactoryResetMessage.h"
#include "GetConfigurationMessage.h"
#include "OperationContext.h"
#include "SensorFactoryResetMessage.h"
#include "SetConfigurationMessage.h"

namespace Corvane {

// Fills of the record from the command objects.
int fillConfigurationGet(GetConfigurationMessage &message, CommandLineArgs &args);
int fillConfigurationSet(SetConfigurationMessage &message, CommandLineArgs &args);
int fillCommit(CommitMessage &message, CommandLineArgs &args);
// 51 when "no_check" is set, else 17.
int fillFactoryReset(FactoryResetMessage &message, CommandLineArgs &args);
int fillSensorFactoryReset(SensorFactoryResetMessage &message, CommandLineArgs &args);

void readConfiguration(OperationContext &context);        // 25
void writeConfiguration(OperationContext &context);       // 26
void commitConfiguration(OperationContext &context);      // 7
void factoryReset(OperationContext &context);             // 17
void factoryResetWithoutCheck(OperationContext &context); // 51
void resetDynamicDefaults(OperationContext &context);     // 18
void sensorFactoryReset(OperationContext &context);       // 43

} // namespace Corvane
