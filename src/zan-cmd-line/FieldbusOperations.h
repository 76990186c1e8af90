// Fieldbus settings of the controller: the byte order and the fieldbus address table.
#pragma once

#include "CommandLineArgs.h"
#include "GetFieldbusParamsMessage.h"
#include "OperationContext.h"
#include "SetFieldbusParamsMessage.h"

namespace Corvane {

int fillFieldbusParamsSet(SetFieldbusParamsMessage &message, CommandLineArgs &args);

void setFieldbusParams(OperationContext &context);
void getFieldbusParams(OperationContext &context);

} // namespace Corvane
