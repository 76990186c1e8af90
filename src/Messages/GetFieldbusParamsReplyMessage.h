// Reply to "fieldbus_params_get": the bag of the fieldbus address table and byte order as "params".
#pragma once

#include "FieldbusParams.h"
#include "OutputMessage.h"

namespace Corvane {

class GetFieldbusParamsReplyMessage : public OutputMessage {
public:
    ~GetFieldbusParamsReplyMessage() override;

    void setParams(const FieldbusParams &bag) { params_ = bag; }
    const FieldbusParams &getParams() const { return params_; }
    bool fillParams(nlohmann::json &params) override;

private:
    FieldbusParams params_;
};

} // namespace Corvane
