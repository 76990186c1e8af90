// "status_get": reads the status of the controller and its sensors. Any "params", or none, is accepted
// and ignored.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class GetStatusMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "status_get";
    ~GetStatusMessage() override;
    bool parseParams(const nlohmann::json &params) override;
};

} // namespace Corvane
