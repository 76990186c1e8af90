/*
 * Hands the params to acceptNoParams and returns its answer; no member is filled.
 */
#include "CipFieldbusResetOwnershipMessage.h"

namespace Corvane {

CipFieldbusResetOwnershipMessage::~CipFieldbusResetOwnershipMessage() = default;

bool CipFieldbusResetOwnershipMessage::parseParams(const nlohmann::json &params)
{
    return acceptNoParams(params);
}

} // namespace Corvane
