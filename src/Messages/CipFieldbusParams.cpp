/*
 * Converts the fieldbus settings between the device's record and a bag of keyed numbers and texts.
 * setFromDevice splits and formats the record into the bag, toJson copies the bag to a JSON
 * object, and getToDevice rebuilds a record from the bag. The way back does not read the SCID
 * texts, so those fields leave as zero.
 */
#include "CipFieldbusParams.h"

#include "Log.h"
#include "ParserAndFormatters.h"

#include <cstring>

namespace Corvane {

namespace {

// Shares its order with addressMember and the addresses array in setFromDevice; a key moved here
// alone would swap two addresses.
constexpr const char *kAddressKeys[] = {"ip_address", "netmask", "gateway", "server1", "server2"};
constexpr const char *kTextKeys[] = {"ip_address", "netmask", "gateway", "server1",   "server2",  "domain_name",
                                     "host_name",  "snn",     "scid_id", "scid_date", "scid_time"};

// Precondition: index is below 5, the number of address keys.
std::uint32_t *addressMember(CipFieldbusRecord &record, std::size_t index)
{
    std::uint32_t *members[] = {&record.ipAddress, &record.networkMask, &record.gateway, &record.nameServer1,
                                &record.nameServer2};
    return members[index];
}

// The text of a zero-padded member, never read past the member.
std::string memberText(const char *member, std::size_t size)
{
    return std::string(member, strnlen(member, size));
}

// Copies the text up to its first NUL, keeping the member's terminating zero; false when it does not fit.
bool copyName(const std::string &text, char *member, std::size_t maxLength)
{
    // A NUL inside the text ends the name here; what follows it is neither counted nor copied.
    const std::size_t length = std::strlen(text.c_str());
    if (length > maxLength) {
        return false;
    }
    // No terminator is written: it comes from the zeros getToDevice puts in the record first. A
    // 64-character host name leaves the last 2 of its 66 bytes zero.
    std::memcpy(member, text.c_str(), length);
    return true;
}

} // namespace

CipFieldbusParams CipFieldbusParams::setFromDevice(const CipFieldbusRecord &record)
{
    CipFieldbusParams bag;
    // A control byte of 0x12 gives configuration_method 2 and dns_enable 1; bits 5 to 7 are
    // dropped.
    bag.setUInt32("configuration_method", record.configurationControl & 0x0Fu);
    bag.setUInt32("dns_enable", (record.configurationControl >> 4) & 0x01u);
    bag.setUInt32("endianness", record.endianness);
    const std::uint32_t addresses[] = {record.ipAddress, record.networkMask, record.gateway, record.nameServer1,
                                       record.nameServer2};
    for (std::size_t i = 0; i < std::size(kAddressKeys); ++i) {
        bag.setString(kAddressKeys[i], formatIpAddress(addresses[i]));
    }
    bag.setString("domain_name", memberText(record.domainName, sizeof record.domainName));
    bag.setString("host_name", memberText(record.hostName, sizeof record.hostName));
    bag.setSnn(formatSnn(record.snn));
    bag.setString("scid_id", formatScidId(record.scidId));
    bag.setString("scid_date", formatScidDate(record.scidDate));
    bag.setString("scid_time", formatScidTime(record.scidTime));
    return bag;
}

bool CipFieldbusParams::getToDevice(CipFieldbusRecord &record) const
{
    // The reset supplies the name terminators and a zero for what the bag does not set. After a
    // false return the record may be partly filled, with valid still 0.
    record = CipFieldbusRecord{};
    std::uint32_t number = 0;
    if (!getUInt32("configuration_method", number)) {
        ZAN_LOG_ERROR("Missing fieldbus configuration method");
        return false;
    }
    record.configurationControl = static_cast<std::uint8_t>(number & 0xFFu);
    if (!getUInt32("dns_enable", number)) {
        ZAN_LOG_ERROR("Missing fieldbus DNS enable");
        return false;
    }
    // Method 2 with dns_enable 1 becomes 0x02 | 0x10 = 0x12. Bit 0 alone decides, so dns_enable 2
    // sets nothing.
    if ((number & 0x01u) != 0) {
        record.configurationControl |= 0x10u;
    }
    if (!getUInt32("endianness", number)) {
        ZAN_LOG_ERROR("Missing fieldbus endianness");
        return false;
    }
    record.endianness = static_cast<std::uint8_t>(number & 0xFFu);
    for (std::size_t i = 0; i < std::size(kAddressKeys); ++i) {
        std::uint32_t address = 0;
        // An address that does not parse is no error; its member keeps the zero from the reset.
        if (parseIpAddress(getString(kAddressKeys[i]), &address)) {
            *addressMember(record, i) = address;
        }
    }
    // The controller keeps at most 48 and 64 characters; a longer name would be cut or overrun its member.
    if (!copyName(getString("host_name"), record.hostName, CipFieldbusRecord::kMaxHostNameLength)) {
        ZAN_LOG_ERROR("Fieldbus host name longer than %?i characters", CipFieldbusRecord::kMaxHostNameLength);
        return false;
    }
    if (!copyName(getString("domain_name"), record.domainName, CipFieldbusRecord::kMaxDomainNameLength)) {
        ZAN_LOG_ERROR("Fieldbus domain name longer than %?i characters", CipFieldbusRecord::kMaxDomainNameLength);
        return false;
    }
    if (!parseSnn(getString("snn"), record.snn)) {
        ZAN_LOG_ERROR("Missing fieldbus SNN valid");
        return false;
    }
    // Set last, so it is 1 only once the SNN has parsed.
    record.valid = 1;
    return true;
}

bool CipFieldbusParams::toJson(nlohmann::json &object) const
{
    std::uint32_t number = 0;
    for (const char *key : {"endianness", "configuration_method", "dns_enable"}) {
        if (getUInt32(key, number)) {
            object[key] = number;
        }
    }
    for (const char *key : kTextKeys) {
        object[key] = getString(key);
    }
    return true;
}

void CipFieldbusParams::setSnn(std::string text)
{
    for (char &c : text) {
        // ASCII only: the result must not follow the process locale.
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    setString("snn", text);
}

} // namespace Corvane
