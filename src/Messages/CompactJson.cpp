#include "CompactJson.h"


namespace Corvane::CompactJson {

using nlohmann::json;

namespace {

// True for text the library writes as it is: printable ASCII without quote or backslash.
bool plainText(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7F || c == '"' || c == '\\') {
            return false;
        }
    }
    return true;
}

} // namespace

void appendString(std::string &out, std::string_view text)
{
    if (plainText(text)) {
        out += '"';
        out += text;
        out += '"';
    } else {
        // Escapes and the UTF-8 check (type error 316 with the index inside this text) are the library's.
        out += json(std::string(text)).dump();
    }
}

void appendFloat(std::string &out, double number)
{
    // The library's own text of a number: its shortest digits, "null" for NaN and the infinities.
    out += json(number).dump();
}

void appendValue(std::string &out, const json &value)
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
            appendValue(out, member);
        }
        out += '}';
        return;
    }
    case json::value_t::array: {
        appendEach(out, value, [](std::string &text, const json &element) { appendValue(text, element); });
        return;
    }
    case json::value_t::string:
        appendString(out, value.get_ref<const std::string &>());
        return;
    case json::value_t::boolean:
        appendBool(out, value.get<bool>());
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
    case json::value_t::number_float:
        appendFloat(out, value.get<json::number_float_t>());
        return;
    default:
        out += value.dump();
        return;
    }
}

} // namespace Corvane::CompactJson
