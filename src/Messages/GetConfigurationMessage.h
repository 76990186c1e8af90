// "controller_cfg_get": reads the controller's whole configuration. Any "params", or none, is accepted and ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class GetConfigurationMessage : public NoParamsMessage<UnreadParams::Any> {
public:
    static constexpr const char kCommand[] = "controller_cfg_get";
    static constexpr RequestMembers kRequest = kReads;
};

} // namespace Corvane
