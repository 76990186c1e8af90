// Reply to "password_check": the user's access level and state and, for a locked account, the seconds until
// the lock ends. Each member is written only when it is set.
#pragma once

#include "OutputMessage.h"

#include <cstdint>
#include <string>

namespace Corvane {

class VerifyPasswordReplyMessage : public OutputMessage {
public:
    ~VerifyPasswordReplyMessage() override;

    void setLockedSeconds(std::uint8_t seconds) { lockedSeconds = seconds; }
    void setUserAccessLevel(std::string text) { userAccessLevel = std::move(text); }
    void setUserStatus(std::string text) { userStatus = std::move(text); }

    bool fillParams(nlohmann::json &params) override;
    bool toText(std::string &text) override;

private:
    std::uint8_t lockedSeconds = 0;
    std::string userAccessLevel;
    std::string userStatus;
};

} // namespace Corvane
