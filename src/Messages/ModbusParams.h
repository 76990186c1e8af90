// The controller's Modbus interface: on or off, and its port.
#pragma once

#include "BaseJsonParam.h"

namespace Corvane {

class ModbusParams : public BaseJsonParam {
public:
    bool toJson(nlohmann::json &object) const;

    bool getEnable(bool &enable) const { return getBool("enable", enable); }
    void setEnable(bool enable) { setBool("enable", enable); }
    bool getPort(std::uint32_t &port) const { return getUInt32("port", port); }
    void setPort(std::uint32_t port) { setUInt32("port", port); }
};

} // namespace Corvane
