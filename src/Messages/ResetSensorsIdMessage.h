// "sensors_id_reset": clears the node ids of every sensor, the request repeated a number of times.
#pragma once

#include "InputMessage.h"

#include <cstdint>

namespace Corvane {

class ResetSensorsIdMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "sensors_id_reset";
    static constexpr MemberOfKind kMemberKinds[] = {{"sending_time_number", MemberKind::Whole},
                                                    {"skip_return_cfg", MemberKind::Truth}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    ~ResetSensorsIdMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    bool getSkipReturnCfg() const { return skipReturnCfg; }
    std::int32_t getSendingTimeNumber() const { return sendingTimeNumber; }

private:
    bool skipReturnCfg = false;
    std::int32_t sendingTimeNumber = 5;
};

} // namespace Corvane
