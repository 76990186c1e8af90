// A numbered 16-bit value, such as one fieldbus F-address.
#pragma once

#include "BaseJsonParam.h"

namespace Corvane {

class GenericParam : public BaseJsonParam {
public:
    bool parse(const nlohmann::json *value);
    void toJson(nlohmann::json &object) const;

    bool getId(std::uint32_t &id) const { return getUInt32("id", id); }
    void setId(std::uint32_t id) { setUInt32("id", id); }
    // The 16 bits widened without sign.
    bool getValue(std::uint32_t &value) const;
    void setValue(std::uint16_t value) { setUInt16("value", value); }
};

} // namespace Corvane
