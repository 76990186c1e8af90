// "fieldbus_params_set": writes the fieldbus address table and byte order. The whole "params" object becomes the bag; which keys must be there
// is up to the operation that reads it.
#pragma once

#include "FieldbusParams.h"
#include "InputMessage.h"

namespace Corvane {

class SetFieldbusParamsMessage : public InputMessage {
public:
    ~SetFieldbusParamsMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    FieldbusParams *getParams() { return &params_; }
    const FieldbusParams *getParams() const { return &params_; }

private:
    FieldbusParams params_;
};

} // namespace Corvane
