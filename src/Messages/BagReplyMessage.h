// A reply whose "params" is one parameter bag as its JSON object (no "params" when the bag writes nothing).
#pragma once

#include "OutputMessage.h"

#include <utility>

namespace Corvane {

template <class Bag>
class BagReplyMessage : public OutputMessage {
public:
    void setParams(const Bag &bag) { params_ = bag; }
    const Bag &getParams() const { return params_; }

    bool fillParams(nlohmann::json &params) override
    {
        nlohmann::json object = nlohmann::json::object();
        params_.toJson(object);
        if (!object.empty()) {
            params = std::move(object);
        }
        return true;
    }

private:
    Bag params_;
};

} // namespace Corvane
