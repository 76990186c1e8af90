#include "ConfigurationShapes.h"

#include <string_view>
#include <utility>

namespace Corvane::ConfigurationShapes {

using json = nlohmann::json;

namespace {

enum class Shape {
    Object,
    Objects, // a list of objects
    Texts,   // a list of texts
    // The sensors, field sets, sensor parts and fields: a list of objects, none of them empty, and at least one. A
    // controller places each by its position and has no element to place for an empty one: an empty list or
    // element would be written as fields not in use (or refused for the members it lacks), not as given.
    Entries,
};

bool isOf(const json &value, Shape shape)
{
    switch (shape) {
    case Shape::Object: return value.is_object();
    case Shape::Objects:
    case Shape::Texts:
    case Shape::Entries:
        if (!value.is_array() || (shape == Shape::Entries && value.empty())) {
            return false;
        }
        for (const json &element : value) {
            const bool of = shape == Shape::Texts     ? element.is_string()
                            : shape == Shape::Objects ? element.is_object()
                                                      : element.is_object() && !element.empty();
            if (!of) {
                return false;
            }
        }
        return true;
    }
    return false;
}

// Whether `object`'s member `key` is absent, null or of its shape; when it is not, `path` names it.
bool checked(const json &object, const char *key, Shape shape, const std::string &prefix, std::string &path)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null() || isOf(*found, shape)) {
        return true;
    }
    path = prefix + key;
    return false;
}

std::string indexed(const std::string &prefix, const char *key, std::size_t index)
{
    return prefix + key + "[" + std::to_string(index) + "].";
}

std::string firstMisshapenConfig(const json &configs)
{
    std::string path;
    for (std::size_t d = 0; d < configs.size(); ++d) {
        const std::string configPath = indexed("", "dynamic_configs", d);
        if (!checked(configs[d], "sensor_configs", Shape::Entries, configPath, path)) {
            return path;
        }
        const auto parts = configs[d].find("sensor_configs");
        if (parts == configs[d].end() || !parts->is_array()) {
            continue;
        }
        for (std::size_t p = 0; p < parts->size(); ++p) {
            if (!checked((*parts)[p], "fields", Shape::Entries, indexed(configPath, "sensor_configs", p), path)) {
                return path;
            }
        }
    }
    return {};
}

} // namespace

std::string firstMisshapen(const BaseJsonParam::Map &configuration)
{
    const auto member = [&configuration](const char *key) -> const json * {
        const auto found = configuration.find(std::string_view(key));
        return found == configuration.end() || found->second.is_null() ? nullptr : &found->second;
    };
    const std::pair<const char *, Shape> shapes[] = {
        {"sensors", Shape::Entries},  {"dynamic_configs", Shape::Entries}, {"net", Shape::Object},
        {"modbus", Shape::Object},    {"fieldbus", Shape::Object},         {"cip_fieldbus", Shape::Object},
        {"nicknames", Shape::Object},
    };
    for (const auto &[key, shape] : shapes) {
        if (const json *value = member(key); value != nullptr && !isOf(*value, shape)) {
            return key;
        }
    }
    std::string path;
    if (const json *configs = member("dynamic_configs"); configs != nullptr) {
        if (path = firstMisshapenConfig(*configs); !path.empty()) {
            return path;
        }
    }
    if (const json *fieldbus = member("fieldbus");
        fieldbus != nullptr && !checked(*fieldbus, "f_addresses", Shape::Objects, "fieldbus.", path)) {
        return path;
    }
    if (const json *nicknames = member("nicknames");
        nicknames != nullptr && !checked(*nicknames, "sensors", Shape::Texts, "nicknames.", path)) {
        return path;
    }
    return {};
}

} // namespace Corvane::ConfigurationShapes
