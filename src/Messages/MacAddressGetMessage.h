// "mac_address_get": reads the MAC address of interface 1 (network) or 2 (fieldbus); "interface_id" is
// required when "params" is given (without "params" the interface is 0, which the front end refuses).
#pragma once

#include "InputMessage.h"

#include <cstdint>

namespace Corvane {

class MacAddressGetMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "mac_address_get";
    static constexpr RequestMembers kRequest = kReads;
    ~MacAddressGetMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    std::int32_t getInterfaceId() const { return interfaceId; }

private:
    std::int32_t interfaceId = 0;
};

} // namespace Corvane
