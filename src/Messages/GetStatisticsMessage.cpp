/*
 * Hands whatever "params" holds to acceptNoParams and returns its verdict.
 */
#include "GetStatisticsMessage.h"

namespace Corvane {

GetStatisticsMessage::~GetStatisticsMessage() = default;

bool GetStatisticsMessage::parseParams(const nlohmann::json &params)
{
    return acceptNoParams(params);
}

} // namespace Corvane
