// "customer_code_get": reads the controller's customer code. Any "params", or none, is accepted and ignored.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class GetCustomerCodeMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "customer_code_get";
    ~GetCustomerCodeMessage() override;
    bool parseParams(const nlohmann::json &params) override;
};

} // namespace Corvane
