// "nicknames_params_get": reads the nicknames of the controller and its sensors. "params", when present, must be an object; its members are ignored.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class GetNicknamesParamsMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "nicknames_params_get";
    ~GetNicknamesParamsMessage() override;
    bool parseParams(const nlohmann::json &params) override;
};

} // namespace Corvane
