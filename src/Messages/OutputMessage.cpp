/*
 * Assembles a reply: the common members first, then whatever the derived class adds through
 * addTopLevel and fillParams. Either hook can stop the reply by returning false, and text then
 * keeps its old content.
 */
#include "OutputMessage.h"

#include "JsonText.h"

namespace Corvane {

using nlohmann::json;

OutputMessage::~OutputMessage() = default;

void OutputMessage::setErrorCode(const char *text)
{
    // Null is stored as an empty text, which toJson leaves out.
    errorCode = text != nullptr ? text : "";
}

bool OutputMessage::addTopLevel(json &)
{
    return true;
}

bool OutputMessage::fillParams(json &)
{
    return true;
}

bool OutputMessage::toJson(std::string &text)
{
    json root = json::object();
    root["success"] = success;
    if (!errorCode.empty()) {
        root["error_code"] = errorCode;
    }
    if (hasClick) {
        root["click"] = click;
    }
    // Starts as null, which counts as empty, so a reply that adds nothing has no "params".
    json params;
    if (!addTopLevel(root) || !fillParams(params)) {
        return false;
    }
    if (!params.empty()) {
        root["params"] = std::move(params);
    }
    text = writeCompact(root);
    return true;
}

bool OutputMessage::toText(std::string &text)
{
    text = success ? "Operation succedeed!\n" : "Operation failed!\n";
    return true;
}

std::string OutputMessage::writeCompact(const json &value)
{
    return value.dump();
}

std::string OutputMessage::writeCompactReplacing(const json &value)
{
    return toJsonText(value);
}

} // namespace Corvane
