// Log operations: download the event log as a signed report, verify a saved report, read the configuration
// history, erase the event log and archive the sensors' debug information (codes 10, 12, 13, 14, 49).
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
int fillConfigurationsLogGet(GetConfigurationsLogMessage &message, CommandLineArgs &args);
int fillLogFormat(FormatLogMessage &message, CommandLineArgs &args);
int fillSensorsDebugInfoDownload(DownloadSensorsDebugInfoMessage &message, CommandLineArgs &args);

void downloadLog(OperationContext &context);              // 10
void verifyLog(OperationContext &context);                // 12, served without a device
void readConfigurationsLog(OperationContext &context);    // 13
void formatLog(OperationContext &context);                // 14
void downloadSensorsDebugInfo(OperationContext &context); // 49

} // namespace Corvane
