// Log operations: download the event log as a signed report, verify a saved report, read the configuration
// history, erase the event log and archive the sensors' debug information.
#pragma once

#include "CommandLineArgs.h"
#include "DownloadLogMessage.h"
#include "DownloadSensorsDebugInfoMessage.h"
#include "FormatLogMessage.h"
#include "GetConfigurationsLogMessage.h"
#include "OperationContext.h"
#include "VerifyLogMessage.h"

namespace Corvane {

int fillLogDownload(DownloadLogMessage &message, CommandLineArgs &args);
int fillLogVerify(VerifyLogMessage &message, CommandLineArgs &args);
int fillSensorsDebugInfoDownload(DownloadSensorsDebugInfoMessage &message, CommandLineArgs &args);

void downloadLog(OperationContext &context);
void verifyLog(OperationContext &context); // served without a device
void readConfigurationsLog(OperationContext &context);
void formatLog(OperationContext &context);
void downloadSensorsDebugInfo(OperationContext &context);

} // namespace Corvane
