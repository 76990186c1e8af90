// "controller_rev_get": reads the controller's identity and revisions. "params", when present, must be an
// object; its members are ignored.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class GetRevMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "controller_rev_get";
    ~GetRevMessage() override;
    bool parseParams(const nlohmann::json &params) override;
};

} // namespace Corvane
