// "sensors_model_set": the sensor family on the bus, the number of sensors, and whether node ids are to be
// reset and assigned.
#pragma once

#include "InputMessage.h"

#include <cstdint>

namespace Corvane {

class SetSensorsModelMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "sensors_model_set";
    static constexpr MemberOfKind kMemberKinds[] = {{"sensors_model", MemberKind::Text},
                                                    {"expected_sensors_model_type", MemberKind::Text},
                                                    {"sensors_num", MemberKind::Whole},
                                                    {"assign_node_ids", MemberKind::Truth},
                                                    {"reset_node_ids", MemberKind::Truth}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    ~SetSensorsModelMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    std::int32_t getSensorsModel() const { return sensorsModel; }
    std::int32_t getExpectedSensorsModelType() const { return expectedSensorsModelType; }
    std::int32_t getSensorsNum() const { return sensorsNum; }
    bool getAssignNodeIds() const { return assignNodeIds; }
    bool getResetNodeIds() const { return resetNodeIds; }
    // Whether "sensors_num" as given fits the 32 bits of the variable it is written to.
    bool sensorsNumFits() const { return sensorsNumInRange; }

private:
    std::int32_t sensorsModel = 0;
    std::int32_t expectedSensorsModelType = 0;
    std::int32_t sensorsNum = 0;
    bool assignNodeIds = false;
    bool resetNodeIds = false;
    bool sensorsNumInRange = true;
};

} // namespace Corvane
