// Operations that install firmware packages: the secure firmware update and the service procedures that
// convert the sensors' model, the controller's fieldbus stack and the sensors' RCS parameters.
#pragma once

#include "OperationContext.h"

namespace Corvane {

// "firmware_update" with "target" "secure".
void runFirmwareUpdateSecure(OperationContext &context);
// "-toWL" / "-toW": the model type of each sensor between a plain and its "L" variant, then the package.
void convertSensorModel(OperationContext &context);
// "-convertToF": the fieldbus conversion package, a restart and a check of the fieldbus stack.
void convertToFieldbus(OperationContext &context);
// "-updateRCSWL": the RCS parameter package under the service login, a restart and a check of every sensor.
void updateRcsParameters(OperationContext &context);

} // namespace Corvane
