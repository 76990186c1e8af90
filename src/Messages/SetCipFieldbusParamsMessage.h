// "cip_fieldbus_params_set": writes the CIP fieldbus module's settings. The whole "params" object becomes the bag.
#pragma once

#include "BagInputMessage.h"
#include "CipFieldbusParams.h"

namespace Corvane {

class SetCipFieldbusParamsMessage : public BagInputMessage<CipFieldbusParams> {
public:
    static constexpr const char kCommand[] = "cip_fieldbus_params_set";
    ~SetCipFieldbusParamsMessage() override;
};

} // namespace Corvane
