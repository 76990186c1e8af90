// "multiple_sensor_var_set": writes one variable ("var_id", required, 0 to 255) on every sensor, with one item
// {"sensor_id", "value"} per sensor in "values" (required array; the items' keys are checked by the operation).
#pragma once

#include "InputMessage.h"
#include "SensorVariableParam.h"

#include <cstdint>
#include <vector>

namespace Corvane {

class SetMultipleSensorVariableMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "multiple_sensor_var_set";
    static constexpr MemberOfKind kMemberKinds[] = {{"var_id", MemberKind::Whole}, {"values", MemberKind::List}};
    static constexpr MemberOfKind kItemMemberKinds[] = {{"sensor_id", MemberKind::Whole}, {"value", MemberKind::Whole}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds, kItemMemberKinds);
    ~SetMultipleSensorVariableMessage() override;
    // The variable is a byte on the sensor bus: a larger id is refused rather than wrapped onto another. An
    // item that is not an object raises type error 302.
    bool parseParams(const nlohmann::json &params) override;

    std::int32_t getVarId() const { return varId; }
    std::vector<SensorVariableParam> getValues() const { return values; }

private:
    std::int32_t varId = 0;
    std::vector<SensorVariableParam> values;
};

} // namespace Corvane
