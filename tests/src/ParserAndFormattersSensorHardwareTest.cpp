// A sensor's hardware id: its model, revision and flags, and the hardware version texts and codes.
#include "ParserAndFormatters.h"

#include "ParserAndFormattersTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>

namespace {

using namespace Corvane;
using namespace Corvane::Testing::ParserAndFormattersTests;

TEST(ParserAndFormattersSensor, HardwareIdAndVersions)
{
    // Raw model 4 becomes model 13 only while the second flag is set, whereas raw model 5 keeps
    // its number under the same flag. The 0xFF case fills the whole model field.
    EXPECT_EQ(getSensorModelType(hwid(4, 0, false, true, 0)), 13);
    EXPECT_EQ(getSensorModelType(hwid(4, 0, false, false, 0)), 4);
    EXPECT_EQ(getSensorModelType(hwid(5, 0, false, true, 0)), 5);
    EXPECT_EQ(getSensorModelType(0xF0000000u | hwid(0xFF, 63, true, false, 63)), 0xFF);

    std::uint32_t bom = 0, revision = 0, raw = 0, model = 0;
    bool fcc = false, rcs = false;
    // The top four bits of the input are set too, and none of them may show up in an output.
    EXPECT_TRUE(
        unpackSensorHwInfo(0xF0000000u | hwid(4, 49, true, true, 37), &bom, &revision, &raw, &model, &fcc, &rcs));
    EXPECT_EQ(bom, 37u);
    EXPECT_EQ(revision, 49u);
    EXPECT_EQ(raw, 4u);
    EXPECT_EQ(model, 13u);
    EXPECT_TRUE(fcc);
    EXPECT_TRUE(rcs);
    EXPECT_TRUE(unpackSensorHwInfo(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr));

    const std::tuple<std::uint32_t, std::uint32_t, const char *> versions[] = {
        {2, 48, "2.1"}, {2, 49, "2.2"}, {37, 48, "2.1"}, {5, 1, "1.0"},   {39, 1, "1.0"},  {20, 1, "1.1"},
        {8, 1, "1.1"},  {31, 1, "1.1"}, {2, 1, "n.a."},  {5, 48, "n.a."}, {40, 1, "n.a."}, {0, 1, "n.a."},
    };
    for (const auto &[m, r, text] : versions) {
        EXPECT_EQ(formatSensorHwVersion(m, r), text) << m << " " << r;
    }

    // The model starts at bit 23 and the revision at bit 17. Model 2 already gives 2 << 23 =
    // 0x1000000, so these values all count as long-form serial numbers.
    const auto longSerial = [](std::uint32_t model, std::uint32_t revision) {
        return (model << 23) | (revision << 17) | 1234u;
    };
    // 0x123456 is too small to carry a revision, so the fallback decides: 1 gives 0x20001 and
    // 0x20002 stays as it is. With a long serial the revision decides, and the fallback 7 must not
    // show through even when the result is 0.
    const std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t> codes[] = {
        {2, 0x123456, 1, 0x20001},          {2, 0x123456, 0x20002, 0x20002},     {2, 0, 0, 0},
        {2, longSerial(2, 48), 7, 0x20001}, {2, longSerial(2, 49), 7, 0x20002},  {2, longSerial(2, 1), 7, 0},
        {5, longSerial(5, 1), 7, 0x10000},  {21, longSerial(21, 1), 7, 0x10001}, {21, longSerial(21, 2), 7, 0},
        {40, longSerial(40, 1), 7, 0},
    };
    for (const auto &[m, serial, fallback, expected] : codes) {
        EXPECT_EQ(getSensorHwVersionCode(m, serial, fallback), expected) << m << " " << serial;
    }
}

} // namespace
