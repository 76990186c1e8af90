/*
 * Checks the conversion of fieldbus settings between JSON bags and the fixed-size record exchanged
 * with the controller. A request is parsed into a bag, getToDevice packs it into a record, and
 * setFromDevice turns a record back into a bag that can be written as JSON. Packing can fail, and
 * then the record is marked invalid and a log line gives the reason. The names sit in fixed
 * arrays, so their lengths are tested in both directions.
 */
#include "CipFieldbusParams.h"
#include "FieldbusParams.h"

#include "LogCapture.h"
#include "ParserAndFormatters.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Corvane;
using nlohmann::json;

TEST(FieldbusParamsTest, AddressesAreWrittenWithIdAndValueOnly)
{
    FieldbusParams fieldbus;
    // Addresses are kept to 16 bits: 70000 - 65536 = 4464. The extra key is dropped.
    const json stored = {{"endianness", 1},
                         {"f_addresses", json::array({{{"id", 1}, {"value", 70000}, {"extra", 1}}})}};
    fieldbus.parse(&stored);
    json out = json::object();
    EXPECT_TRUE(fieldbus.toJson(out));
    EXPECT_EQ(out, (json{{"endianness", 1}, {"f_addresses", json::array({{{"id", 1}, {"value", 4464}}})}}));

    std::vector<GenericParam> addresses(2);
    addresses[0].setId(1);
    addresses[0].setValue(100);
    addresses[1].setId(2);
    addresses[1].setValue(200);
    fieldbus.setFAddresses(addresses);
    std::vector<GenericParam> read;
    ASSERT_TRUE(fieldbus.getFAddresses(read));
    ASSERT_EQ(read.size(), 2u);
    std::uint32_t value = 0;
    read[1].getValue(value);
    EXPECT_EQ(value, 200u);

    FieldbusParams empty;
    out = json::object();
    empty.toJson(out);
    EXPECT_EQ(out, json::object());
    // The result must be false even though the vector still holds two addresses from the call
    // above.
    EXPECT_FALSE(empty.getFAddresses(read));
}

namespace {

// A request that packs successfully, used as the starting point by the tests below. The netmask is
// unreadable on purpose: it doesn't block packing and ends up as 0 in the record.
CipFieldbusParams validCip()
{
    CipFieldbusParams cip;
    const json request = {{"configuration_method", 2},    {"dns_enable", 1},        {"endianness", 1},
                          {"ip_address", "192.168.1.10"}, {"netmask", "bogus"},     {"host_name", "unit"},
                          {"domain_name", "plant.local"}, {"snn", "0001_0002_0003"}};
    cip.parse(&request);
    return cip;
}

} // namespace

TEST(CipFieldbusParamsTest, RecordFromAndToTheBag)
{
    CipFieldbusRecord record;
    ASSERT_TRUE(validCip().getToDevice(record));
    EXPECT_EQ(record.valid, 1);
    // The DNS flag sits in bit 4 above the configuration method: 2 | (1 << 4) = 0x12.
    EXPECT_EQ(record.configurationControl, 0x12);
    EXPECT_EQ(record.endianness, 1);
    // The first octet is the most significant byte: 192 is 0xC0, 168 is 0xA8, 1 is 0x01 and 10 is
    // 0x0A.
    EXPECT_EQ(record.ipAddress, 0xC0A8010Au);
    EXPECT_EQ(record.networkMask, 0u);
    EXPECT_STREQ(record.hostName, "unit");
    EXPECT_STREQ(record.domainName, "plant.local");
    // The request has no SCID keys, so the number stays 0.
    EXPECT_EQ(record.scidId, 0u);
    std::uint8_t snn[6] = {};
    ASSERT_TRUE(parseSnn("0001_0002_0003", snn));
    EXPECT_EQ(std::memcmp(record.snn, snn, sizeof snn), 0);

    // As read from the controller: the 32-bit number, then the 16-bit number, most significant byte first.
    const std::uint8_t controllerSnn[6] = {0x00, 0x02, 0x00, 0x03, 0x00, 0x01};
    std::memcpy(record.snn, controllerSnn, sizeof controllerSnn);
    record.scidId = 0xABCD1234;
    record.scidTime = 1000;
    record.scidDate = 30;
    const CipFieldbusParams back = CipFieldbusParams::setFromDevice(record);
    json out = json::object();
    EXPECT_TRUE(back.toJson(out));
    EXPECT_EQ(out["configuration_method"], 2);
    EXPECT_EQ(out["dns_enable"], 1);
    EXPECT_EQ(out["endianness"], 1);
    EXPECT_EQ(out["ip_address"], "192.168.1.10");
    // The netmask comes back as the zero address, not as the text that was first given.
    EXPECT_EQ(out["netmask"], "0.0.0.0");
    EXPECT_EQ(out["host_name"], "unit");
    EXPECT_EQ(out["domain_name"], "plant.local");
    EXPECT_EQ(out["snn"], "0001_0002_0003");
    EXPECT_EQ(out["scid_id"], formatScidId(0xABCD1234));
    EXPECT_EQ(out["scid_date"], formatScidDate(30));
    EXPECT_EQ(out["scid_time"], formatScidTime(1000));
    CipFieldbusRecord again;
    // A bag read from the controller has all the keys that packing requires, so it can be sent
    // back unchanged.
    ASSERT_TRUE(back.getToDevice(again));
    EXPECT_EQ(again.configurationControl, 0x12);
    EXPECT_EQ(again.ipAddress, record.ipAddress);
}

TEST(CipFieldbusParamsTest, ConfigurationMethodBitsAndLowerCaseSnn)
{
    CipFieldbusParams cip = validCip();
    // The method value 18 is 0x12 itself, so bit 4 is set in the record although DNS is disabled.
    cip.setUInt32("configuration_method", 18);
    cip.setUInt32("dns_enable", 0);
    CipFieldbusRecord record;
    ASSERT_TRUE(cip.getToDevice(record));
    EXPECT_EQ(record.configurationControl, 0x12);

    CipFieldbusRecord device;
    // The last two bytes form the first group of the text and the first four bytes the other two,
    // in upper case: 0A0B, then ABCD and EF01.
    const std::uint8_t snn[6] = {0xab, 0xcd, 0xef, 0x01, 0x0a, 0x0b};
    std::memcpy(device.snn, snn, sizeof snn);
    json out = json::object();
    CipFieldbusParams::setFromDevice(device).toJson(out);
    EXPECT_EQ(out["snn"], "0A0B_ABCD_EF01");
}

TEST(CipFieldbusParamsTest, MissingKeysAndOversizedNamesAreRefused)
{
    struct Case {
        const char *remove;
        const char *key;
        json value;
        const char *line;
    };
    // A row either removes a required key or replaces a name with one that is a single character
    // too long. The rest of the request stays valid, so each refusal has one cause.
    const Case cases[] = {
        {"configuration_method", nullptr, nullptr, "Missing fieldbus configuration method"},
        {"dns_enable", nullptr, nullptr, "Missing fieldbus DNS enable"},
        {"endianness", nullptr, nullptr, "Missing fieldbus endianness"},
        {"snn", nullptr, nullptr, "Missing fieldbus SNN valid"},
        {nullptr, "host_name", std::string(65, 'h'), "Fieldbus host name longer than 64 characters"},
        {nullptr, "domain_name", std::string(49, 'd'), "Fieldbus domain name longer than 48 characters"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        json request = json::object();
        validCip().toJson(request);
        if (c.remove != nullptr) {
            request.erase(c.remove);
        } else {
            request[c.key] = c.value;
        }
        CipFieldbusParams cip;
        cip.parse(&request);
        // Has to exist before the call below, or the logged reason would be missed.
        Testing::LogCapture capture(3);
        CipFieldbusRecord record;
        // A value other than 0 and 1 shows that the refusal itself resets the mark.
        record.valid = 7;
        EXPECT_FALSE(cip.getToDevice(record));
        EXPECT_EQ(record.valid, 0);
        EXPECT_TRUE(capture.contains(c.line));
    }

    // The longest names that fit keep their terminating zero.
    CipFieldbusParams cip = validCip();
    cip.setString("host_name", std::string(64, 'h'));
    cip.setString("domain_name", std::string(48, 'd'));
    CipFieldbusRecord record;
    ASSERT_TRUE(cip.getToDevice(record));
    EXPECT_EQ(strnlen(record.hostName, sizeof record.hostName), 64u);
    EXPECT_EQ(strnlen(record.domainName, sizeof record.domainName), 48u);
}

// Both arrays are filled to the last byte without a terminating zero. Reading has to stop at the
// member size, 50 and 66 bytes, or it would run on into whatever follows in memory.
TEST(CipFieldbusParamsTest, NamesReadFromTheRecordStayInsideTheirMembers)
{
    CipFieldbusRecord record;
    std::memset(record.domainName, 'd', sizeof record.domainName);
    std::memset(record.hostName, 'h', sizeof record.hostName);
    json out = json::object();
    CipFieldbusParams::setFromDevice(record).toJson(out);
    EXPECT_EQ(out["domain_name"], std::string(50, 'd'));
    EXPECT_EQ(out["host_name"], std::string(66, 'h'));
}

TEST(CipFieldbusParamsTest, TextsAreWrittenAlways)
{
    CipFieldbusParams cip;
    cip.setUInt32("endianness", 0);
    json out = json::object();
    cip.toJson(out);
    // One number that was set plus eleven texts. Numbers that weren't set are left out, while
    // unset texts are written as empty strings.
    EXPECT_EQ(out.size(), 12u);
    EXPECT_EQ(out["endianness"], 0);
    for (const char *key : {"ip_address", "netmask", "gateway", "server1", "server2", "domain_name", "host_name", "snn",
                            "scid_id", "scid_date", "scid_time"}) {
        EXPECT_EQ(out[key], "") << key;
    }
}
