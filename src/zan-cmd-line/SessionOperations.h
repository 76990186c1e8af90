// Session operations: the configuration session, a safety output, the end of a pipe session, the configuration
// check and the client initialisation ("-set-safe-add", which does nothing, is OperationTable.cpp's own).
#pragma once

#include "CloseMessage.h"
#include "CommandLineArgs.h"
#include "InitCliMessage.h"
#include "OperationContext.h"
#include "OutputControlMessage.h"
#include "SetConfigSessionMessage.h"

#include <string>

namespace Corvane {

int fillConfigSession(SetConfigSessionMessage &message, CommandLineArgs &args);
int fillInitCli(InitCliMessage &message, CommandLineArgs &args);
int fillOutputControl(OutputControlMessage &message, CommandLineArgs &args);

void setConfigSession(OperationContext &context);
void outputControl(OperationContext &context);
void closeSession(OperationContext &context);
void checkConfiguration(OperationContext &context);
void initCli(OperationContext &context); // served without a device

// The one-time-password secret of a customer code's edition; empty for other editions.
std::string otpSecretFor(const char *customerCode);

} // namespace Corvane
