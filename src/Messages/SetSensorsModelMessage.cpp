/*
 * Maps a sensor model name to a family and an expected type code, then reads the count and the
 * node id switches. An unknown model makes the parse fail, but only after those other members are
 * read.
 */
#include "SetSensorsModelMessage.h"

#include "ConfigurationValueRanges.h"
#include "ParserAndFormatters.h"

namespace Corvane {

namespace {

constexpr std::int32_t kTypeUlvar = 1;
constexpr std::int32_t kTypeJupDefault = 2;

} // namespace

SetSensorsModelMessage::~SetSensorsModelMessage() = default;

bool SetSensorsModelMessage::parseParams(const nlohmann::json &params)
{
    const ParamMap map = toParamMap(params);
    std::string model;
    if (!readString(map, "sensors_model", model)) {
        return false;
    }
    bool result = false;
    if (model == "ULVAR(V1)" || model == "ULVAR(V2)") {
        sensorsModel = model == "ULVAR(V1)" ? SensorFamilyUlvarV1 : SensorFamilyUlvarV2;
        expectedSensorsModelType = kTypeUlvar;
        result = true;
    } else if (model == "JUP") {
        sensorsModel = SensorFamilyJup;
        std::string type;
        if (!readString(map, "expected_sensors_model_type", type)) {
            // For JUP the type is optional: absent, it falls back to this default, but a given
            // text has to be accepted by parseExpectedSensorModelType.
            expectedSensorsModelType = kTypeJupDefault;
            result = true;
        } else {
            std::int32_t code = 0;
            result = parseExpectedSensorModelType(type, &code);
            expectedSensorsModelType = code;
        }
    }
    // The other members are read whatever the model said.
    sensorsNum = 1;
    // A missing count leaves 1, unlike SensorsNumMessage, where it leaves 0.
    readNumber(map, "sensors_num", sensorsNum);
    sensorsNumInRange = ValueRanges::memberFits(map, ValueRanges::kSensorsNum);
    assignNodeIds = false;
    resetNodeIds = false;
    // Resetting counts only together with assigning: "reset_node_ids" true beside
    // "assign_node_ids" false leaves both switches false.
    if (readBool(map, "assign_node_ids", assignNodeIds) && assignNodeIds) {
        readBool(map, "reset_node_ids", resetNodeIds);
    }
    return result;
}

} // namespace Corvane
