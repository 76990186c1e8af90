/*
 * Builds the configuration reply, keeping the hash both beside and inside the held configuration.
 */
#include "GetConfigurationReplyMessage.h"

namespace Corvane {

GetConfigurationReplyMessage::~GetConfigurationReplyMessage() = default;

void GetConfigurationReplyMessage::setConfigHash(const char *text)
{
    if (text == nullptr) {
        return;
    }
    configHash = text;
    // A later setParams replaces this copy but not configHash, so set the hash after the
    // configuration.
    configuration.setConfigHash(text);
}

void GetConfigurationReplyMessage::setCfgPcName(const char *text)
{
    if (text == nullptr) {
        return;
    }
    configuration.setConfigPcName(text);
}

bool GetConfigurationReplyMessage::addTopLevel(nlohmann::json &root)
{
    if (!configHash.empty()) {
        root["config_hash"] = configHash;
    }
    // A count of 0 is still reported; just the initial -1 suppresses it.
    if (numNewSensors >= 0) {
        root["num_new_sensors"] = numNewSensors;
    }
    return true;
}

bool GetConfigurationReplyMessage::fillParams(nlohmann::json &params)
{
    return configuration.toJson(params);
}

} // namespace Corvane
