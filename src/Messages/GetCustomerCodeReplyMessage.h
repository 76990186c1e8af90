// Reply to "customer_code_get": {"params":{"customer_code":...},"success":...}.
#pragma once

#include "OutputMessage.h"

#include <string>

namespace Corvane {

// Holds the code as text until fillParams writes it into the reply.
class GetCustomerCodeReplyMessage : public OutputMessage {
public:
    ~GetCustomerCodeReplyMessage() override;

    // Taken by value, so a caller's temporary is moved, not copied.
    void setCustomerCode(std::string text) { customerCode = std::move(text); }
    bool fillParams(nlohmann::json &params) override;

private:
    std::string customerCode;
};

} // namespace Corvane
