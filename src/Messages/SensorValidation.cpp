/*
 * Keeps the field results of one validated sensor in one of two forms: plain results in
 * _fieldResults, or JSON under "fields" in the base. _hasFieldResults says which form counts, and
 * parse, setFields and setFieldResults keep it in step. While trace logging is on, setFieldResults
 * stores JSON and toJson goes through the per-field objects, so that fields can be logged one by
 * one; otherwise both take a shorter way.
 */
#include "SensorValidation.h"

namespace Corvane {

namespace {
constexpr BaseJsonParam::ChildTexts kFieldTexts{"Scanning sensor fields array", "Parsing sensor fields obj",
                                                "Adding sensor field %s"};

bool tracing()
{
    return Log::passes(Poco::Message::PRIO_TRACE);
}
} // namespace

bool SensorValidation::parse(const nlohmann::json *value)
{
    // Dropped before parsing, so earlier results cannot win over the new JSON even if the parse
    // fails.
    _fieldResults.clear();
    _hasFieldResults = false;
    return parseTraced(value, __FILE__, __LINE__);
}

bool SensorValidation::getFields(std::vector<SensorFieldValidation> &fields) const
{
    if (_hasFieldResults) {
        // The results are turned into JSON inside a temporary, whose getFields then reads them
        // like parsed input; this object is left unchanged.
        SensorValidation stored;
        stored.setValue("fields", resultsJson());
        return stored.getFields(fields);
    }
    return readChildren("fields", fields, kFieldTexts, __FILE__, __LINE__);
}

void SensorValidation::setFields(const std::vector<SensorFieldValidation> &fields)
{
    _fieldResults.clear();
    _hasFieldResults = false;
    writeChildren("fields", fields, kFieldTexts, __FILE__, __LINE__);
}

void SensorValidation::setFieldResults(const std::vector<SensorFieldValidation::Result> &fields)
{
    if (!tracing()) {
        _fieldResults = fields;
        // Kept apart from the vector so that an empty result list still writes "fields" as an
        // empty array.
        _hasFieldResults = true;
        return;
    }
    _fieldResults.clear();
    _hasFieldResults = false;
    nlohmann::json array = nlohmann::json::array();
    for (const SensorFieldValidation::Result &field : fields) {
        nlohmann::json object = SensorFieldValidation::toJson(field);
        Log::write(Poco::Message::PRIO_TRACE, __FILE__, __LINE__, kFieldTexts.adding, toJsonText(object));
        array.push_back(std::move(object));
    }
    setValue("fields", std::move(array));
}

nlohmann::json SensorValidation::resultsJson() const
{
    nlohmann::json array = nlohmann::json::array();
    for (const SensorFieldValidation::Result &field : _fieldResults) {
        array.push_back(SensorFieldValidation::toJson(field));
    }
    return array;
}

void SensorValidation::toJson(nlohmann::json &object) const
{
    std::uint32_t id = 0;
    if (getUInt32("id", id)) {
        object["id"] = id;
    }
    // With tracing on, the fields go through their bags, whose parse traces each of them.
    if (tracing()) {
        std::vector<SensorFieldValidation> fields;
        if (getFields(fields)) {
            object["fields"] = childrenToJson(fields);
        }
        return;
    }
    if (_hasFieldResults) {
        object["fields"] = resultsJson();
        return;
    }
    // Otherwise each field's form is written straight from its stored object: a stream of pictures would
    // otherwise copy every field into a bag and out again per picture.
    const nlohmann::json *stored = find("fields");
    // A missing or non-array value leaves "fields" out, while an empty array is written as one.
    if (stored == nullptr || !stored->is_array()) {
        return;
    }
    nlohmann::json array = nlohmann::json::array();
    for (const nlohmann::json &element : *stored) {
        if (!element.is_object()) {
            // The bag's own refusal of an element that is not an object.
            SensorFieldValidation refused;
            // The answer is not used: the element still gets an entry below, so the output has as
            // many entries as the stored array.
            refused.parse(&element);
        }
        nlohmann::json field = nlohmann::json::object();
        SensorFieldValidation::toJson(element, field);
        array.push_back(std::move(field));
    }
    object["fields"] = std::move(array);
}

} // namespace Corvane
