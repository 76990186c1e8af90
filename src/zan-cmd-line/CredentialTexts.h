// The credentials and user names a JSON request carries.
#pragma once

#include <nlohmann/json.hpp>

namespace Corvane {

// True when a user name or password of the request ("user", "password", and "username", "password" or
// "new_password" of its "params") holds a zero character: the controller would take the text only up to it, so
// the login or write would be made with another text than the one given.
bool credentialHoldsZero(const nlohmann::json &request);

} // namespace Corvane
