// "config_session_set": opens (non-zero) or closes (0) the configuration session; "value" is required.
#pragma once

#include "InputMessage.h"

#include <cstdint>

namespace Corvane {

class SetConfigSessionMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "config_session_set";
    static constexpr MemberOfKind kMemberKinds[] = {{"value", MemberKind::Whole}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    ~SetConfigSessionMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    std::int32_t getValue() const { return value; }
    // Whether "value" as given fits 32 bits; beyond them its low bits could turn an opening into a closing.
    bool valueFits() const { return valueInRange; }

private:
    std::int32_t value = 0;
    bool valueInRange = true;
};

} // namespace Corvane
