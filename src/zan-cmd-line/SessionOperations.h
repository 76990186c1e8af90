// Session operations: the configuration session, the end of a pipe session, the configuration check and the
// client initialisation (codes 87, 101, 111, 133).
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
int fillClose(CloseMessage &message, CommandLineArgs &args);
int fillInitCli(InitCliMessage &message, CommandLineArgs &args);
int fillOutputControl(OutputControlMessage &message, CommandLineArgs &args);

void setConfigSession(OperationContext &context);   // 87
void outputControl(OperationContext &context);      // 94
void closeSession(OperationContext &context);       // 101
void checkConfiguration(OperationContext &context); // 111
void initCli(OperationContext &context);            // 133, served without a device

// The one-time-password secret of a customer code's edition; empty for other editions.
std::string otpSecretFor(const char *customerCode);

} // namespace Corvane
