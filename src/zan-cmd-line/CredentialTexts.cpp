/*
 * Searches a request's credentials for an embedded zero character, which a JSON string can carry
 * as an escape; absent members and values that are not strings are passed over.
 */
#include "CredentialTexts.h"

#include <initializer_list>
#include <string>

namespace Corvane {

namespace {

bool memberHoldsZero(const nlohmann::json &object, std::initializer_list<const char *> keys)
{
    if (!object.is_object()) {
        return false;
    }
    for (const char *key : keys) {
        const auto it = object.find(key);
        if (it != object.end() && it->is_string() &&
            it->get_ref<const std::string &>().find('\0') != std::string::npos) {
            return true;
        }
    }
    return false;
}

} // namespace

bool credentialHoldsZero(const nlohmann::json &request)
{
    if (memberHoldsZero(request, {"user", "password"})) {
        return true;
    }
    // A request that is not an object yields end(), so the comparison below skips `params`.
    const auto params = request.is_object() ? request.find("params") : request.end();
    return params != request.end() && memberHoldsZero(*params, {"username", "password", "new_password"});
}

} // namespace Corvane
