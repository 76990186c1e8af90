/*
 * Accepts the customer code request by passing "params" on to acceptNoParams.
 */
#include "GetCustomerCodeMessage.h"

namespace Corvane {

GetCustomerCodeMessage::~GetCustomerCodeMessage() = default;

bool GetCustomerCodeMessage::parseParams(const nlohmann::json &params)
{
    return acceptNoParams(params);
}

} // namespace Corvane
