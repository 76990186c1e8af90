// Reply to "configurations_log_get": {"params":{"configurations":[{"hash":...,"pc-name":...,"timestamp":...}]},
// "success":...}, the history entries in the order the controller gave them.
#pragma once

#include "ConfigurationLogEntry.h"
#include "OutputMessage.h"

#include <list>
#include <string>

namespace Corvane {

class GetConfigurationsLogReplyMessage : public OutputMessage {
public:
    ~GetConfigurationsLogReplyMessage() override;

    void setConfigurations(const std::list<ConfigurationLogEntry> &entries) { configurations = entries; }
    bool fillParams(nlohmann::json &params) override;

    // The 16 hash bytes in standard Base64 with padding, on one line (24 characters).
    static std::string encodeHash(const ConfigurationLogEntry &entry);

private:
    std::list<ConfigurationLogEntry> configurations;
};

} // namespace Corvane
