// The controller's Ethernet configuration interface: port, addresses and the save switch of a write request.
#pragma once

#include "BaseJsonParam.h"

#include <string>

namespace Corvane {

class NetworkParams : public BaseJsonParam {
public:
    bool toJson(nlohmann::json &object) const;

    bool getSave(bool &save) const { return getBool("save", save); }
    bool getPort(std::uint32_t &port) const { return getUInt32("port", port); }
    void setPort(std::uint32_t port) { setUInt32("port", port); }
    void setConfigMask(std::uint32_t mask) { setUInt32("config_mask", mask); }
    // Dotted-decimal texts, empty when absent.
    std::string getIpAddress() const { return getString("ip_address"); }
    std::string getNetmask() const { return getString("netmask"); }
    std::string getGateway() const { return getString("gateway"); }
    void setIpAddress(std::string text) { setString("ip_address", text); }
    void setNetmask(std::string text) { setString("netmask", text); }
    void setGateway(std::string text) { setString("gateway", text); }

    // The addresses and port as the controller's variables hold them.
    static NetworkParams fromVariables(std::uint32_t ipAddress, std::uint32_t netmask, std::uint32_t gateway,
                                       std::uint32_t port);
};

} // namespace Corvane
