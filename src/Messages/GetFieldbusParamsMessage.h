// "fieldbus_params_get": reads the fieldbus address table and byte order. "params", when present, must be an object; its members are ignored.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class GetFieldbusParamsMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "fieldbus_params_get";
    ~GetFieldbusParamsMessage() override;
    bool parseParams(const nlohmann::json &params) override;
};

} // namespace Corvane
