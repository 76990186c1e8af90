/*
 * Builds the network settings from the controller's numeric variables and writes them out as JSON,
 * skipping what is not set. fromVariables leaves "save" and "config_mask" unset.
 */
#include "NetworkParams.h"

#include "ParserAndFormatters.h"

namespace Corvane {

NetworkParams NetworkParams::fromVariables(std::uint32_t ipAddress, std::uint32_t netmask, std::uint32_t gateway,
                                           std::uint32_t port)
{
    NetworkParams network;
    network.setIpAddress(formatIpAddress(ipAddress));
    network.setNetmask(formatIpAddress(netmask));
    network.setGateway(formatIpAddress(gateway));
    network.setPort(port);
    return network;
}

bool NetworkParams::toJson(nlohmann::json &object) const
{
    bool save = false;
    if (getSave(save)) {
        object["save"] = save;
    }
    std::uint32_t number = 0;
    if (getPort(number)) {
        object["port"] = number;
    }
    // getString returns an empty text for an absent key, so an empty address is left out just like
    // a missing one.
    for (const char *key : {"ip_address", "netmask", "gateway"}) {
        std::string text = getString(key);
        if (!text.empty()) {
            object[key] = std::move(text);
        }
    }
    if (getUInt32("config_mask", number)) {
        object["config_mask"] = number;
    }
    return true;
}

} // namespace Corvane
