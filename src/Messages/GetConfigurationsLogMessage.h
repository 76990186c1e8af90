// "configurations_log_get": the history of the configurations written to the controller; any "params" is ignored.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class GetConfigurationsLogMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "configurations_log_get";
    ~GetConfigurationsLogMessage() override;
    bool parseParams(const nlohmann::json &params) override { return acceptNoParams(params); }
};

} // namespace Corvane
