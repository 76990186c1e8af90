/*
 * Takes the customer code from the request; parsing fails when it cannot be read.
 */
#include "SetCustomerCodeMessage.h"

namespace Corvane {

SetCustomerCodeMessage::~SetCustomerCodeMessage() = default;

bool SetCustomerCodeMessage::parseParams(const nlohmann::json &params)
{
    return readString(toParamMap(params), "customer_code", customerCode);
}

} // namespace Corvane
