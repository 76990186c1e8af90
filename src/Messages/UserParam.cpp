/*
 * Copies a user's name, access level and status into a JSON object, leaving out empty texts.
 */
#include "UserParam.h"

namespace Corvane {

void UserParam::toJson(nlohmann::json &object) const
{
    for (const char *key : {"username", "user_access_level", "user_status"}) {
        std::string text = getString(key);
        if (!text.empty()) {
            object[key] = std::move(text);
        }
    }
}

} // namespace Corvane
