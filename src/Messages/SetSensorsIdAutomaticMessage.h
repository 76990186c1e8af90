// "sensors_id_assign_automatic": lets the controller give node ids to the sensors that have none.
#pragma once

#include "SensorsNumMessage.h"

namespace Corvane {

class SetSensorsIdAutomaticMessage : public SensorsNumMessage {
public:
    static constexpr const char kCommand[] = "sensors_id_assign_automatic";
    static constexpr MemberOfKind kMemberKinds[] = {{"sensors_num", MemberKind::Whole}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
};

} // namespace Corvane
