/*
 * Derives a controller's type and serial from its announced name and prints the fields common to
 * network and USB records. The name's prefix gives a type number, and that number gives the model
 * code shown in the JSON.
 */
#include "IDeviceDiscoveryInfo.h"

#include <array>
#include <string_view>
#include <utility>

namespace Corvane {

namespace {

struct NameRule {
    std::string_view prefix;
    std::int32_t type;
};

// First match wins, so the longer prefixes of a family come before the family's own.
constexpr std::array<NameRule, 15> kNameRules{{
    {"K410A-PNS", 1},
    {"K410A-F", 3},
    {"K410A-C", 2},
    {"ZAN-B01", 1},
    {"K410A", 1},
    {"ZAN-02", 4},
    {"K420A", 4},
    {"K430A", 5},
    {"K410B-P", 6},
    {"K410B-F", 8},
    {"K410B-C", 7},
    {"K410B", 6},
    {"K420B", 9},
    {"K430B", 10},
    {"CP2130 USB- to-SPI Bridge", 1},
}};

// Indexed by type minus one, so the order must follow the type numbers in kNameRules: type 3 reads
// entry 2, "K410A-F".
constexpr std::array<std::string_view, 10> kCodes{
    "K410A-PNS", "K410A-C", "K410A-F", "K420A", "K430A", "K410B-P", "K410B-C", "K410B-F", "K420B", "K430B",
};

} // namespace

IDeviceDiscoveryInfo::IDeviceDiscoveryInfo(std::string name, std::int32_t kind, std::int32_t controllerType,
                                           std::string serial, bool modelAccurate)
    : _name(std::move(name)), _kind(kind), _controllerType(controllerType), _serial(std::move(serial)),
      _modelAccurate(modelAccurate)
{
}

nlohmann::json IDeviceDiscoveryInfo::toJson() const
{
    nlohmann::json json = nlohmann::json::object();
    json["name"] = _name;
    json["model"] = controllerCodeFromType(_controllerType);
    json["serial"] = _serial;
    json["model_accurate"] = _modelAccurate;
    return json;
}

std::int32_t controllerTypeFromName(const std::string &name)
{
    const std::string_view text(name);
    for (const NameRule &rule : kNameRules) {
        // substr stops at the end of a short or empty name, which then simply fails to match.
        if (text.substr(0, rule.prefix.size()) == rule.prefix) {
            return rule.type;
        }
    }
    return 0;
}

std::string controllerCodeFromType(std::int32_t type)
{
    // Type 0, an unknown name, yields an empty model here instead of an index of -1.
    if (type < 1 || type > static_cast<std::int32_t>(kCodes.size())) {
        return "";
    }
    return std::string(kCodes[static_cast<std::size_t>(type - 1)]);
}

std::string serialFromName(const std::string &name)
{
    const auto blank = name.find(' ');
    // Everything after the first blank is the serial: "K420A 12 34" gives "12 34", and a name
    // without a blank gives an empty one.
    return blank == std::string::npos ? std::string() : name.substr(blank + 1);
}

} // namespace Corvane
