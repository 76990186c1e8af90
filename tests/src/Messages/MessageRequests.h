// Requests as the front end hands them to the message layer, for the tests of the message classes.
#pragma once

#include "InputMessage.h"
#include "OperationTable.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace Corvane::Testing {

// The input message of {"cmd": cmd, "params": params}; no "params" when `params` is null.
inline std::unique_ptr<InputMessage> make(const std::string &cmd, const char *params)
{
    nlohmann::json request = {{"cmd", cmd}};
    if (params != nullptr) {
        request["params"] = nlohmann::json::parse(params);
    }
    return createMessage(request);
}

// The JSON type error the request is refused with; id 0 and no text when it is not refused that way.
struct TypeError {
    int id = 0;
    std::string text;
};

inline TypeError typeErrorOf(const std::string &cmd, const char *params)
{
    try {
        make(cmd, params);
    } catch (const nlohmann::json::type_error &e) {
        return {e.id, e.what()};
    }
    return {};
}

} // namespace Corvane::Testing
