// "user_reset": sets a user's password; its user object is read as "user_set" reads it.
#pragma once

#include "SetUserMessage.h"

namespace Corvane {

class ResetUserMessage : public SetUserMessage {
public:
    static constexpr const char kCommand[] = "user_reset";
    static constexpr MemberOfKind kMemberKinds[] = {{"username", MemberKind::Text}, {"password", MemberKind::Text}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    ~ResetUserMessage() override;
};

} // namespace Corvane
