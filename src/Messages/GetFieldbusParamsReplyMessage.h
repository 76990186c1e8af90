// Reply to "fieldbus_params_get": the bag of the fieldbus address table and byte order as "params".
#pragma once

#include "BagReplyMessage.h"
#include "FieldbusParams.h"

namespace Corvane {

class GetFieldbusParamsReplyMessage : public BagReplyMessage<FieldbusParams> {
public:
    ~GetFieldbusParamsReplyMessage() override;
};

} // namespace Corvane
