/*
 * Parses request text to JSON, then picks a message by its cmd and lets it read the request.
 * Parsing reports failure as a status; createMessage returns null, or lets a JSON type error
 * through.
 */
#include "CommandFactory.h"

#include <cstring>
#include <exception>
#include <utility>

namespace Corvane {

using nlohmann::json;

int parseJsonText(const char *text, json &out)
{
    if (text == nullptr) {
        return PARSE_JSON_NULL_TEXT;
    }
    try {
        json value = json::parse(text, text + std::strlen(text), nullptr, true, false);
        out = std::move(value);
        return PARSE_JSON_OK;
    } catch (const json::parse_error &) {
        // Caught before std::exception, from which parse_error derives; the other order would hide
        // syntax errors.
        return PARSE_JSON_SYNTAX_ERROR;
    } catch (const std::exception &) {
        return PARSE_JSON_OTHER_ERROR;
    }
}

std::unique_ptr<InputMessage> createMessage(json request, CommandLookup lookup)
{
    if (!request.is_object() || !request.contains("cmd")) {
        return nullptr;
    }
    const std::string name = request.at("cmd").get<std::string>();
    const MessageMaker make = lookup(name);
    if (make == nullptr) {
        return nullptr;
    }
    std::unique_ptr<InputMessage> message = make();
    if (!message->parse(std::move(request))) {
        return nullptr;
    }
    return message;
}

} // namespace Corvane
