/*
 * Writes the three fields under fixed keys, overwriting earlier values there.
 */
#include "OssdStatus.h"

namespace Corvane {

void OssdStatus::toJson(nlohmann::json &object) const
{
    object["id"] = id;
    object["status"] = status;
    object["error"] = error;
}

} // namespace Corvane
