// A request whose whole "params" object becomes one parameter bag; which keys must be there is up to the
// operation that reads it.
#pragma once

#include "InputMessage.h"

namespace Corvane {

template <class Bag>
class BagInputMessage : public InputMessage {
public:
    bool parseParams(const nlohmann::json &params) override { return params_.parse(&params); }

    Bag *getParams() { return &params_; }
    const Bag *getParams() const { return &params_; }

private:
    Bag params_;
};

} // namespace Corvane
