/*
 * Checks that values pass correctly between JSON and the fixed-width words of `BaseJsonParam`.
 * Small tables pin down chosen results, and two random tests widen the search: one compares the
 * getters with a separate 128-bit model, the other sends setter output through JSON text and back.
 * The flow is the same throughout: a JSON object is parsed into a bag, then a getter fills an
 * output variable and returns true. An absent key gives false, while a value of the wrong type
 * throws, and neither outcome changes the output variable.
 */
#include "BaseJsonParam.h"
#include "JsonText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

using Corvane::BaseJsonParam;
using nlohmann::json;

namespace {

// Wraps one value in a one-member object and parses it. The object is local and gone on return, so
// the later reads by the tests rely on the bag holding the value itself, not a pointer into the
// object.
BaseJsonParam bagWith(const char *key, json value)
{
    BaseJsonParam bag;
    json object = json::object();
    object[key] = std::move(value);
    bag.parse(&object);
    return bag;
}

// Runs `read` and returns the type error's id and text, or -1 and "" when nothing was thrown.
template <class Read>
std::pair<int, std::string> typeErrorOf(Read read)
{
    try {
        read();
    } catch (const json::type_error &e) {
        return {e.id, e.what()};
    }
    return {-1, ""};
}

} // namespace

// Each stored value is read at four widths. Integers lose their high bits, whereas floats are
// first truncated toward zero and clamped: to the int32 range for the 8, 16 and signed 32 bit
// reads, and to the int64 range for the unsigned 32 bit read.
TEST(BaseJsonParamTest, NarrowingGettersCutToTheDeviceWidth)
{
    struct Case {
        json stored;
        std::uint8_t u8;
        std::uint16_t i16;
        std::int32_t i32;
        std::uint32_t u32;
    };
    // 300 is 256 + 44, so its low byte is 44. The two rows for four billion differ by JSON type:
    // the integer is 0xEE6B2800 and keeps its low bits 0x00 and 0x2800, while the float is clamped
    // to 0x7FFFFFFF and gives 0xFF and 0xFFFF. For -1e300 the clamps give the int32 and int64
    // minimum, whose low bits are zero.
    const Case cases[] = {
        {300, 44, 300, 300, 300},
        {-1, 255, 0xFFFF, -1, 0xFFFFFFFFu},
        {2.9, 2, 2, 2, 2},
        {-2.9, 254, 0xFFFE, -2, 0xFFFFFFFEu},
        {true, 1, 1, 1, 1},
        {false, 0, 0, 0, 0},
        {70000, 0x70, 4464, 70000, 70000},
        {4000000000.0, 0xFF, 0xFFFF, 2147483647, 4000000000u},
        {std::uint64_t{4000000000u}, 0x00, 0x2800, -294967296, 4000000000u},
        {1e300, 0xFF, 0xFFFF, 2147483647, 0xFFFFFFFFu},
        {-1e300, 0x00, 0x0000, std::numeric_limits<std::int32_t>::min(), 0u},
        {std::nan(""), 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        // The library prints NaN as null, so a failure in the NaN row is labelled null although
        // the stored value is a number.
        SCOPED_TRACE(c.stored.dump());
        const BaseJsonParam bag = bagWith("k", c.stored);
        std::uint8_t u8 = 0;
        std::uint16_t i16 = 0;
        std::int32_t i32 = 0;
        std::uint32_t u32 = 0;
        ASSERT_TRUE(bag.getUInt8("k", u8));
        ASSERT_TRUE(bag.getInt16("k", i16));
        ASSERT_TRUE(bag.getInt32("k", i32));
        ASSERT_TRUE(bag.getUInt32("k", u32));
        EXPECT_EQ(u8, c.u8);
        EXPECT_EQ(i16, c.i16);
        EXPECT_EQ(i32, c.i32);
        EXPECT_EQ(u32, c.u32);
    }
    // `getInt16` also takes a signed output. The same 16 bits that read as 0xFFFF above must then
    // read as -1.
    std::int16_t signed16 = 0;
    ASSERT_TRUE(bagWith("k", -1).getInt16("k", signed16));
    EXPECT_EQ(signed16, -1);
}

TEST(BaseJsonParamTest, ScaledReadKeepsEveryStepAndWrapsToSixteenBits)
{
    struct Case {
        json stored;
        std::uint16_t raw;
    };
    // The raw word is value * 100 + 2000, cut to an integer. So 1.234 gives 2123.4 and then 2123,
    // and -20.5 gives -50, which wraps to 65536 - 50 = 65486. Values too large for an int32 are
    // clamped before the wrap, which is why 1e300 ends as 0xFFFF and -1e300 as 0.
    const Case cases[] = {
        {0.285, 2028},     {-20.5, 65486},  {20.0, 4000},
        {1.234, 2123},     {-0.005, 1999},  {-19.94, 6},
        {-20.0, 0},        {0, 2000},       {std::uint64_t{3}, 2300},
        {std::nan(""), 0}, {1e300, 0xFFFF}, {-1e300, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.stored.dump());
        // Starts at 1, a result that no row expects, so a getter that returned true without
        // writing would fail the comparison.
        std::uint16_t raw = 1;
        ASSERT_TRUE(bagWith("rcs_gain", c.stored).getScaled("rcs_gain", raw, 100, 2000));
        EXPECT_EQ(raw, c.raw);
    }
}

TEST(BaseJsonParamTest, ScaledValueRoundTripsThroughJsonTextForEveryRawValue)
{
    // The counter is wider than the raw word on purpose: a 16-bit counter would wrap from 0xFFFF
    // to 0 and the loop would not end.
    for (std::uint32_t raw = 0; raw <= 0xFFFF; ++raw) {
        BaseJsonParam written;
        written.setScaled("rcs_gain", static_cast<std::uint16_t>(raw), 100, 2000);
        // Going through text makes the printed decimal part of the check. Raw 2028 is stored as
        // 0.28, printed, parsed again and must scale back to exactly 2028; an error of one step in
        // printing or truncation fails here.
        json object = json::object();
        object["rcs_gain"] = written.getMap().at("rcs_gain");
        const json reread = json::parse(Corvane::toJsonText(object));
        BaseJsonParam read;
        read.parse(&reread);
        std::uint16_t back = 0;
        ASSERT_TRUE(read.getScaled("rcs_gain", back, 100, 2000));
        ASSERT_EQ(back, raw);
    }
}

// A present key with an unsuitable value is an error, not an absent key. Note that a boolean is
// refused by `getScaled`, although the plain number getters accept it as 1 or 0.
TEST(BaseJsonParamTest, WrongTypesRaiseTypeError302)
{
    const BaseJsonParam nullBag = bagWith("k", nullptr);
    const BaseJsonParam boolBag = bagWith("k", true);
    const BaseJsonParam textBag = bagWith("k", "x");
    // The outputs start at 7 so that the checks at the end can show that a getter which throws has
    // not written to them first.
    std::uint32_t u32 = 7;
    std::uint16_t u16 = 7;
    std::uint8_t u8 = 7;
    bool flag = false;
    // The entries run in the order listed, and the texts in `expected` are matched to them by
    // index, so a new case needs its text at the same position.
    const std::pair<int, std::string> cases[] = {
        typeErrorOf([&] { nullBag.getUInt32("k", u32); }),
        typeErrorOf([&] { nullBag.getString("k"); }),
        typeErrorOf([&] { boolBag.getScaled("k", u16, 100, 2000); }),
        typeErrorOf([&] { textBag.getBool("k", flag); }),
        typeErrorOf([&] { bagWith("k", json::array()).getUInt8("k", u8); }),
    };
    const char *expected[] = {
        "type must be number, but is null",    "type must be string, but is null",
        "type must be number, but is boolean", "type must be boolean, but is string",
        "type must be number, but is array",
    };
    // The message is searched rather than compared whole, because the library puts a prefix with
    // the exception name and id in front of it.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].first, 302) << expected[i];
        EXPECT_NE(cases[i].second.find(expected[i]), std::string::npos) << cases[i].second;
    }
    EXPECT_EQ(u32, 7u);
    EXPECT_EQ(u16, 7u);
    EXPECT_EQ(u8, 7u);
}

// False leaves the caller's default in place, so a caller can preset a variable and read an
// optional key over it. `getString` has no output variable and gives an empty text for an absent
// key instead.
TEST(BaseJsonParamTest, AbsentKeyLeavesOutputUntouched)
{
    const BaseJsonParam bag;
    std::uint8_t u8 = 9;
    std::uint32_t u32 = 9;
    bool flag = true;
    EXPECT_FALSE(bag.getUInt8("id", u8));
    EXPECT_FALSE(bag.getUInt32("id", u32));
    EXPECT_FALSE(bag.getBool("id", flag));
    EXPECT_EQ(u8, 9);
    EXPECT_EQ(u32, 9u);
    EXPECT_TRUE(flag);
    EXPECT_EQ(bag.getString("id"), "");
}

// Null input is reported by false, but a non-object throws. The failed parse also leaves the bag
// empty: the two members read before are gone, so a caller cannot count on the old content after
// the exception.
TEST(BaseJsonParamTest, ParseReplacesContentAndKeepsUnknownMembers)
{
    BaseJsonParam bag;
    EXPECT_FALSE(bag.parse(nullptr));

    const json input = {{"id", 3.7}, {"note", "x"}};
    ASSERT_TRUE(bag.parse(&input));
    EXPECT_EQ(bag.getMap().size(), 2u);
    std::uint8_t id = 0;
    ASSERT_TRUE(bag.getUInt8("id", id));
    EXPECT_EQ(id, 3);

    const json array = json::array({1, 2});
    const auto error = typeErrorOf([&] { bag.parse(&array); });
    EXPECT_EQ(error.first, 302);
    EXPECT_NE(error.second.find("type must be object, but is array"), std::string::npos);
    EXPECT_TRUE(bag.getMap().empty());
}

// A setter replaces both the value and its JSON type, as when the text under "id" becomes an
// unsigned number. The type matters because it decides how the value is printed and how the
// getters convert it.
TEST(BaseJsonParamTest, SettersStoreTheirJsonTypeOverAnyOldValue)
{
    BaseJsonParam bag = bagWith("id", "text");
    bag.setUInt32("id", 5);
    EXPECT_TRUE(bag.getMap().at("id").is_number_unsigned());
    EXPECT_EQ(bag.getMap().at("id"), 5);

    bag.setInt16("pitch", -3);
    // The library counts unsigned numbers as integers too, so the second check is what proves that
    // the value was stored as signed.
    EXPECT_TRUE(bag.getMap().at("pitch").is_number_integer());
    EXPECT_FALSE(bag.getMap().at("pitch").is_number_unsigned());
    EXPECT_EQ(bag.getMap().at("pitch"), -3);

    // Raw 2000 becomes (2000 - 2000) / 100 = 0, and it must still be a float, not an integer 0.
    // Raw 0 gives -2000 / 100 = -20.
    bag.setScaled("rcs_gain", 2000, 100, 2000);
    EXPECT_TRUE(bag.getMap().at("rcs_gain").is_number_float());
    EXPECT_EQ(bag.getMap().at("rcs_gain").get<double>(), 0.0);
    bag.setScaled("rcs_gain", 0, 100, 2000);
    EXPECT_EQ(bag.getMap().at("rcs_gain").get<double>(), -20.0);

    // The text ends at the first zero byte, so the 'c' behind it is dropped. A null pointer is
    // accepted and reads back as an empty text.
    const char text[] = {'a', 'b', '\0', 'c', '\0'};
    bag.setString("name", text);
    EXPECT_EQ(bag.getString("name"), "ab");
    bag.setString("name", static_cast<const char *>(nullptr));
    EXPECT_EQ(bag.getString("name"), "");
}

// The library's default dump throws on bytes that are not UTF-8. `toJsonText` writes the
// replacement character U+FFFD, bytes EF BF BD, for such a byte and leaves a valid two-byte
// sequence as it is.
TEST(BaseJsonParamTest, JsonTextReplacesInvalidUtf8)
{
    // clang-format off
    const json value = {{"name", std::string("a\xff" "b")}};
    // The literals are split before the b because a hex escape takes in all hex digits that
    // follow, and b is one.
    EXPECT_EQ(Corvane::toJsonText(value), "{\"name\":\"a\xEF\xBF\xBD" "b\"}");
    // clang-format on
    EXPECT_EQ(Corvane::toJsonText(json{{"n", "\xC3\xA9"}}), "{\"n\":\"\xC3\xA9\"}");
}

// An independent model of the conversions: exact integer arithmetic on 128 bits.
namespace model {

using Wide = __int128;

bool isFloat(const json &v)
{
    return v.is_number_float();
}

// Truncation toward zero, clamped to [lo, hi], NaN 0; done in long double, which holds every bound exactly.
Wide clampTruncate(double v, Wide lo, Wide hi)
{
    // NaN is the one value that differs from itself. It has to leave here, as both range
    // comparisons below would be false for it and it would reach the integer cast.
    if (v != v) {
        return 0;
    }
    // Rounding down the magnitude and restoring the sign cuts toward zero: -2.9 becomes 2.9, then
    // 2, then -2. A plain floor would give -3.
    const long double t = v < 0 ? -std::floor(-static_cast<long double>(v)) : std::floor(static_cast<long double>(v));
    // The bounds are tested before the cast because 1e300 does not fit in 128 bits, and converting
    // it would be undefined behaviour.
    if (t <= static_cast<long double>(lo)) {
        return lo;
    }
    if (t >= static_cast<long double>(hi)) {
        return hi;
    }
    return static_cast<Wide>(t);
}

// Expects a boolean or an integer. Unsigned values are taken out first, since those above the
// int64 maximum would turn negative if read as int64.
Wide integerValue(const json &v)
{
    if (v.is_boolean()) {
        return v.get<bool>() ? 1 : 0;
    }
    if (v.is_number_unsigned()) {
        return static_cast<Wide>(v.get<std::uint64_t>());
    }
    return static_cast<Wide>(v.get<std::int64_t>());
}

// Uses a remainder instead of a mask or narrowing cast. In C++ the remainder takes the sign of the
// dividend, so -3 with 8 bits gives -3 and one modulus is added, for 253.
std::uint64_t lowBits(Wide value, int bits)
{
    const Wide modulus = static_cast<Wide>(1) << bits;
    Wide r = value % modulus;
    if (r < 0) {
        r += modulus;
    }
    return static_cast<std::uint64_t>(r);
}

// Floats are clamped here but integers pass at full width, which is enough because callers then
// take at most the low 32 bits.
Wide viaInt32(const json &v)
{
    return isFloat(v) ? clampTruncate(v.get<double>(), INT32_MIN, INT32_MAX) : integerValue(v);
}

} // namespace model

TEST(BaseJsonParamTest, GettersAgreeWithAnIndependentModelOverRandomNumbers)
{
    // The fixed seed repeats the same run with a given standard library. The distributions are not
    // specified bit for bit, so another library may draw different values.
    std::mt19937_64 random(20261212);
    std::uniform_int_distribution<int> kind(0, 7);
    std::uniform_real_distribution<double> fraction(-70000.0, 70000.0);
    std::uniform_int_distribution<int> exponent(-5, 300);
    for (int i = 0; i < 200000; ++i) {
        json value;
        // The kinds mix full-range 64-bit integers, small integers around the 16-bit limits,
        // fractions, very large and small magnitudes, booleans and doubles near the int64 limits.
        // Uniform 64-bit draws alone would hardly ever hit the small values.
        switch (kind(random)) {
        case 0: value = static_cast<std::int64_t>(random()); break;
        case 1: value = static_cast<std::uint64_t>(random()); break;
        case 2: value = static_cast<std::int64_t>(random() % 200000) - 100000; break;
        case 3: value = fraction(random); break;
        case 4:
            value = (random() & 1 ? 1.0 : -1.0) * std::pow(10.0, exponent(random)) * fraction(random) / 70000.0;
            break;
        case 5: value = (random() & 1) != 0; break;
        case 6: value = static_cast<double>(static_cast<std::int64_t>(random())) * (random() & 1 ? 1.0 : 0.5); break;
        // These sit at or just past a conversion bound. The literal 9223372036854775807.0 rounds
        // to 2^63 as a double, one above the int64 maximum, so it exercises the clamp.
        default: {
            // clang-format off
            const double specials[] = {std::nan(""), 1e300, -1e300, 4294967296.5, -2147483648.9, 2147483647.9,
                                       9223372036854775807.0, -9223372036854775808.0, 65535.99, -0.0};
            // clang-format on
            value = specials[random() % std::size(specials)];
            break;
        }
        }
        SCOPED_TRACE(value.dump());
        const BaseJsonParam bag = bagWith("k", value);

        std::uint8_t u8 = 0;
        std::uint16_t u16 = 0;
        std::int32_t i32 = 0;
        std::uint32_t u32 = 0;
        ASSERT_TRUE(bag.getUInt8("k", u8));
        ASSERT_TRUE(bag.getInt16("k", u16));
        ASSERT_TRUE(bag.getInt32("k", i32));
        ASSERT_TRUE(bag.getUInt32("k", u32));
        ASSERT_EQ(u8, model::lowBits(model::viaInt32(value), 8));
        ASSERT_EQ(u16, model::lowBits(model::viaInt32(value), 16));
        const std::uint64_t low32 = model::lowBits(model::viaInt32(value), 32);
        ASSERT_EQ(static_cast<std::uint32_t>(i32), low32);
        // The unsigned read is modelled through int64, not int32. For 4294967296.5 this gives
        // 2^32, whose low 32 bits are 0, while the signed read is clamped to 2147483647.
        const model::Wide wide64 = model::isFloat(value)
                                       ? model::clampTruncate(value.get<double>(), INT64_MIN, INT64_MAX)
                                       : model::integerValue(value);
        ASSERT_EQ(u32, model::lowBits(wide64, 32));

        // `getScaled` throws for booleans, so the scaled check is left out for them.
        if (value.is_boolean()) {
            continue;
        }
        // Scaled: 100 * x + 2000, nudged by 1e-6 toward its sign, then as an int32 cut to 16 bits.
        std::uint16_t raw = 0;
        ASSERT_TRUE(bag.getScaled("k", raw, 100, 2000));
        const long double x = value.is_number_unsigned()  ? static_cast<long double>(value.get<std::uint64_t>())
                              : value.is_number_integer() ? static_cast<long double>(value.get<std::int64_t>())
                                                          : static_cast<long double>(value.get<double>());
        const double sum = static_cast<double>(100.0 * static_cast<double>(x) + 2000.0);
        // The nudge makes up for rounding in the product: a sum such as 5.9999999999 would
        // otherwise be cut to 5 instead of 6. It is far smaller than a step, so 2123.4 still gives
        // 2123.
        const double nudged = sum < 0 ? sum - 1e-6 : sum + 1e-6;
        ASSERT_EQ(raw, model::lowBits(model::clampTruncate(nudged, INT32_MIN, INT32_MAX), 16));
    }
}

// What a setter stores comes back through the JSON text and the getters as the device word it was: every
// width reads back its own bits, and a narrower getter its low bits.
TEST(BaseJsonParamTest, SettersAndGettersAgreeThroughJsonTextOverRandomWords)
{
    std::mt19937_64 random(4242);
    for (int round = 0; round < 20000; ++round) {
        const auto word = static_cast<std::uint32_t>(random());
        // Multiples of eight use all ones and the other multiples of four use zero, so both
        // extremes are sure to occur. The random word is drawn in every round regardless, which
        // keeps the sequence independent of this choice.
        const std::uint32_t u32 = (round % 4 == 0) ? (round % 8 == 0 ? 0xFFFFFFFFu : 0u) : word;
        BaseJsonParam bag;
        bag.setUInt8("u8", static_cast<std::uint8_t>(u32));
        bag.setUInt16("u16", static_cast<std::uint16_t>(u32));
        bag.setUInt32("u32", u32);
        bag.setInt16("i16", static_cast<std::int16_t>(static_cast<std::uint16_t>(u32)));
        bag.setInt32("i32", static_cast<std::int32_t>(u32));
        bag.setBool("b", (u32 & 1u) != 0);

        json object = json::object();
        for (const auto &[key, value] : bag.getMap()) {
            object[key] = value;
        }
        const json back = json::parse(Corvane::toJsonText(object));
        BaseJsonParam read;
        ASSERT_TRUE(read.parse(&back));

        std::uint8_t u8 = 0;
        std::uint16_t u16 = 0;
        std::int16_t i16 = 0;
        std::int32_t i32 = 0;
        std::uint32_t got32 = 0;
        bool flag = false;
        ASSERT_TRUE(read.getUInt8("u8", u8));
        ASSERT_EQ(u8, u32 & 0xFFu);
        ASSERT_TRUE(read.getInt16("u16", u16));
        ASSERT_EQ(u16, u32 & 0xFFFFu);
        ASSERT_TRUE(read.getUInt32("u32", got32));
        ASSERT_EQ(got32, u32);
        ASSERT_TRUE(read.getInt16("i16", i16));
        ASSERT_EQ(static_cast<std::uint16_t>(i16), u32 & 0xFFFFu);
        ASSERT_TRUE(read.getInt32("i32", i32));
        ASSERT_EQ(static_cast<std::uint32_t>(i32), u32);
        // Narrower getters of wider keys keep the low bits, whatever the stored sign.
        ASSERT_TRUE(read.getUInt8("i32", u8));
        ASSERT_EQ(u8, u32 & 0xFFu);
        ASSERT_TRUE(read.getInt16("i32", u16));
        ASSERT_EQ(u16, u32 & 0xFFFFu);
        // The value was stored as a signed 16-bit number, so reading it at 32 bits extends the
        // sign: 0x8000 is stored as -32768 and comes back as 0xFFFF8000.
        ASSERT_TRUE(read.getUInt32("i16", got32));
        ASSERT_EQ(got32, static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<std::int16_t>(u32))));
        ASSERT_TRUE(read.getBool("b", flag));
        ASSERT_EQ(flag, (u32 & 1u) != 0);
    }
}
