// Reply to "mac_address_get": {"params":{"interface_id":...,"mac_address":...},"success":...}.
#pragma once

#include "OutputMessage.h"

#include <cstdint>
#include <string>

namespace Corvane {

class MacAddressReplyMessage : public OutputMessage {
public:
    ~MacAddressReplyMessage() override;

    void setInterfaceId(std::uint32_t id) { interfaceId = id; }
    // Takes the text by value and moves it, so a temporary is not copied.
    void setMacAddress(std::string text) { macAddress = std::move(text); }
    bool fillParams(nlohmann::json &params) override;

private:
    // Stays 0 until setInterfaceId runs; fillParams writes it either way.
    std::uint32_t interfaceId = 0;
    std::string macAddress;
};

} // namespace Corvane
