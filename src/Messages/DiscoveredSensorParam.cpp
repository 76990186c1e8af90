/*
 * Turns a sensor's model code into readable texts and writes the known values as JSON, leaving out
 * those that are empty or unset.
 */
#include "DiscoveredSensorParam.h"

#include "ParserAndFormatters.h"

namespace Corvane {

bool DiscoveredSensorParam::parse(const nlohmann::json *value)
{
    return parseTraced(value, __FILE__, __LINE__);
}

void DiscoveredSensorParam::setModel(std::uint32_t code)
{
    _model = code;
    if ((code >> 24) == 0) {
        // Sensors of the oldest firmware report no model in the upper byte.
        _modelType = "R610A(FW V3.x)";
        // Drops the revision of an earlier code, so toJson omits "hw_rev".
        _hwRev.clear();
        return;
    }
    // The model type is the eight bits from bit 23 and the revision the six below: 0x02860000
    // gives type 5, revision 3.
    const std::uint32_t modelType = (code >> 23) & 0xFFu;
    const std::uint32_t revision = (code >> 17) & 0x3Fu;
    _modelType = formatSensorModelType(static_cast<std::int32_t>(modelType));
    _hwRev = formatSensorHwVersion(modelType, revision);
}

void DiscoveredSensorParam::toJson(nlohmann::json &object) const
{
    std::string serial = getSerialNumber();
    if (!serial.empty()) {
        object["serial_number"] = std::move(serial);
    }
    if (!_modelType.empty()) {
        object["model_type"] = _modelType;
    }
    if (!_hwRev.empty()) {
        object["hw_rev"] = _hwRev;
    }
    std::uint8_t id = 0;
    if (getId(id)) {
        object["id"] = id;
    }
}

} // namespace Corvane
