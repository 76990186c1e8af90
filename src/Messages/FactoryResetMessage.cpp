/*
 * Parses the factory reset request; a missing "full" rejects it before the two optional flags are
 * read.
 */
#include "FactoryResetMessage.h"

namespace Corvane {

FactoryResetMessage::~FactoryResetMessage() = default;

bool FactoryResetMessage::parseParams(const nlohmann::json &params)
{
    const ParamMap map = toParamMap(params);
    if (!readBool(map, "full", full)) {
        return false;
    }
    // The results of both optional reads are dropped on purpose.
    readBool(map, "no_check", noCheck);
    readBool(map, "skip_return_cfg", skipReturnCfg);
    return true;
}

} // namespace Corvane
