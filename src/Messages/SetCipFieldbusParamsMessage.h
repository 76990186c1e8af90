// "cip_fieldbus_params_set": writes the CIP fieldbus module's settings. The whole "params" object becomes the bag.
#pragma once

#include "BagInputMessage.h"
#include "CipFieldbusParams.h"

namespace Corvane {

// Parsing comes from the base; this class adds just the command name and the kinds its members
// must have.
class SetCipFieldbusParamsMessage : public BagInputMessage<CipFieldbusParams> {
public:
    static constexpr const char kCommand[] = "cip_fieldbus_params_set";
    // The switch "dns_enable" is listed as a whole number, not as a truth value, and the addresses
    // are text.
    static constexpr MemberOfKind kMemberKinds[] = {
        {"snn", MemberKind::Text},         {"configuration_method", MemberKind::Whole},
        {"dns_enable", MemberKind::Whole}, {"endianness", MemberKind::Whole},
        {"ip_address", MemberKind::Text},  {"netmask", MemberKind::Text},
        {"gateway", MemberKind::Text},     {"server1", MemberKind::Text},
        {"server2", MemberKind::Text},     {"host_name", MemberKind::Text},
        {"domain_name", MemberKind::Text}};
    // Built from the table above, so a new member needs its entry there.
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    ~SetCipFieldbusParamsMessage() override;
};

} // namespace Corvane
