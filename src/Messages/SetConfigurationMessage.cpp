/*
 * Parses a configuration write from a request that is either copied or consumed. The rvalue
 * overload takes "params" out, sends the remainder through the const overload, then moves the
 * configuration into the bag.
 */
#include "SetConfigurationMessage.h"

namespace Corvane {

SetConfigurationMessage::~SetConfigurationMessage() = default;

bool SetConfigurationMessage::parse(const nlohmann::json &request)
{
    if (!InputMessage::parse(request)) {
        return false;
    }
    // Only the top-level member counts; one inside "params" is simply part of the configuration.
    if (const auto it = request.find("rcs_fw_update_path"); it != request.end() && !it->is_null()) {
        rcsFwUpdatePath = it->get<std::string>();
    }
    return true;
}

bool SetConfigurationMessage::parse(nlohmann::json &&request)
{
    // Without a "params" member to move, the const overload decides the outcome.
    if (!request.is_object()) {
        return parse(static_cast<const nlohmann::json &>(request));
    }
    const auto it = request.find("params");
    if (it == request.end()) {
        return parse(static_cast<const nlohmann::json &>(request));
    }
    nlohmann::json configuration = std::move(*it);
    // Erased so the remainder is parsed without the moved-out value; the caller's request has lost
    // "params" even if parsing then fails.
    request.erase(it);
    if (!parse(static_cast<const nlohmann::json &>(request))) {
        return false;
    }
    return params.parse(std::move(configuration));
}

bool SetConfigurationMessage::parseParams(const nlohmann::json &value)
{
    return params.parse(&value);
}

} // namespace Corvane
