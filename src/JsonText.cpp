/*
 * Serializes a JSON value; invalid UTF-8 is replaced, so it cannot throw.
 */
#include "JsonText.h"

namespace Corvane {

std::string toJsonText(const nlohmann::json &value, int indent)
{
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace Corvane
