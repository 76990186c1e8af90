// Everything the console program writes on standard output: replies, progress lines and log lines, one
// whole line each, through the one line writer.
#pragma once

#include "OutputMessage.h"

#include <string>

namespace Corvane {

// "-csv-mode": every reply is an empty line. Set by the option parser.
void setCsvMode(bool enabled);
bool csvMode();

// Writes one message in its JSON form (json true) or its text form. A reply that cannot be formed is
// logged and replaced by {"error_code":"json-output-error","success":false} or "Format Text Error".
void printReply(OutputMessage &message, bool json);

// Console sink of the root logger: one "debug_message" line per log message. Runs inside the logging
// channel, so it never logs itself.
void onLogLine(int priority, std::string text);
// Communication progress: one "com_progress" line.
void onComProgress(std::string phase, int transferred, int total);
// Firmware-update progress: one "firmware_update_progress" line.
void onUpdateProgress(std::string component, std::string phase, int transferred, int total);

} // namespace Corvane
