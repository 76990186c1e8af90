// Reply to "nicknames_params_get": the bag of the nicknames of the controller and its sensors as "params".
#pragma once

#include "BagReplyMessage.h"
#include "NicknamesParams.h"

namespace Corvane {

class GetNicknamesParamsReplyMessage : public BagReplyMessage<NicknamesParams> {
public:
    ~GetNicknamesParamsReplyMessage() override;
};

} // namespace Corvane
