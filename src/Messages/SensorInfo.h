// The identity of one sensor (versions, serial number, family, hardware id, capability bits, radio profiles)
// and what its model and capability bits say it can do.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <utility>

namespace Corvane {

// A plain record: setters store the raw numbers without checking them, and texts and capabilities
// are worked out when asked for. A fresh object has zero versions, so it counts as not connected,
// and has no extended-capability bit set.
class SensorInfo {
public:
    // Extended-capability bits.
    static constexpr std::uint32_t kExtcapReducedPower = 0x001;
    static constexpr std::uint32_t kExtcapStaticObjects = 0x002;
    static constexpr std::uint32_t kExtcapRcsEditable = 0x004;
    static constexpr std::uint32_t kExtcapDebugInfo = 0x008;
    // Decides supportsShape1Fields and, together with RCS editing, isRcsEditablePerField.
    static constexpr std::uint32_t kExtcapShape1Fields = 0x010;
    static constexpr std::uint32_t kExtcapWChirp = 0x020;
    static constexpr std::uint32_t kExtcapWChirpFcc = 0x040;
    static constexpr std::uint32_t kExtcapLongSerialNumber = 0x080;
    static constexpr std::uint32_t kExtcapEnvironmentalRobustness2 = 0x100;
    // Tested against the hardware id, not against the extended capabilities like the constants
    // above.
    static constexpr std::uint32_t kHwidFccFlag = 0x4000000;

    // Model-type sets over the model type of the hardware id (0 to 39; higher types are in no set).
    static bool isR620AModel(std::uint8_t modelType);
    static bool isRcsEditableModel(std::uint8_t modelType);
    static bool isLongRangeModel(std::uint8_t modelType);
    static bool isTeachinModel(std::uint8_t modelType);

    void setId(std::uint8_t id) { _id = id; }
    void setFirmwareVers(std::uint32_t version) { _firmwareVersion = version; }
    void setFirmwareVersInternal(std::uint32_t version) { _firmwareVersionInternal = version; }
    void setHardwareVers(std::uint32_t version) { _hardwareVersion = version; }
    // Text and number are stored side by side and neither is derived from the other, so the caller
    // has to pass two forms of the same serial number.
    void setSerialNumber(std::string text, std::uint32_t value)
    {
        _serialNumber = std::move(text);
        _serialNumberValue = value;
    }
    void setFamily(std::int32_t family) { _family = family; }
    void setExtcap(std::uint32_t extcap) { _extcap = extcap; }
    void setHwid(std::uint32_t hwid) { _hwid = hwid; }
    // Both parameters have the same type, so swapping them compiles unnoticed; the EEPROM profile
    // comes first.
    void setRadioProfiles(std::int32_t inEeprom, std::int32_t atStartup)
    {
        _radioProfileInEeprom = inEeprom;
        _radioProfileAtStartup = atStartup;
    }

    std::uint8_t getId() const { return _id; }
    std::uint32_t getExtcap() const { return _extcap; }
    std::uint32_t getHwid() const { return _hwid; }
    std::string getSerialNumber() const { return _serialNumber; }
    std::uint32_t getSerialNumberValue() const { return _serialNumberValue; }

    std::string getFirmwareVersText() const;
    std::string getHardwareVersText() const;
    std::string getFirmwareVersInternal() const;
    std::string getRadioProfileAtStartup() const;
    std::string getRadioProfileInEeprom() const;
    std::string getModelTypeText() const;
    std::string getModelGeneration() const;
    // Both versions must be non-zero: firmware 0x0100 with hardware 0 gives false.
    bool isConnected() const { return _firmwareVersion != 0 && _hardwareVersion != 0; }

    bool supportsReducedPower() const;
    bool supportsStaticObjectsDetection() const;
    bool isRcsEditable() const;
    bool isRcsEditablePerField() const;
    bool supportsDownloadDebugInfo() const;
    bool supportsLongRange() const;
    bool supportsShape1Fields() const;
    bool supportsWChirp() const;
    bool supportsWChirpFcc() const;
    bool supportsEnvironmentalRobustness2() const;
    bool supportsTeachin() const;
    bool supportsLongSerialNumber() const;
    // Despite the name, also true with bit 7 clear when the model is in the R620A set, for example
    // model type 20 with extcap 0.
    bool hasExtcapBit7() const { return supportsLongSerialNumber(); }

    bool toJson(nlohmann::json &object) const;

private:
    // Taken from _hwid on every call, so a later setHwid changes the answers that depend on the
    // model.
    std::uint8_t modelType() const;

    // Stays -1 until setRadioProfiles is called.
    std::int32_t _radioProfileAtStartup = -1;
    std::int32_t _radioProfileInEeprom = -1;
    std::uint32_t _hardwareVersion = 0;
    std::uint32_t _firmwareVersion = 0;
    std::uint32_t _firmwareVersionInternal = 0;
    std::string _serialNumber;
    std::uint8_t _id = 0;
    // Starts at 1, and is passed along with the version when getFirmwareVersText formats it.
    std::int32_t _family = 1;
    std::uint32_t _extcap = 0;
    std::uint32_t _hwid = 0;
    std::uint32_t _serialNumberValue = 0;
};

} // namespace Corvane
