// "var_get": reads one controller variable ("id", required, 0 to 255).
#pragma once

#include "InputMessage.h"

#include <cstdint>

namespace Corvane {

class GetVariableMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "var_get";
    static constexpr RequestMembers kRequest = kReads;
    ~GetVariableMessage() override;
    // An id beyond a byte is refused rather than wrapped onto another variable.
    bool parseParams(const nlohmann::json &params) override;

    std::uint8_t getId() const { return id; }

private:
    std::uint8_t id = 0;
};

} // namespace Corvane
