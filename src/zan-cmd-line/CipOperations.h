// The CIP fieldbus module of the controller: its settings read, written and reset, and its ownership reset.
#pragma once

#include "CipFieldbusRecord.h"
#include "CipFieldbusResetOwnershipMessage.h"
#include "CommandLineArgs.h"
#include "GetCipFieldbusParamsMessage.h"
#include "OperationContext.h"
#include "ResetCipFieldbusParamsMessage.h"
#include "SetCipFieldbusParamsMessage.h"

namespace Corvane {

// The CIP settings of the last "cip_fieldbus_params_set" request, in the device's form; every CIP operation
// replaces it with what the device reports when it reads them back.
extern CipFieldbusRecord pendingCipFieldbusParams;

int fillCipFieldbusParamsSet(SetCipFieldbusParamsMessage &message, CommandLineArgs &args);

void getCipFieldbusParams(OperationContext &context);
void setCipFieldbusParams(OperationContext &context);
void resetCipFieldbusParams(OperationContext &context);
void resetCipOwnership(OperationContext &context);

} // namespace Corvane
