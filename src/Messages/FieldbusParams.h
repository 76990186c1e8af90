// The fieldbus settings of the system configuration: byte order and the numbered F-addresses.
#pragma once

#include "BaseJsonParam.h"
#include "GenericParam.h"

#include <vector>

namespace Corvane {

class FieldbusParams : public BaseJsonParam {
public:
    bool toJson(nlohmann::json &object) const;

    bool getEndianness(std::uint32_t &endianness) const { return getUInt32("endianness", endianness); }
    void setEndianness(std::uint32_t endianness) { setUInt32("endianness", endianness); }
    // Appends; false (vector untouched) when "f_addresses" is absent or not an array.
    bool getFAddresses(std::vector<GenericParam> &addresses) const;
    void setFAddresses(const std::vector<GenericParam> &addresses);
};

} // namespace Corvane
