// Request text from standard input: parsed as JSON and turned into its command object. Library type errors are
// the documented way a wrong-typed request is refused; anything else escaping, or a crash, is a finding.
#include "OperationTable.h"
#include "OutputMessage.h"

#include <nlohmann/json.hpp>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    nlohmann::json request;
    if (Corvane::parseJsonText(text.c_str(), request) != Corvane::PARSE_JSON_OK) {
        return 0;
    }
    try {
        auto message = Corvane::createMessage(request);
        if (message) {
            (void)message->getCmd();
            (void)message->getUser();
        }
    } catch (const nlohmann::json::exception &) {
    }
    return 0;
}
