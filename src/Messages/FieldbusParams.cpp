/*
 * Moves the numbered addresses between typed children and the stored "f_addresses" array, and
 * renders the settings as JSON.
 */
#include "FieldbusParams.h"

namespace Corvane {

namespace {
// Log texts shared by reading and writing, so both directions trace alike.
constexpr BaseJsonParam::ChildTexts kAddressTexts{"Scanning FAddresses array", "Parsing genericParam obj",
                                                  "Adding genericParam %s"};
} // namespace

bool FieldbusParams::getFAddresses(std::vector<GenericParam> &addresses) const
{
    return readChildren("f_addresses", addresses, kAddressTexts, __FILE__, __LINE__);
}

void FieldbusParams::setFAddresses(const std::vector<GenericParam> &addresses)
{
    writeChildren("f_addresses", addresses, kAddressTexts, __FILE__, __LINE__);
}

bool FieldbusParams::toJson(nlohmann::json &object) const
{
    std::uint32_t endianness = 0;
    if (getEndianness(endianness)) {
        object["endianness"] = endianness;
    }
    // Must start empty, because getFAddresses appends to what it is given.
    std::vector<GenericParam> addresses;
    if (getFAddresses(addresses)) {
        object["f_addresses"] = childrenToJson(addresses);
    }
    // Absent settings are left out of the object and do not count as failure.
    return true;
}

} // namespace Corvane
