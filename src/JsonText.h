// The one way a JSON value becomes text: device texts may hold invalid UTF-8, which is replaced rather than
// allowed to fail a reply or a log line.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace Corvane {

// Compact text (indent -1) or indented; non-ASCII characters are written as they are, invalid UTF-8
// sequences become U+FFFD.
std::string toJsonText(const nlohmann::json &value, int indent = -1);

// The request text with the string value of every member whose name holds "password" replaced by "***", for
// log lines. Works on text that is not complete JSON yet: an unterminated value is masked to the end.
std::string maskPasswords(std::string_view text);

} // namespace Corvane
