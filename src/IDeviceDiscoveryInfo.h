// One controller found by discovery (USB or network) that writes itself as a JSON object.
#pragma once

#include <nlohmann/json.hpp>

namespace Corvane {

class IDeviceDiscoveryInfo {
public:
    virtual ~IDeviceDiscoveryInfo() = default;
    // Fills `object` with the entry's members and returns it.
    virtual nlohmann::json &toJson(nlohmann::json &object) const = 0;
};

} // namespace Corvane
