// "system_validation": runs the validation stream. Any "params", or none, is accepted and ignored.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class ValidationMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "system_validation";
    ~ValidationMessage() override;
    bool parseParams(const nlohmann::json &params) override;
};

} // namespace Corvane
