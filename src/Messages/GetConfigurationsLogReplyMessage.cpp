#include "GetConfigurationsLogReplyMessage.h"

#include "Log.h"
#include "ParserAndFormatters.h"

namespace Corvane {

namespace {

// A PC name comes from the controller as it was stored: invalid UTF-8 in one entry must not make every later
// reading of the history fail, so it is replaced (U+FFFD) before it reaches the reply.
std::string validUtf8(const std::string &text)
{
    const std::string quoted = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return nlohmann::json::parse(quoted).get<std::string>();
}

} // namespace

GetConfigurationsLogReplyMessage::~GetConfigurationsLogReplyMessage() = default;

std::string GetConfigurationsLogReplyMessage::encodeHash(const ConfigurationLogEntry &entry)
{
    return formatBase64(entry.hash.data(), entry.hash.size());
}

bool GetConfigurationsLogReplyMessage::fillParams(nlohmann::json &params)
{
    nlohmann::json array = nlohmann::json::array();
    for (const ConfigurationLogEntry &entry : configurations) {
        nlohmann::json item;
        item["timestamp"] = entry.timestamp;
        item["pc-name"] = validUtf8(entry.pcName);
        const std::string text = encodeHash(entry);
        ZAN_LOG_INFO("Base64 encoder res %?i, %s", text.size(), text);
        item["hash"] = text;
        array.push_back(std::move(item));
    }
    params["configurations"] = std::move(array);
    return true;
}

} // namespace Corvane
