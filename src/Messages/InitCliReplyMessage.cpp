/*
 * Moves the three build texts in and writes them as one nested object, with the secret beside it.
 * Texts that were never set go out as empty strings.
 */
#include "InitCliReplyMessage.h"

#include <utility>

namespace Corvane {

InitCliReplyMessage::~InitCliReplyMessage() = default;

void InitCliReplyMessage::setCliInfo(std::string versionText, std::string dateText, std::string timeText)
{
    version = std::move(versionText);
    date = std::move(dateText);
    time = std::move(timeText);
}

bool InitCliReplyMessage::fillParams(nlohmann::json &params)
{
    params["cli_info"] = {{"date", date}, {"time", time}, {"version", version}};
    params["otp_secret"] = otpSecret; // written even when empty
    return true;
}

} // namespace Corvane
