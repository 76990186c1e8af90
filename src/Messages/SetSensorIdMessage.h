// "sensor_id_assign": gives the sensor with a serial number (none: the sensor without a node id) a node id.
#pragma once

#include "InputMessage.h"

#include <cstdint>
#include <string>

namespace Corvane {

class SetSensorIdMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "sensor_id_assign";
    static constexpr MemberOfKind kMemberKinds[] = {{"new_node_id", MemberKind::Whole},
                                                    {"serial_number", MemberKind::Text},
                                                    {"sensors_num", MemberKind::Whole},
                                                    {"skip_return_cfg", MemberKind::Truth}};
    static constexpr RequestMembers kRequest = writes(kMemberKinds);
    ~SetSensorIdMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    std::uint8_t getNewNodeId() const { return newNodeId; }
    const char *getSerialNumber() const { return serialNumber.c_str(); }
    std::int32_t getSensorsNum() const { return sensorsNum; }
    bool getSkipReturnCfg() const { return skipReturnCfg; }
    // Whether "sensors_num" as given fits the 32 bits of the variable it is written to.
    bool sensorsNumFits() const { return sensorsNumInRange; }

private:
    std::uint8_t newNodeId = 0;
    std::string serialNumber;
    std::int32_t sensorsNum = 0;
    bool skipReturnCfg = false;
    bool sensorsNumInRange = true;
};

} // namespace Corvane
