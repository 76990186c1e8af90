// Reply to "cip_fieldbus_params_get": the bag of the CIP fieldbus module's settings as "params".
#pragma once

#include "BagReplyMessage.h"
#include "CipFieldbusParams.h"

namespace Corvane {

class GetCipFieldbusParamsReplyMessage : public BagReplyMessage<CipFieldbusParams> {
public:
    ~GetCipFieldbusParamsReplyMessage() override;
};

} // namespace Corvane
