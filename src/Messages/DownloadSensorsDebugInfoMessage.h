// "sensors_debug_info_download": the internal debug information of every sensor as a zip archive into "file".
#pragma once

#include "DownloadLogMessage.h"

namespace Corvane {

class DownloadSensorsDebugInfoMessage : public DownloadLogMessage {
public:
    static constexpr const char kCommand[] = "sensors_debug_info_download";
    static constexpr RequestMembers kRequest = kReads;
    ~DownloadSensorsDebugInfoMessage() override;
};

} // namespace Corvane
