// Turns request text into JSON and a parsed request into the command object that its "cmd" names. Which class
// a "cmd" names is the caller's list (the console program's operation table).
#pragma once

#include "InputMessage.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string_view>

namespace Corvane {

enum ParseJsonStatus : int {
    PARSE_JSON_OK = 0,
    PARSE_JSON_NULL_TEXT = 1,
    PARSE_JSON_SYNTAX_ERROR = 2, // also a text that ends before the value is complete
    PARSE_JSON_OTHER_ERROR = 3,
};

// Strict parse of the whole NUL-terminated text as one JSON value; `out` changes only on success.
int parseJsonText(const char *text, nlohmann::json &out);

// Makes an empty command object of one class.
using MessageMaker = std::unique_ptr<InputMessage> (*)();

template <class Message>
std::unique_ptr<InputMessage> makeMessage()
{
    return std::make_unique<Message>();
}

// The maker of the class whose kCommand is `name`, or none for a name that no command has.
using CommandLookup = MessageMaker (*)(std::string_view name);

// The command object for the request's "cmd" with its members read, or none for a request without "cmd", an
// unknown command, or parameters that its reader refuses. A "cmd" that is not a string, or a parameter of the
// wrong JSON type, raises the JSON library's type error.
std::unique_ptr<InputMessage> createMessage(nlohmann::json request, CommandLookup lookup);

} // namespace Corvane
