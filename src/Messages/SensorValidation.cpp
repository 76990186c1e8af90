#include "SensorValidation.h"

namespace Corvane {

namespace {
constexpr BaseJsonParam::ChildTexts kFieldTexts{"Scanning sensor fields array", "Parsing sensor fields obj",
                                                 "Adding sensor field %s"};
} // namespace

bool SensorValidation::parse(const nlohmann::json *value)
{
    return parseTraced(value, __FILE__, __LINE__);
}

bool SensorValidation::getFields(std::vector<SensorFieldValidation> &fields) const
{
    return readChildren("fields", fields, kFieldTexts, __FILE__, __LINE__);
}

void SensorValidation::setFields(const std::vector<SensorFieldValidation> &fields)
{
    writeChildren("fields", fields, kFieldTexts, __FILE__, __LINE__);
}

void SensorValidation::toJson(nlohmann::json &object) const
{
    std::uint32_t id = 0;
    if (getUInt32("id", id)) {
        object["id"] = id;
    }
    std::vector<SensorFieldValidation> fields;
    if (getFields(fields)) {
        object["fields"] = childrenToJson(fields);
    }
}

} // namespace Corvane
