/*
 * Holds one field's state under named keys and writes out just those that can be read back.
 */
#include "FieldStatusParam.h"

namespace Corvane {

bool FieldStatusParam::parse(const nlohmann::json *value)
{
    return parseTraced(value, __FILE__, __LINE__);
}

void FieldStatusParam::setWorkingMode(std::uint8_t bit)
{
    // Stored codes differ from the bit: 1 stays 1, 0 becomes 2, and 7 becomes 0, which toJson
    // prints as "NOTSET".
    setUInt8("working_mode", bit == 1 ? 1 : (bit == 0 ? 2 : 0));
}

void FieldStatusParam::toJson(nlohmann::json &object) const
{
    std::uint32_t id = 0;
    if (getUInt32("id", id)) {
        object["id"] = id;
    }
    bool presence = false;
    if (getBool("presence", presence)) {
        object["presence"] = presence;
    }
    std::uint8_t mode = 0;
    if (getUInt8("working_mode", mode)) {
        object["working_mode"] = mode == 1 ? "ACCESS" : (mode == 2 ? "RESTART" : "NOTSET");
    }
}

} // namespace Corvane
