/*
 * Stores the optional customer code; without the key it stays unchanged.
 */
#include "InitCliMessage.h"

namespace Corvane {

InitCliMessage::~InitCliMessage() = default;

bool InitCliMessage::parseParams(const nlohmann::json &params)
{
    readString(toParamMap(params), "customer_code", customerCode);
    return true;
}

} // namespace Corvane
