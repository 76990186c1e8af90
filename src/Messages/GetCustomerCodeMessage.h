// "customer_code_get": reads the controller's customer code. Any "params", or none, is accepted and ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class GetCustomerCodeMessage : public NoParamsMessage<UnreadParams::Any> {
public:
    static constexpr const char kCommand[] = "customer_code_get";
    static constexpr RequestMembers kRequest = kReads;
};

} // namespace Corvane
