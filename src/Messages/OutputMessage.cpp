#include "OutputMessage.h"

#include "JsonText.h"

#include <charconv>

namespace Corvane {

using nlohmann::json;

OutputMessage::~OutputMessage() = default;

void OutputMessage::setErrorCode(const char *text)
{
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

namespace {

// True for text the library writes as it is: printable ASCII without quote or backslash.
bool plainText(const std::string &text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7F || c == '"' || c == '\\') {
            return false;
        }
    }
    return true;
}

void appendString(std::string &out, const std::string &text)
{
    if (plainText(text)) {
        out += '"';
        out += text;
        out += '"';
    } else {
        // Escapes and the UTF-8 check (type error 316 with the index inside this text) are the library's.
        out += json(text).dump();
    }
}

template <typename Number>
void appendNumber(std::string &out, Number number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(digits, end);
}

// The same text as json::dump() with no indent: a reply is written once per request and a stream writes one
// per cycle, where the library's writer (a character at a time through an output adapter) cost more than the
// exchange behind the reply. Floats and binary values are the library's own.
void appendCompact(std::string &out, const json &value)
{
    switch (value.type()) {
    case json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto &[key, member] : value.get_ref<const json::object_t &>()) {
            if (!first) {
                out += ',';
            }
            first = false;
            appendString(out, key);
            out += ':';
            appendCompact(out, member);
        }
        out += '}';
        return;
    }
    case json::value_t::array: {
        out += '[';
        bool first = true;
        for (const json &element : value) {
            if (!first) {
                out += ',';
            }
            first = false;
            appendCompact(out, element);
        }
        out += ']';
        return;
    }
    case json::value_t::string:
        appendString(out, value.get_ref<const std::string &>());
        return;
    case json::value_t::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case json::value_t::null:
        out += "null";
        return;
    case json::value_t::number_integer:
        appendNumber(out, value.get<json::number_integer_t>());
        return;
    case json::value_t::number_unsigned:
        appendNumber(out, value.get<json::number_unsigned_t>());
        return;
    default:
        out += value.dump();
        return;
    }
}

} // namespace

std::string OutputMessage::writeCompact(const json &value)
{
    std::string text;
    text.reserve(256);
    appendCompact(text, value);
    return text;
}

std::string OutputMessage::writeCompactReplacing(const json &value)
{
    return toJsonText(value);
}

} // namespace Corvane
