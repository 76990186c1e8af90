/*
 * Writes all six fields under fixed keys; other members of object stay.
 */
#include "InputStatus.h"

namespace Corvane {

void InputStatus::toJson(nlohmann::json &object) const
{
    object["id"] = id;
    object["status"] = status;
    object["error"] = error;
    object["used"] = used;
    object["ch1"] = ch1;
    object["ch2"] = ch2;
}

} // namespace Corvane
