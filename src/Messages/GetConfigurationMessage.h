// "controller_cfg_get": reads the controller's whole configuration. Any "params", or none, is accepted and ignored.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class GetConfigurationMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "controller_cfg_get";
    ~GetConfigurationMessage() override;
    bool parseParams(const nlohmann::json &params) override;
};

} // namespace Corvane
