// Sensor bus operations: node ids by hand, reset and automatic, sensor discovery, the sensor model, one R620A
// sensor's field set and the automatic addition of sensors (codes 8, 9, 77, 78, 79, 125, 132).
#pragma once

#include "AddSensorsAutomaticMessage.h"
#include "CommandLineArgs.h"
#include "OperationContext.h"
#include "ResetSensorsIdMessage.h"
#include "SensorsDiscoveryMessage.h"
#include "SetR620ASensorConfigurationMessage.h"
#include "SetSensorIdMessage.h"
#include "SetSensorsIdAutomaticMessage.h"
#include "SetSensorsModelMessage.h"

namespace Corvane {

int fillSensorIdAssign(SetSensorIdMessage &message, CommandLineArgs &args);
int fillSensorsIdReset(ResetSensorsIdMessage &message, CommandLineArgs &args);
int fillSensorsIdAssignAutomatic(SetSensorsIdAutomaticMessage &message, CommandLineArgs &args);
int fillSensorsAddAutomatic(AddSensorsAutomaticMessage &message, CommandLineArgs &args);
int fillSensorsDiscovery(SensorsDiscoveryMessage &message, CommandLineArgs &args);
int fillSensorsModelSet(SetSensorsModelMessage &message, CommandLineArgs &args);
int fillR620AConfigurationSet(SetR620ASensorConfigurationMessage &message, CommandLineArgs &args);

void assignSensorId(OperationContext &context);          // 8
void resetSensorIds(OperationContext &context);          // 9
void setSensorsModel(OperationContext &context);         // 77
void discoverSensors(OperationContext &context);         // 78
void assignSensorIdsAutomatic(OperationContext &context); // 79
void setR620AFieldSet(OperationContext &context);        // 125
void addSensorsAutomatic(OperationContext &context);     // 132

} // namespace Corvane
