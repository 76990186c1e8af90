#include "GetCustomerCodeReplyMessage.h"

namespace Corvane {

GetCustomerCodeReplyMessage::~GetCustomerCodeReplyMessage() = default;

bool GetCustomerCodeReplyMessage::fillParams(nlohmann::json &params)
{
    params["customer_code"] = customerCode; // written even when empty
    return true;
}

} // namespace Corvane
