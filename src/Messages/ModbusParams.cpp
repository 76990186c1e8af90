/*
 * Copies only the settings whose getter reports a value, leaving the others out of object.
 */
#include "ModbusParams.h"

namespace Corvane {

bool ModbusParams::toJson(nlohmann::json &object) const
{
    bool enable = false;
    if (getEnable(enable)) {
        object["enable"] = enable;
    }
    std::uint32_t port = 0;
    if (getPort(port)) {
        object["port"] = port;
    }
    return true;
}

} // namespace Corvane
