// "network_params_set": writes the controller's Ethernet configuration interface. The whole "params" object becomes the
// bag.
#pragma once

#include "BagInputMessage.h"
#include "NetworkParams.h"

namespace Corvane {

// Parsing comes from the base; this class adds just the command name and the kinds its members
// must have.
class SetNetworkParamsMessage : public BagInputMessage<NetworkParams> {
public:
    static constexpr const char kCommand[] = "network_params_set";
    // The addresses are text, "port" is a whole number and "save" a truth value. An entry here
    // gives a member's kind, not a range for it.
    static constexpr MemberOfKind kMemberKinds[] = {{"ip_address", MemberKind::Text},
                                                    {"netmask", MemberKind::Text},
                                                    {"gateway", MemberKind::Text},
                                                    {"port", MemberKind::Whole},
                                                    {"save", MemberKind::Truth}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    ~SetNetworkParamsMessage() override;
};

} // namespace Corvane
