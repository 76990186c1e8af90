/*
 * Turns the raw numbers held for a sensor into version texts, capability answers and a JSON
 * object. Capability answers come from two sources: single bits of _extcap, and fixed sets of
 * model types looked up with the type taken from _hwid. Some answers accept either source, so a
 * model in the set counts as capable even when its bit is clear. Nothing is cached, so the setters
 * can run in any order before toJson gathers the results.
 */
#include "SensorInfo.h"

#include "ParserAndFormatters.h"

#include <cstdint>
#include <initializer_list>

namespace Corvane {

namespace {

// Builds a bit mask with one bit per listed type: {3, 6} gives 8 + 64 = 72. Types must stay below
// 64, the width of the mask; a larger one in the constants below would not compile.
constexpr std::uint64_t modelSet(std::initializer_list<unsigned> types)
{
    std::uint64_t bits = 0;
    for (unsigned type : types) {
        bits |= std::uint64_t{1} << type;
    }
    return bits;
}

constexpr std::uint64_t kR620AModels = modelSet({8, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31});
constexpr std::uint64_t kRcsModels = modelSet({3, 6, 7, 11, 12, 13, 14, 16, 18, 36, 37, 38, 39});
// The same types as kRcsModels except 13 and 14.
constexpr std::uint64_t kLongRangeModels = modelSet({3, 6, 7, 11, 12, 16, 18, 36, 37, 38, 39});
constexpr std::uint64_t kTeachinModels = modelSet({9, 10, 11, 12, 33, 35, 37, 39});

bool inSet(std::uint64_t set, std::uint8_t modelType)
{
    // The range test comes first because modelType can be up to 255, and shifting a 64-bit value
    // by 64 or more is undefined. A type above 39 added to a set has no effect until this bound is
    // raised too.
    return modelType <= 39 && ((set >> modelType) & 1u) != 0;
}

} // namespace

bool SensorInfo::isR620AModel(std::uint8_t modelType)
{
    return inSet(kR620AModels, modelType);
}
bool SensorInfo::isRcsEditableModel(std::uint8_t modelType)
{
    return inSet(kRcsModels, modelType);
}
bool SensorInfo::isLongRangeModel(std::uint8_t modelType)
{
    return inSet(kLongRangeModels, modelType);
}
bool SensorInfo::isTeachinModel(std::uint8_t modelType)
{
    return inSet(kTeachinModels, modelType);
}

std::uint8_t SensorInfo::modelType() const
{
    return getSensorModelType(_hwid);
}

std::string SensorInfo::getFirmwareVersText() const
{
    return formatSensorFirmwareVersion(_family, _firmwareVersion);
}

std::string SensorInfo::getHardwareVersText() const
{
    return formatVersion(_hardwareVersion, false);
}

std::string SensorInfo::getFirmwareVersInternal() const
{
    // Uses the low 24 bits, one byte per part: 0x01020A03 gives "2.10.3", with the top byte
    // dropped.
    return std::to_string((_firmwareVersionInternal >> 16) & 0xFFu) + "." +
           std::to_string((_firmwareVersionInternal >> 8) & 0xFFu) + "." +
           std::to_string(_firmwareVersionInternal & 0xFFu);
}

std::string SensorInfo::getRadioProfileAtStartup() const
{
    return formatRadioProfile(_radioProfileAtStartup);
}

std::string SensorInfo::getRadioProfileInEeprom() const
{
    return formatRadioProfile(_radioProfileInEeprom);
}

std::string SensorInfo::getModelTypeText() const
{
    return formatSensorModelType(modelType());
}

std::string SensorInfo::getModelGeneration() const
{
    return formatSensorFamily(_family);
}

bool SensorInfo::supportsReducedPower() const
{
    return (_extcap & kExtcapReducedPower) != 0;
}

bool SensorInfo::supportsStaticObjectsDetection() const
{
    return (_extcap & kExtcapStaticObjects) != 0 || isR620AModel(modelType());
}

bool SensorInfo::isRcsEditable() const
{
    return (_extcap & kExtcapRcsEditable) != 0 || isRcsEditableModel(modelType());
}

bool SensorInfo::isRcsEditablePerField() const
{
    // Needs both conditions: with extcap 0x010, model type 3 passes through its set, while model
    // type 8 is refused unless bit 0x004 is also on.
    return isRcsEditable() && (_extcap & kExtcapShape1Fields) != 0;
}

bool SensorInfo::supportsDownloadDebugInfo() const
{
    return (_extcap & kExtcapDebugInfo) != 0 || isR620AModel(modelType());
}

bool SensorInfo::supportsLongRange() const
{
    return isLongRangeModel(modelType());
}
bool SensorInfo::supportsShape1Fields() const
{
    return (_extcap & kExtcapShape1Fields) != 0;
}
bool SensorInfo::supportsWChirp() const
{
    return (_extcap & kExtcapWChirp) != 0;
}

bool SensorInfo::supportsWChirpFcc() const
{
    // Either the capability bit or bit 26 of the hardware id is enough.
    return (_extcap & kExtcapWChirpFcc) != 0 || (_hwid & kHwidFccFlag) != 0;
}

bool SensorInfo::supportsEnvironmentalRobustness2() const
{
    return (_extcap & kExtcapEnvironmentalRobustness2) != 0;
}

bool SensorInfo::supportsTeachin() const
{
    return isTeachinModel(modelType());
}

bool SensorInfo::supportsLongSerialNumber() const
{
    return (_extcap & kExtcapLongSerialNumber) != 0 || isR620AModel(modelType());
}

bool SensorInfo::toJson(nlohmann::json &object) const
{
    object["id"] = _id;
    object["firmware_vers"] = getFirmwareVersText();
    object["hardware_vers"] = getHardwareVersText();
    object["serial_number"] = _serialNumber;
    object["type"] = getModelTypeText();
    object["extcap"] = _extcap;
    object["hwid"] = _hwid;
    object["connected"] = isConnected();
    // nlohmann makes an object of this list because each element is a pair that starts with a
    // string. SensorParam.cpp writes the same capability keys, so a key added here is missing
    // there until it is added to both.
    object["capabilities"] = {
        {"reduced_power", supportsReducedPower()},
        {"static_objects_detection", supportsStaticObjectsDetection()},
        {"rcs_editable", isRcsEditable()},
        {"rcs_editable_per_field", isRcsEditablePerField()},
        {"download_debug_info", supportsDownloadDebugInfo()},
        {"long_range", supportsLongRange()},
        {"shape1_fields", supportsShape1Fields()},
        {"w_chirp", supportsWChirp()},
        {"w_chirp_fcc", supportsWChirpFcc()},
        {"environmental_robustness_2", supportsEnvironmentalRobustness2()},
        {"teachin", supportsTeachin()},
    };
    object["firmware_vers_internal"] = getFirmwareVersInternal();
    return true;
}

} // namespace Corvane
