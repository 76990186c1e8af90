/*
 * Defines only the destructor; parsing is inherited from DownloadLogMessage.
 */
#include "DownloadSensorsDebugInfoMessage.h"

namespace Corvane {

DownloadSensorsDebugInfoMessage::~DownloadSensorsDebugInfoMessage() = default;

} // namespace Corvane
