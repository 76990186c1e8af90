// "nicknames_params_set": writes the nicknames of the controller and its sensors. The whole "params" object becomes the
// bag.
#pragma once

#include "BagInputMessage.h"
#include "NicknamesParams.h"

namespace Corvane {

class SetNicknamesParamsMessage : public BagInputMessage<NicknamesParams> {
public:
    static constexpr const char kCommand[] = "nicknames_params_set";
    static constexpr MemberOfKind kMemberKinds[] = {{"controller", MemberKind::Text},
                                                    {"sensors", MemberKind::TextList}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    ~SetNicknamesParamsMessage() override;
};

} // namespace Corvane
