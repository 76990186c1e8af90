// "cip_fieldbus_params_reset": writes the CIP fieldbus module's factory settings. Any "params", or none, is accepted and ignored.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class ResetCipFieldbusParamsMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "cip_fieldbus_params_reset";
    ~ResetCipFieldbusParamsMessage() override;
    bool parseParams(const nlohmann::json &params) override;
};

} // namespace Corvane
