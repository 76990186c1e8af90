/*
 * Reads the members common to all requests, then hands "params" to the derived class through
 * parseParams. The static helpers serve those overrides: toParamMap checks for an object, and the
 * readers look up one key each. A wrong JSON type leaves as an exception, while false reports a
 * missing key or a refused request.
 */
#include "InputMessage.h"

#include <cmath>

namespace Corvane {

using nlohmann::json;

InputMessage::~InputMessage() = default;

// Members are stored as they are read, so an exception part way leaves the earlier ones set.
bool InputMessage::parse(const json &request)
{
    if (!request.is_object() || !request.contains("cmd")) {
        return false;
    }
    cmd = request.at("cmd").get<std::string>();
    // A null password or user counts as absent, and the field keeps its empty default.
    if (const auto it = request.find("password"); it != request.end() && !it->is_null()) {
        password = it->get<std::string>();
    }
    if (const auto it = request.find("user"); it != request.end() && !it->is_null()) {
        user = it->get<std::string>();
    }
    // Strict: only true and false; null and numbers raise type error 302.
    if (const auto it = request.find("com_progress"); it != request.end()) {
        comProgress = it->get<bool>();
    }
    if (const auto it = request.find("enable_debug_mode"); it != request.end()) {
        enableDebugMode = it->get<bool>();
    }
    // Without "params" the override never runs, so its required keys go unchecked and its fields
    // keep their defaults; a null "params" is still passed on.
    if (const auto it = request.find("params"); it != request.end()) {
        return parseParams(*it);
    }
    return true;
}

InputMessage::Number InputMessage::toNumber(const json &value)
{
    Number number;
    switch (value.type()) {
    case json::value_t::boolean: number.bits = value.get<bool>() ? 1 : 0; return number;
    case json::value_t::number_unsigned: number.bits = value.get<std::uint64_t>(); return number;
    case json::value_t::number_integer: {
        const auto v = value.get<std::int64_t>();
        // -1 becomes 2^64 - 1; the flag tells it apart from that large unsigned value.
        number.bits = static_cast<std::uint64_t>(v);
        number.negative = v < 0;
        return number;
    }
    case json::value_t::number_float: {
        const double v = value.get<double>();
        // 2^64 and -2^63 are exact doubles; anything outside cannot be held in 64 bits.
        if (std::isnan(v) || v >= 18446744073709551616.0 || v < -9223372036854775808.0) {
            throw json::type_error::create(302, "number out of range: " + value.dump(), nullptr);
        }
        // -3.7 gives -3 and sets the flag; -0.5 truncates to negative zero, which is not below 0,
        // and ends as plain 0.
        const double t = std::trunc(v);
        if (t < 0) {
            number.bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(t));
            number.negative = true;
        } else {
            number.bits = static_cast<std::uint64_t>(t);
        }
        return number;
    }
    default:
        throw json::type_error::create(302, std::string("type must be number, but is ") + value.type_name(), nullptr);
    }
}

InputMessage::ParamMap InputMessage::toParamMap(const json &params)
{
    return params.get<ParamMap>();
}

bool InputMessage::readBool(const ParamMap &params, const char *key, bool &out)
{
    const auto it = params.find(key);
    if (it == params.end()) {
        return false;
    }
    out = it->second.get<bool>();
    return true;
}

bool InputMessage::readString(const ParamMap &params, const char *key, std::string &out)
{
    const auto it = params.find(key);
    if (it == params.end()) {
        return false;
    }
    out = it->second.get<std::string>();
    return true;
}

} // namespace Corvane
