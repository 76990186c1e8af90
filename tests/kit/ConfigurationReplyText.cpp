/*
 * Prints a configuration through the real reply writer and cuts the fixed frame off the line,
 * leaving the text of the params value. A line without that frame comes back whole.
 */
#include "ConfigurationReplyText.h"

#include "GetConfigurationReplyMessage.h"

#include <string_view>

namespace Corvane::Testing {

std::string configurationReplyParams(const ConfigurationParams &bag)
{
    GetConfigurationReplyMessage reply;
    reply.setParams(bag);
    std::string line;
    if (!reply.toJson(line)) {
        return line;
    }
    // A reply that only failed: "params" comes before "success" among the names.
    constexpr std::string_view head = R"({"params":)";
    constexpr std::string_view tail = R"(,"success":false})";
    // The size test comes first so that head and tail cannot overlap and the lengths subtracted
    // below cannot wrap.
    if (line.size() < head.size() + tail.size() || line.compare(0, head.size(), head) != 0 ||
        line.compare(line.size() - tail.size(), tail.size(), tail) != 0) {
        return line;
    }
    return line.substr(head.size(), line.size() - head.size() - tail.size());
}

} // namespace Corvane::Testing
