// "close": ends a pipe session. Any "params", or none, is accepted and ignored.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class CloseMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "close";
    ~CloseMessage() override;
    bool parseParams(const nlohmann::json &params) override;
};

} // namespace Corvane
