// The settings of a controller's CIP fieldbus interface, converted to and from the device's record.
#pragma once

#include "BaseJsonParam.h"
#include "CipFieldbusRecord.h"

#include <string>

namespace Corvane {

class CipFieldbusParams : public BaseJsonParam {
public:
    // Sets every key from the record, whatever it holds.
    static CipFieldbusParams setFromDevice(const CipFieldbusRecord &record);
    // Zeroes and fills the record; false, with an error line, when a required key is missing or a name does
    // not fit its member.
    bool getToDevice(CipFieldbusRecord &record) const;
    // The three numbers when present, the eleven texts always.
    bool toJson(nlohmann::json &object) const;

    // Stored in upper case.
    void setSnn(std::string text);
};

} // namespace Corvane
