// The validation result of one sensor: its node id and its fields.
#pragma once

#include "BaseJsonParam.h"
#include "SensorFieldValidation.h"

#include <vector>

namespace Corvane {

class SensorValidation : public BaseJsonParam {
public:
    bool parse(const nlohmann::json *value);
    void toJson(nlohmann::json &object) const;

    void setId(std::uint32_t id) { setUInt32("id", id); }
    bool getFields(std::vector<SensorFieldValidation> &fields) const;
    void setFields(const std::vector<SensorFieldValidation> &fields);
    // The same fields as bags holding these results would give, without the bags.
    void setFieldResults(const std::vector<SensorFieldValidation::Result> &fields);
};

} // namespace Corvane
