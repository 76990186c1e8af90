// "user_create": creates a user with a password and an access level; its user object is read as "user_set" reads it.
#pragma once

#include "SetUserMessage.h"

namespace Corvane {

class CreateUserMessage : public SetUserMessage {
public:
    static constexpr const char kCommand[] = "user_create";
    static constexpr MemberOfKind kMemberKinds[] = {
        {"username", MemberKind::Text}, {"password", MemberKind::Text}, {"user_access_level", MemberKind::Text}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    ~CreateUserMessage() override;
};

} // namespace Corvane
