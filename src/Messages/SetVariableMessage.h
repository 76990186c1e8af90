// "var_set": writes one controller variable ("id", 0 to 255, and "value", both required).
#pragma once

#include "InputMessage.h"

#include <cstdint>

namespace Corvane {

class SetVariableMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "var_set";
    static constexpr MemberOfKind kMemberKinds[] = {{"id", MemberKind::Whole}, {"value", MemberKind::Whole}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    ~SetVariableMessage() override;
    // An id beyond a byte is refused rather than wrapped onto another variable; the value keeps its low 32 bits.
    bool parseParams(const nlohmann::json &params) override;

    std::uint8_t getId() const { return id; }
    std::int32_t getValue() const { return value; }
    // Whether the value as given fits the variable's 32 bits, signed or not; one that does not must not be
    // written as its low bits.
    bool valueFits() const { return fits; }

private:
    std::uint8_t id = 0;
    std::int32_t value = 0;
    bool fits = true;
};

} // namespace Corvane
