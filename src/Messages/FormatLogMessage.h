// "log_format": erases the controller's event log; any "params" is ignored.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class FormatLogMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "log_format";
    ~FormatLogMessage() override;
    bool parseParams(const nlohmann::json &params) override { return acceptNoParams(params); }
};

} // namespace Corvane
