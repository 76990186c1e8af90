// "log_verify": checks the signature of a saved event-log report "file" (no device needed).
#pragma once

#include "DownloadLogMessage.h"

namespace Corvane {

class VerifyLogMessage : public DownloadLogMessage {
public:
    static constexpr const char kCommand[] = "log_verify";
    static constexpr RequestMembers kRequest = kReads;
    ~VerifyLogMessage() override;
};

} // namespace Corvane
