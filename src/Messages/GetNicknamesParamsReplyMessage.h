// Reply to "nicknames_params_get": the bag of the nicknames of the controller and its sensors as "params".
#pragma once

#include "NicknamesParams.h"
#include "OutputMessage.h"

namespace Corvane {

class GetNicknamesParamsReplyMessage : public OutputMessage {
public:
    ~GetNicknamesParamsReplyMessage() override;

    void setParams(const NicknamesParams &bag) { params_ = bag; }
    const NicknamesParams &getParams() const { return params_; }
    bool fillParams(nlohmann::json &params) override;

private:
    NicknamesParams params_;
};

} // namespace Corvane
