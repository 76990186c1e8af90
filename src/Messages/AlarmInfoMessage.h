// "alarminfo": takes a snapshot of the alarm information. Any "params", or none, is accepted and ignored.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class AlarmInfoMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "alarminfo";
    ~AlarmInfoMessage() override;
    bool parseParams(const nlohmann::json &params) override;
};

} // namespace Corvane
