// "modbus_params_set": writes the controller's Modbus server. The whole "params" object becomes the bag.
#pragma once

#include "BagInputMessage.h"
#include "ModbusParams.h"

namespace Corvane {

class SetModbusParamsMessage : public BagInputMessage<ModbusParams> {
public:
    static constexpr const char kCommand[] = "modbus_params_set";
    static constexpr MemberOfKind kMemberKinds[] = {{"enable", MemberKind::Truth}, {"port", MemberKind::Whole}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    ~SetModbusParamsMessage() override;
};

} // namespace Corvane
