// "log_verify": checks the signature of a saved event-log report "file" (no device needed).
#pragma once

#include "DownloadLogMessage.h"

namespace Corvane {

class VerifyLogMessage : public DownloadLogMessage {
public:
    ~VerifyLogMessage() override;
};

} // namespace Corvane
