// Reply to "init_cli": the program's version, build date and time, and the one-time-password secret.
#pragma once

#include "OutputMessage.h"

#include <string>

namespace Corvane {

class InitCliReplyMessage : public OutputMessage {
public:
    ~InitCliReplyMessage() override;

    void setCliInfo(std::string versionText, std::string dateText, std::string timeText);
    void setOtpSecret(std::string text) { otpSecret = std::move(text); }
    bool fillParams(nlohmann::json &params) override;

private:
    std::string version;
    std::string date;
    std::string time;
    std::string otpSecret;
};

} // namespace Corvane
