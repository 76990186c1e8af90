/*
 * Renders one log line either as a JSON object or as plain text, both using the same level word.
 * Unlisted levels, such as 0, read "info".
 */
#include "JsonDebugMessage.h"

namespace Corvane {

JsonDebugMessage::~JsonDebugMessage() = default;

std::string JsonDebugMessage::levelText() const
{
    switch (level) {
    case 1: return "fatal";
    case 3: return "error";
    case 4: return "warn";
    case 5: return "notice";
    case 7: return "debug";
    case 8: return "trace";
    default: return "info";
    }
}

bool JsonDebugMessage::toJson(std::string &text)
{
    const nlohmann::json root = {{"cmd", "debug_message"}, {"level", levelText()}, {"message", message}};
    // The plain writer uses dump(), which throws on invalid UTF-8; log text takes the replacing
    // one.
    text = writeCompactReplacing(root);
    return true;
}

bool JsonDebugMessage::toText(std::string &text)
{
    text = "[" + levelText() + "] " + message + "\n";
    return true;
}

} // namespace Corvane
