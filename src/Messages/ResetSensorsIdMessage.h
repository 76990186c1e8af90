// "sensors_id_reset": clears the node ids of every sensor, the request repeated a number of times.
#pragma once

#include "InputMessage.h"

#include <cstdint>

namespace Corvane {

class ResetSensorsIdMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "sensors_id_reset";
    ~ResetSensorsIdMessage() override;
    bool parseParams(const nlohmann::json &params) override;

    bool getSkipReturnCfg() const { return skipReturnCfg; }
    std::int32_t getSendingTimeNumber() const { return sendingTimeNumber; }

private:
    bool skipReturnCfg = false;
    std::int32_t sendingTimeNumber = 5;
};

} // namespace Corvane
