/*
 * Stores a numbered value and writes its present members to JSON.
 */
#include "GenericParam.h"

namespace Corvane {

bool GenericParam::parse(const nlohmann::json *value)
{
    return parseTraced(value, __FILE__, __LINE__);
}

bool GenericParam::getValue(std::uint32_t &value) const
{
    std::uint16_t bits = 0;
    if (!getInt16("value", bits)) {
        return false;
    }
    // Widening from an unsigned 16-bit variable keeps 0xFFFF as 65535 instead of -1.
    value = bits;
    return true;
}

void GenericParam::toJson(nlohmann::json &object) const
{
    // Shared by both reads, so use it just after a successful one.
    std::uint32_t number = 0;
    if (getId(number)) {
        object["id"] = number;
    }
    if (getValue(number)) {
        object["value"] = number;
    }
}

} // namespace Corvane
