// "cip_fieldbus_params_set": writes the CIP fieldbus module's settings. The whole "params" object becomes the bag; which keys must be there
// is up to the operation that reads it.
#pragma once

#include "CipFieldbusParams.h"
#include "InputMessage.h"

namespace Corvane {

class SetCipFieldbusParamsMessage : public InputMessage {
public:
    ~SetCipFieldbusParamsMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    CipFieldbusParams *getParams() { return &params_; }
    const CipFieldbusParams *getParams() const { return &params_; }

private:
    CipFieldbusParams params_;
};

} // namespace Corvane
