// Base of a command that has no parameters of its own: its class only names the command. What it makes of a
// "params" the request brings anyway is the command's policy, and the command table relies on it.
#pragma once

#include "InputMessage.h"

namespace Corvane {

enum class UnreadParams {
    Any,    // any value, null included, is accepted and ignored
    Object, // an object, whose members are ignored; any other value raises type error 302
};

template <UnreadParams Policy>
class NoParamsMessage : public InputMessage {
public:
    bool parseParams(const nlohmann::json &params) final
    {
        if constexpr (Policy == UnreadParams::Object) {
            toParamMap(params); // raises the type error for anything but an object
        }
        return true;
    }
};

} // namespace Corvane
