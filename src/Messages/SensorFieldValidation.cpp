/*
 * Writes a field's validation result as JSON from a bag, a stored object or a plain Result. The
 * first two share writeJson and differ only in how a key is looked up; the Result form writes its
 * values directly.
 */
#include "SensorFieldValidation.h"

namespace Corvane {

namespace {

using nlohmann::json;

// The member `key` of a stored field object, or null.
const json *memberOf(const json &stored, const char *key)
{
    // find also gives end() when the stored value is not an object, so that case returns null too.
    const auto it = stored.find(key);
    return it == stored.end() ? nullptr : &*it;
}

} // namespace

bool SensorFieldValidation::parse(const nlohmann::json *value)
{
    return parseTraced(value, __FILE__, __LINE__);
}

template <class Lookup>
void SensorFieldValidation::writeJson(const Lookup &lookup, nlohmann::json &object)
{
    std::uint32_t u32 = 0;
    std::int32_t i32 = 0;
    bool flag = false;
    if (readStoredUInt32(lookup("id"), u32)) {
        object["id"] = u32;
    }
    if (readStoredBool(lookup("alarm"), flag)) {
        object["alarm"] = flag;
    }
    bool targetFound = false;
    // Without a readable flag nothing further is written, even if an angle or distance is stored.
    if (!readStoredBool(lookup("target_found"), targetFound)) {
        return;
    }
    object["target_found"] = targetFound;
    if (!targetFound) {
        return;
    }
    if (readStoredInt32(lookup("angle"), i32)) {
        object["angle"] = i32;
    }
    if (readStoredUInt32(lookup("distance"), u32)) {
        object["distance"] = u32;
    }
    if (readStoredBool(lookup("sod"), flag)) {
        object["sod"] = flag;
    }
}

void SensorFieldValidation::toJson(nlohmann::json &object) const
{
    writeJson([this](const char *key) { return find(key); }, object);
}

void SensorFieldValidation::toJson(const nlohmann::json &stored, nlohmann::json &object)
{
    writeJson([&stored](const char *key) { return memberOf(stored, key); }, object);
}

// The first three members are written unconditionally. With targetFound false, an angle of 30 or a
// distance of 500 left in the result is dropped, giving three members instead of six.
nlohmann::json SensorFieldValidation::toJson(const Result &result)
{
    nlohmann::json object = nlohmann::json::object();
    object["id"] = result.id;
    object["alarm"] = result.alarm;
    object["target_found"] = result.targetFound;
    if (result.targetFound) {
        object["angle"] = result.angle;
        object["distance"] = result.distance;
        object["sod"] = result.sod;
    }
    return object;
}

} // namespace Corvane
