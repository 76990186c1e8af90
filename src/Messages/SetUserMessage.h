// "user_set": changes a user's access level. Its user object ("username", "password", "user_access_level") is
// kept as it came; the front end reads the members it needs, and a member that is not a string raises the
// type error then. "user_create" and "user_reset" read their user object the same way.
#pragma once

#include "InputMessage.h"
#include "UserParam.h"

namespace Corvane {

class SetUserMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "user_set";
    static constexpr MemberOfKind kMemberKinds[] = {{"username", MemberKind::Text},
                                                    {"user_access_level", MemberKind::Text}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    ~SetUserMessage() override;
    // "params" must be an object; the bag takes its members as they are.
    bool parseParams(const nlohmann::json &params) override;

    const UserParam &getUser() const { return user; }

private:
    UserParam user;
};

} // namespace Corvane
