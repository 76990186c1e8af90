// "user_delete": deletes the user named by "username" (required).
#pragma once

#include "InputMessage.h"

#include <string>

namespace Corvane {

// The command name and member table are compile-time constants, and parseParams fills the single
// string.
class DeleteUserMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "user_delete";
    static constexpr MemberOfKind kMemberKinds[] = {{"username", MemberKind::Text}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    ~DeleteUserMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    // The pointer is into this message's own string, so use it before the message is parsed again
    // or destroyed.
    const char *getUsername() const { return username.c_str(); }

private:
    std::string username;
};

} // namespace Corvane
