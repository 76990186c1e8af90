// Reply to "system_validation" and "alarminfo": per-sensor validation results, sensor statuses and the
// controller status.
#pragma once

#include "ControllerStatus.h"
#include "OutputMessage.h"
#include "SensorStatus.h"
#include "SensorValidation.h"

#include <utility>
#include <vector>

namespace Corvane {

// Stores the three parts of the reply until fillParams writes them; a part that was not set is
// written from its default value.
class ValidationReplyMessage final : public OutputMessage {
public:
    ~ValidationReplyMessage() override;

    void setValidation(const std::vector<SensorValidation> &list) { sensorsValidation = list; }
    // Takes over the caller's elements instead of copying them.
    void setValidation(std::vector<SensorValidation> &&list) { sensorsValidation = std::move(list); }
    void setSensorsStatus(const std::vector<SensorStatus> &list, ControllerStatus status);
    // Replaces the sensor list and the controller status together, so the two come from the same
    // call.
    void setSensorsStatus(std::vector<SensorStatus> &&list, ControllerStatus status);

    bool fillParams(nlohmann::json &params) override;

private:
    ControllerStatus controller;
    std::vector<SensorStatus> sensorsStatus;
    std::vector<SensorValidation> sensorsValidation;
};

} // namespace Corvane
