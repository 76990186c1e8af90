// Reply to "cip_fieldbus_params_get": the bag of the CIP fieldbus module's settings as "params".
#pragma once

#include "CipFieldbusParams.h"
#include "OutputMessage.h"

namespace Corvane {

class GetCipFieldbusParamsReplyMessage : public OutputMessage {
public:
    ~GetCipFieldbusParamsReplyMessage() override;

    void setParams(const CipFieldbusParams &bag) { params_ = bag; }
    const CipFieldbusParams &getParams() const { return params_; }
    bool fillParams(nlohmann::json &params) override;

private:
    CipFieldbusParams params_;
};

} // namespace Corvane
