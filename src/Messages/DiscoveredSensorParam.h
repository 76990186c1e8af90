// One sensor found by sensor discovery: serial number, node id and the texts of its model code.
#pragma once

#include "BaseJsonParam.h"

#include <string>

namespace Corvane {

class DiscoveredSensorParam : public BaseJsonParam {
public:
    bool parse(const nlohmann::json *value);
    void toJson(nlohmann::json &object) const;

    bool getId(std::uint8_t &id) const { return getUInt8("id", id); }
    void setId(std::uint8_t id) { setUInt8("id", id); }
    std::string getSerialNumber() const { return getString("serial_number"); }
    void setSerialNumber(std::string text) { setString("serial_number", text); }

    // Stores the code and derives the model type and hardware revision texts from it.
    void setModel(std::uint32_t code);
    std::string getModelName() const { return _modelType; }
    std::string getHwRev() const { return _hwRev; }
    // The serial number as the controller reports it.
    std::uint32_t getSerialWord() const { return _model; }
    // The number printed on the sensor's label (letters of an old short serial count as 9).
    std::uint32_t getNumericSID() const { return _numericSid; }
    void setNumericSID(std::uint32_t sid) { _numericSid = sid; }

private:
    std::uint32_t _model = 0;
    std::uint32_t _numericSid = 0;
    std::string _modelType;
    std::string _hwRev;
};

} // namespace Corvane
