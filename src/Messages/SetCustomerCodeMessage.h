// "customer_code_set": writes the controller's customer code; "customer_code" is required.
#pragma once

#include "InputMessage.h"

#include <string>

namespace Corvane {

class SetCustomerCodeMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "customer_code_set";
    static constexpr MemberOfKind kMemberKinds[] = {{"customer_code", MemberKind::Text}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    ~SetCustomerCodeMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    const char *getCustomerCode() const { return customerCode.c_str(); }
    // The code as given, zero characters included.
    const std::string &getCustomerCodeText() const { return customerCode; }

private:
    std::string customerCode;
};

} // namespace Corvane
