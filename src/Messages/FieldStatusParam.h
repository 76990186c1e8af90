// The state of one of a sensor's four fields: presence and working mode.
#pragma once

#include "BaseJsonParam.h"

namespace Corvane {

class FieldStatusParam : public BaseJsonParam {
public:
    bool parse(const nlohmann::json *value);
    void toJson(nlohmann::json &object) const;

    void setId(std::uint32_t id) { setUInt32("id", id); }
    void setPresence(bool presence) { setBool("presence", presence); }
    // The device's status bit: 1 access, 0 restart; any other value means not set.
    void setWorkingMode(std::uint8_t bit);
};

} // namespace Corvane
