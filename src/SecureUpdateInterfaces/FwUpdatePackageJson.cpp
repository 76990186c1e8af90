#include "FwUpdatePackageJson.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>

namespace Corvane {

namespace {

// Booleans read as 0 or 1, floating-point numbers are truncated toward zero; other types raise type error 302.
std::int64_t numberOf(const nlohmann::json &value)
{
    if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    if (value.is_number_float()) {
        const double truncated = std::trunc(value.get<double>());
        // Out of range of the field: keep the bits a plain conversion of a bounded value gives.
        if (!(truncated >= static_cast<double>(std::numeric_limits<std::int64_t>::min()) &&
              truncated < static_cast<double>(std::numeric_limits<std::int64_t>::max()))) {
            return 0;
        }
        return static_cast<std::int64_t>(truncated);
    }
    if (value.is_number_unsigned()) {
        return static_cast<std::int64_t>(value.get<u64>());
    }
    return value.get<std::int64_t>(); // booleans too; any other type throws
}

// Reads a number key into `field`; false when the key is missing.
template <class Field>
bool readNumber(const nlohmann::json &object, const char *key, Field &field)
{
    const auto found = object.find(key);
    if (found == object.end()) {
        return false;
    }
    if (!found->is_null()) {
        field = static_cast<Field>(numberOf(*found));
    }
    return true;
}

bool readText(const nlohmann::json &object, const char *key, std::string &field)
{
    const auto found = object.find(key);
    if (found == object.end()) {
        return false;
    }
    field = found->get<std::string>();
    return true;
}

} // namespace

bool FwUpdatePackageJson::fromJson(const char *text)
{
    if (text == nullptr) {
        return false;
    }
    const nlohmann::json object = nlohmann::json::parse(text);
    if (!object.is_object()) {
        return false;
    }
    if (!readNumber(object, "dst", dst) || !readText(object, "f", f) || !readText(object, "v", v)) {
        return false;
    }
    if (!readNumber(object, "vc", vc) || !readNumber(object, "df", df) || !readNumber(object, "dm", dm)) {
        return false;
    }
    if (!readNumber(object, "ff", ff)) {
        ff = -1;
    }
    return true;
}

} // namespace Corvane
