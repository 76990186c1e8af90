// "fieldbus_params_set": writes the fieldbus address table and byte order. The whole "params" object becomes the bag.
#pragma once

#include "BagInputMessage.h"
#include "FieldbusParams.h"

namespace Corvane {

class SetFieldbusParamsMessage : public BagInputMessage<FieldbusParams> {
public:
    static constexpr const char kCommand[] = "fieldbus_params_set";
    static constexpr MemberOfKind kMemberKinds[] = {{"endianness", MemberKind::Whole},
                                                    {"f_addresses", MemberKind::List}};
    static constexpr MemberOfKind kItemMemberKinds[] = {{"id", MemberKind::Whole}, {"value", MemberKind::Whole}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds, kItemMemberKinds);
    ~SetFieldbusParamsMessage() override;
};

} // namespace Corvane
