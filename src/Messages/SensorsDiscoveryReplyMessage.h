// Reply to "sensors_discovery": {"params":{"sensors":[...]},"success":...}, the sensors in the order found.
#pragma once

#include "DiscoveredSensorParam.h"
#include "OutputMessage.h"

#include <vector>

namespace Corvane {

class SensorsDiscoveryReplyMessage : public OutputMessage {
public:
    ~SensorsDiscoveryReplyMessage() override;

    void setSensors(const std::vector<DiscoveredSensorParam> &list) { sensors = list; }
    const std::vector<DiscoveredSensorParam> &getSensors() const { return sensors; }
    bool fillParams(nlohmann::json &params) override;

private:
    std::vector<DiscoveredSensorParam> sensors;
};

} // namespace Corvane
