// The one way a JSON value becomes text: device texts may hold invalid UTF-8, which is replaced rather than
// allowed to fail a reply or a log line.
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace Corvane {

// Compact text (indent -1) or indented; non-ASCII characters are written as they are, invalid UTF-8
// sequences become U+FFFD.
std::string toJsonText(const nlohmann::json &value, int indent = -1);

} // namespace Corvane
