// The validation result of one sensor: its node id and its fields.
#pragma once

#include "BaseJsonParam.h"
#include "SensorFieldValidation.h"

#include <string>
#include <vector>

namespace Corvane {

class SensorValidation : public BaseJsonParam {
public:
    bool parse(const nlohmann::json *value);
    void toJson(nlohmann::json &object) const;

    void setId(std::uint32_t id) { setUInt32("id", id); }
    bool getFields(std::vector<SensorFieldValidation> &fields) const;
    void setFields(const std::vector<SensorFieldValidation> &fields);
    // The same fields as bags holding these results would give. A stream of pictures sets them once per
    // picture, so they are kept as they are rather than as JSON; getFields and toJson read them as
    // the bags' JSON (the bag's own "fields" member is not consulted while they are kept). With tracing on they
    // go into the bag at once, each traced as it is added.
    void setFieldResults(const std::vector<SensorFieldValidation::Result> &fields);

private:
    // The results as the "fields" member the bags would have stored.
    nlohmann::json resultsJson() const;

    std::vector<SensorFieldValidation::Result> _fieldResults;
    bool _hasFieldResults = false;
};

} // namespace Corvane
