// "init_cli": starts the exchange with the console program; "customer_code" is optional.
#pragma once

#include "InputMessage.h"

#include <string>

namespace Corvane {

class InitCliMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "init_cli";
    static constexpr RequestMembers kRequest = kReads;
    ~InitCliMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    const char *getCustomerCode() const { return customerCode.c_str(); }

private:
    std::string customerCode;
};

} // namespace Corvane
