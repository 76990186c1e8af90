// Reply to "status_get": the controller's status, one status record per sensor and one identity record per
// sensor, always all three members of "params".
#pragma once

#include "ControllerStatus.h"
#include "OutputMessage.h"
#include "SensorInfo.h"
#include "SensorStatus.h"

#include <vector>

namespace Corvane {

class GetStatusReplyMessage : public OutputMessage {
public:
    ~GetStatusReplyMessage() override;

    void setStatus(const ControllerStatus &status, const std::vector<SensorStatus> &sensorStatuses,
                   const std::vector<SensorInfo> &sensorInfos);
    bool fillParams(nlohmann::json &params) override;

private:
    ControllerStatus controller;
    std::vector<SensorStatus> sensors;
    std::vector<SensorInfo> sensorsRevision;
};

} // namespace Corvane
