/*
 * Settles the request's parameters in one step, returning whatever acceptNoParams answers for
 * them.
 */
#include "ResetCipFieldbusParamsMessage.h"

namespace Corvane {

ResetCipFieldbusParamsMessage::~ResetCipFieldbusParamsMessage() = default;

bool ResetCipFieldbusParamsMessage::parseParams(const nlohmann::json &params)
{
    return acceptNoParams(params);
}

} // namespace Corvane
