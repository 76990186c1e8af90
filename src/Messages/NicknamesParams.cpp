/*
 * Converts the sensor names between a JSON array and a vector, keeping their order. The getter is
 * lenient about the container but strict about its elements.
 */
#include "NicknamesParams.h"

namespace Corvane {

std::vector<std::string> NicknamesParams::getSensors() const
{
    std::vector<std::string> names;
    const nlohmann::json *sensors = find("sensors");
    if (sensors == nullptr || !sensors->is_array()) {
        return names;
    }
    names.reserve(sensors->size());
    for (const auto &name : *sensors) {
        names.push_back(name.get<std::string>());
    }
    return names;
}

void NicknamesParams::setSensors(std::vector<std::string> names)
{
    setValue("sensors", nlohmann::json(std::move(names)));
}

bool NicknamesParams::toJson(nlohmann::json &object) const
{
    object["controller"] = getController();
    // Going through getSensors turns an absent or non-array value into [], and lets its type error
    // pass to the caller.
    object["sensors"] = nlohmann::json(getSensors());
    return true;
}

} // namespace Corvane
