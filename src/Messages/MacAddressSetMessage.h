// "mac_address_set": writes the MAC address of interface 1 (network) or 2 (fieldbus); "interface_id" and
// "mac_address" are required.
#pragma once

#include "InputMessage.h"

#include <cstdint>
#include <string>

namespace Corvane {

class MacAddressSetMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "mac_address_set";
    static constexpr MemberOfKind kMemberKinds[] = {{"interface_id", MemberKind::Whole},
                                                    {"mac_address", MemberKind::Text}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    ~MacAddressSetMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    std::int32_t getInterfaceId() const { return interfaceId; }
    // The whole text, a zero character in it too: a tail after one must not pass unseen.
    const std::string &getMacAddress() const { return macAddress; }

private:
    std::int32_t interfaceId = 0;
    std::string macAddress;
};

} // namespace Corvane
