/*
 * Turns JSON values into text and examines raw JSON text without parsing it. The scanning
 * functions rely on stringEnd or an equivalent in-string state to step over quoted parts, so
 * brackets and colons inside strings carry no meaning for them.
 */
#include "JsonText.h"

namespace Corvane {

std::string toJsonText(const nlohmann::json &value, int indent)
{
    return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

// Index just past the JSON string that opens at text[start] (a quote), or text.size() when it never closes.
std::size_t stringEnd(std::string_view text, std::size_t start)
{
    for (std::size_t at = start + 1; at < text.size(); ++at) {
        if (text[at] == '\\') {
            // Step over the escaped character too, so that \" does not close the string. A
            // backslash at the very end moves past the text, which ends the loop.
            ++at;
        } else if (text[at] == '"') {
            return at + 1;
        }
    }
    return text.size();
}

std::size_t skipSpace(std::string_view text, std::size_t at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) {
        ++at;
    }
    return at;
}

} // namespace

std::string maskPasswords(std::string_view text)
{
    std::string masked;
    masked.reserve(text.size());
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] != '"') {
            masked.push_back(text[at++]);
            continue;
        }
        const std::size_t end = stringEnd(text, at);
        const std::string_view name = text.substr(at, end - at);
        masked.append(name);
        // Move on before the checks below, so that each early continue resumes after the copied
        // string.
        at = end;
        if (name.find("password") == std::string_view::npos) {
            continue;
        }
        const std::size_t colon = skipSpace(text, at);
        if (colon >= text.size() || text[colon] != ':') {
            continue;
        }
        const std::size_t value = skipSpace(text, colon + 1);
        if (value >= text.size() || text[value] != '"') {
            continue;
        }
        // Keep the colon and spacing as written: "password" : "abc" becomes "password" : "***".
        masked.append(text.substr(at, value - at));
        masked.append("\"***\"");
        at = stringEnd(text, value);
    }
    return masked;
}

bool nestedDeeperThan(std::string_view text, std::size_t limit)
{
    std::size_t depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > limit) {
                return true;
            }
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return false;
}

} // namespace Corvane
