/*
 * Requires cfg_pc_name but ignores readBool's result, so a false from reading skip_return_cfg does
 * not refuse the request.
 */
#include "CommitMessage.h"

namespace Corvane {

CommitMessage::~CommitMessage() = default;

bool CommitMessage::parseParams(const nlohmann::json &params)
{
    const ParamMap map = toParamMap(params);
    if (!readString(map, "cfg_pc_name", cfgPcName)) {
        return false;
    }
    readBool(map, "skip_return_cfg", skipReturnCfg);
    return true;
}

} // namespace Corvane
