// "password_change": a new password for the session's user ("new_password", required) and whether the
// first-start wizard ends with it ("enter_first_start_wizard", optional).
#pragma once

#include "InputMessage.h"

#include <string>

namespace Corvane {

class PasswordSetMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "password_change";
    static constexpr MemberOfKind kMemberKinds[] = {{"new_password", MemberKind::Text},
                                                    {"enter_first_start_wizard", MemberKind::Truth}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    ~PasswordSetMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    const char *getNewPassword() const { return newPassword.c_str(); }
    bool getEnterFirstStartWizard() const { return enterFirstStartWizard; }

private:
    std::string newPassword;
    bool enterFirstStartWizard = false;
};

} // namespace Corvane
