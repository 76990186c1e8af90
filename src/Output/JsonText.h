// The one way a JSON value becomes text: device texts may hold invalid UTF-8, which is replaced rather than
// allowed to fail a reply or a log line.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace Corvane {

// Compact text (indent -1) or indented; non-ASCII characters are written as they are, invalid UTF-8
// sequences become U+FFFD.
std::string toJsonText(const nlohmann::json &value, int indent = -1);

// The request text with the string value of every member whose name holds "password" replaced by "***", for
// log lines. Works on text that is not complete JSON yet: an unterminated value is masked to the end.
std::string maskPasswords(std::string_view text);

// The deepest nesting of arrays and objects that a request or a stored JSON file may have: the message layer
// and the parameter bags copy and walk values recursively, so deeper values would strain the stack.
inline constexpr std::size_t kMaxJsonNesting = 512;

// True when the text nests arrays and objects deeper than `limit`; brackets inside strings do not count. Text
// that is not JSON is measured the same way, and its parser then says what else is wrong with it.
bool nestedDeeperThan(std::string_view text, std::size_t limit);

} // namespace Corvane
