// "fieldbus_params_get": reads the fieldbus address table and byte order. "params", when present, must be an object;
// its members are ignored.
#pragma once

#include "NoParamsMessage.h"

namespace Corvane {

class GetFieldbusParamsMessage : public NoParamsMessage<UnreadParams::Object> {
public:
    static constexpr const char kCommand[] = "fieldbus_params_get";
    static constexpr RequestMembers kRequest = kReads;
};

} // namespace Corvane
