// Sensor bus operations: node ids by hand, reset and automatic, sensor discovery, the sensor model, one R620A
// sensor's field set and the automatic addition of sensors.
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
int fillSensorsDiscovery(SensorsDiscoveryMessage &message, CommandLineArgs &args);
int fillSensorsModelSet(SetSensorsModelMessage &message, CommandLineArgs &args);
int fillR620AConfigurationSet(SetR620ASensorConfigurationMessage &message, CommandLineArgs &args);

void assignSensorId(OperationContext &context);
void resetSensorIds(OperationContext &context);
void setSensorsModel(OperationContext &context);
void discoverSensors(OperationContext &context);
void assignSensorIdsAutomatic(OperationContext &context);
void setR620AFieldSet(OperationContext &context);
void addSensorsAutomatic(OperationContext &context);

} // namespace Corvane
