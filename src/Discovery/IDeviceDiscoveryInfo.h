// One controller found on the network or on USB, as device discovery lists it; it writes itself as JSON.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace Corvane {

class IDeviceDiscoveryInfo {
public:
    static constexpr std::int32_t kKindNetwork = 1;
    static constexpr std::int32_t kKindUsb = 2;

    IDeviceDiscoveryInfo(std::string name, std::int32_t kind, std::int32_t controllerType, std::string serial,
                         bool modelAccurate);
    virtual ~IDeviceDiscoveryInfo() = default;
    IDeviceDiscoveryInfo(const IDeviceDiscoveryInfo &) = default;
    IDeviceDiscoveryInfo &operator=(const IDeviceDiscoveryInfo &) = default;

    virtual std::string getProtoIdentifier() const { return ""; }
    virtual nlohmann::json toJson() const;

    const std::string &name() const { return _name; }
    std::int32_t kind() const { return _kind; }
    std::int32_t controllerType() const { return _controllerType; }
    const std::string &serial() const { return _serial; }
    bool modelAccurate() const { return _modelAccurate; }

protected:
    std::string _name;
    std::int32_t _kind;
    std::int32_t _controllerType;
    std::string _serial;
    bool _modelAccurate;
};

// The controller type that an announced name begins with; 0 when none.
std::int32_t controllerTypeFromName(const std::string &name);
// The model code of a controller type; "" for an unknown type.
std::string controllerCodeFromType(std::int32_t type);
// Everything after the first blank of the name; "" without a blank.
std::string serialFromName(const std::string &name);

} // namespace Corvane
