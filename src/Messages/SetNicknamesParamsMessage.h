// "nicknames_params_set": writes the nicknames of the controller and its sensors. The whole "params" object becomes the bag; which keys must be there
// is up to the operation that reads it.
#pragma once

#include "NicknamesParams.h"
#include "InputMessage.h"

namespace Corvane {

class SetNicknamesParamsMessage : public InputMessage {
public:
    ~SetNicknamesParamsMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    NicknamesParams *getParams() { return &params_; }
    const NicknamesParams *getParams() const { return &params_; }

private:
    NicknamesParams params_;
};

} // namespace Corvane
