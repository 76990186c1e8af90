// "sensors_add_automatic": gives node ids to sensors that joined the bus and counts them in.
#pragma once

#include "InputMessage.h"

namespace Corvane {

class AddSensorsAutomaticMessage : public InputMessage {
public:
    static constexpr const char kCommand[] = "sensors_add_automatic";
    ~AddSensorsAutomaticMessage() override;
    // "params" must be an object; its members are ignored.
    bool parseParams(const nlohmann::json &params) override;
};

} // namespace Corvane
