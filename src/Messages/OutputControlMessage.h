// "output_control": switches one safety output (0 to 4) on or off; "id" and "value" are required.
#pragma once

#include "InputMessage.h"

#include <cstdint>

namespace Corvane {

class OutputControlMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "output_control";
    static constexpr MemberOfKind kMemberKinds[] = {{"id", MemberKind::Whole}, {"value", MemberKind::Truth}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    static constexpr std::uint8_t kOutputs = 5;

    ~OutputControlMessage() override;
    bool parseParams(const nlohmann::json &params) override;
    std::uint8_t getId() const { return id; }
    bool getValue() const { return value; }

private:
    std::uint8_t id = 0;
    bool value = false;
};

} // namespace Corvane
