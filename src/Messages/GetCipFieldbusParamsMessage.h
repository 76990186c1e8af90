// "cip_fieldbus_params_get": reads the CIP fieldbus module's settings. "params", when present, must be an object; its members are ignored.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class GetCipFieldbusParamsMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "cip_fieldbus_params_get";
    ~GetCipFieldbusParamsMessage() override;
    bool parseParams(const nlohmann::json &params) override;
};

} // namespace Corvane
