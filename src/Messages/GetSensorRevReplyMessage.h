// Reply to "sensor_rev_get": one identity record per sensor in "sensors_revision", an empty array for none.
#pragma once

#include "OutputMessage.h"
#include "SensorInfo.h"

#include <vector>

namespace Corvane {

class GetSensorRevReplyMessage : public OutputMessage {
public:
    ~GetSensorRevReplyMessage() override;

    void setSensorsRevision(const std::vector<SensorInfo> &list) { sensorsRevision = list; }
    bool fillParams(nlohmann::json &params) override;

private:
    std::vector<SensorInfo> sensorsRevision;
};

} // namespace Corvane
