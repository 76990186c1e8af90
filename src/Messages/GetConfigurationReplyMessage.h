// Reply that carries a whole controller configuration as "params", with the configuration hash and the
// number of newly found sensors at top level when they are set.
#pragma once

#include "ConfigurationParams.h"
#include "OutputMessage.h"

#include <cstdint>
#include <string>
#include <utility>

namespace Corvane {

class GetConfigurationReplyMessage : public OutputMessage {
public:
    ~GetConfigurationReplyMessage() override;

    // Replaces the held configuration, a hash or PC name set in it before included.
    void setParams(const ConfigurationParams &params) { configuration = params; }
    void setParams(ConfigurationParams &&params) { configuration = std::move(params); }
    // None changes nothing; otherwise the hash goes to top level and into the held configuration.
    void setConfigHash(const char *text);
    void setNumNewSensors(std::uint8_t count) { numNewSensors = count; }
    void setCfgPcName(const char *text);

    bool addTopLevel(nlohmann::json &root) override;
    bool fillParams(nlohmann::json &params) override;

private:
    ConfigurationParams configuration;
    std::string configHash;
    std::int32_t numNewSensors = -1; // negative: no count is reported
};

} // namespace Corvane
