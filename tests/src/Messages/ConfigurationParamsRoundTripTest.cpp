// A record read from a controller, turned into the configuration JSON, parsed back and turned into the
// record to send must carry every converted value unchanged, at every parameter revision.
#include "CapabilityFlags.h"
#include "ConfigurationParams.h"
#include "LogCapture.h"
#include "ParserAndFormatters.h"
#include "RawSystemConfiguration.h"
#include "RecordEquality.h"
#include "ScopedSessionRecord.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Corvane {
namespace {

using json = nlohmann::json;

// Sixteen fieldbus addresses: model type 1.
using Testing::ScopedRevision;

// Every value is one that the two conversions carry both ways at this revision, and as varied as the device
// fields allow: the far end of every 16-bit range, negative edges, fields not in use, every field slot.
std::unique_ptr<RawSystemConfiguration> makeMaximalRecord(std::uint32_t revision, std::uint32_t family,
                                                          std::uint32_t configCount = 32)
{
    // make_unique value-initialises the record, so whatever is not assigned below keeps its
    // initial state.
    auto record = std::make_unique<RawSystemConfiguration>();
    RawParams &p = record->params;
    p[1] = 12;
    p[2] = 3;
    p[3] = 7;
    p[4] = 25;
    p[5] = 4;
    p[6] = 9;
    p[7] = 3;
    p[11] = 1580;
    p[12] = 2;
    p[15] = 2;
    // expectConvertedEqual reads p[16] and p[17] back as its sensor and configuration counts, so
    // they must agree with the loops below, which fill six sensors in each of configCount
    // configurations.
    p[16] = 6;
    p[17] = configCount;
    p[18] = 101;
    p[19] = 2;
    p[21] = 5;
    p[22] = 3;
    p[23] = 11;
    p[24] = 4;
    p[25] = 1;
    p[26] = 0b1010;
    // The last group has the top bit set: the bag writes groups as signed numbers.
    const std::uint32_t groups[] = {2, 1, 3, 1, 2, 0x80000003u};
    for (int k = 0; k < 6; ++k) {
        p[27 + k] = groups[k];
    }
    p[33] = 4;
    p[34] = 1;
    p[35] = 16;
    p[36] = 20;
    p[38] = 39;
    // From revision 28 these parameters are packed: six nibbles in p[39] and p[40], two 16-bit
    // halves in p[41], p[54] and p[55]. Below it the same three indices 39 to 41 hold small plain
    // numbers, so the revision passed in must be the one in force when the record is converted.
    if (revision >= 28) {
        p[39] = 0x210321; // masking sensitivity nibbles 1, 2, 3, 0, 1, 2
        p[40] = 0x9F0531; // accelerometer nibbles 1, 3, 5, 0, 15, 9
        // The upper half is at its 16-bit maximum and the lower half is not, so swapped halves or
        // a sign extension would change the value.
        p[41] = (65535u << 16) | 1234;
        p[54] = (400u << 16) | 0;
        p[55] = (7u << 16) | 60000;
        p[56] = 0x0504;
    } else {
        p[39] = 3;
        p[40] = 0xB;
        p[41] = 54321;
    }
    p[43] = revision >= 34 ? 0x111111 : 7;
    p[49] = 1995;
    p[57] = 0x00A5C3F1;
    p[58] = 0x005A3C1F;
    p[59] = 0xFFFFFFFE;
    p[61] = 5;
    p[63] = 2;
    p[64] = 5;
    p[65] = 8;
    p[66] = 13;
    // expectConvertedEqual compares this one only from revision 30, the same limit that makes it
    // non-zero here.
    p[67] = revision >= 30 ? 2 : 0;
    p[70] = 11;
    p[71] = 12;
    p[72] = 13;
    p[73] = 14;
    p[74] = 15;
    p[76] = 16;
    p[100] = 1200;
    p[101] = 6553;
    for (int slot = 0; slot < 6; ++slot) {
        // Six consecutive parameters per slot: slot 0 starts at 102 and slot 5 ends at 137, which
        // is the range the comparison walks. One slot each carries the extremes 6553 and 65535.
        const int base = 102 + 6 * slot;
        p[base] = 150 + slot;
        p[base + 1] = slot == 5 ? 6553 : 20 * slot;
        p[base + 2] = 250;
        p[base + 3] = 170 + slot;
        p[base + 4] = 360 - slot;
        p[base + 5] = slot == 2 ? 65535 : 90 * slot;
    }
    // Parameter 158 is compared whole at every revision, so the six bits from bit 8 upwards must
    // stay clear below 32, where the conversions do not carry them.
    p[158] = (5u << 24) | (revision >= 32 ? (0b101101u << 8) : 0u) | 100u;
    p[159] = 2;
    p[200] = 0x01234567;
    p[201] = 0x00ABCDEF;
    p[202] = family;
    p[208] = 0xC0A80001;
    p[209] = 0xFFFFFF00;
    p[210] = 0xC0A800FE;
    p[211] = 80;
    p[212] = 3;
    p[235] = 1;
    p[236] = 1;
    p[238] = 1;
    p[240] = 2;

    // Gains, static detection and corridors are filled for this family at every revision, even
    // where the conversions drop them, so that the comparison can check that they come back as
    // zero.
    const bool corridors = family == SensorFamilyJup;
    // Below the revision whose records carry their own type, the family without corridors keeps two fields.
    const bool twoFields = !corridors && revision < 34;
    for (std::uint32_t d = 0; d < configCount; ++d) {
        record->fieldSetCrcs[d] = 0xC0DE0000u + d;
        for (std::uint32_t s = 0; s < 6; ++s) {
            record->fieldType[s] = ZANP_FIELD_TYPE_4;
            // The bands of one sensor are laid end to end, each starting where the previous one
            // stopped. For the first sensor of configuration 0 the depths are 1, 38, 75 and 0,
            // giving 0-1, 1-39, 39-114 and an unused 114-114.
            std::uint16_t end = 0;
            for (std::uint32_t f = 0; f < 4; ++f) {
                RawFieldRecord &field = record->fieldSets[d][s][f];
                // A running number over all fields, 0 to 767 with 32 configurations, from which
                // the values below are derived so that neighbouring fields differ and a swapped
                // slot shows up.
                const std::uint32_t n = d * 24 + s * 4 + f;
                // One band in seven is not in use; the last band of the last sensor reaches 6553 cm.
                std::uint16_t depth = n % 7 == 3 ? 0 : static_cast<std::uint16_t>(1 + (n * 37) % 1500);
                if (s == 5 && f == 3) {
                    // Replaces even a depth of zero chosen above. The three bands before it add up
                    // to at most 4500, so the difference stays positive.
                    depth = static_cast<std::uint16_t>(6553 - end);
                }
                // Has to come after the last-band rule, because it also cancels the 6553 cm band
                // when only two fields are kept.
                if (twoFields && f >= 2) {
                    depth = 0;
                }
                field.isUsed = depth != 0 ? 1 : 0;
                field.workingMode = static_cast<u8>(n % 256);
                // The largest product is 767 * 85 = 65195, which still fits 16 bits; field 0 takes
                // the maximum itself. More than 32 configurations would make the product wrap.
                field.restartTimeout = static_cast<u16>(n == 0 ? 65535 : n * 85);
                field.minRangeCm = end;
                end = static_cast<std::uint16_t>(end + depth);
                field.maxRangeCm = end;
                if (revision >= 34) {
                    // Left edges run from 0 down to -3276. Right edges are positive for even n, up
                    // to 766 * 7 = 5362, and between -1 and -89 for odd n, so both signs are
                    // covered.
                    field.leftStart = static_cast<i16>(-static_cast<int>((n * 13) % 3277));
                    field.rightEnd = static_cast<i16>(n % 2 == 0 ? (n * 7) % 32768 : -static_cast<int>(n % 90));
                } else if (twoFields) {
                    // Whose record keeps a narrow or a wide field only.
                    field.leftStart = static_cast<i16>(n % 2 == 0 ? -25 : -55);
                    field.rightEnd = static_cast<i16>(n % 2 == 0 ? 25 : 55);
                } else {
                    // The older field records keep the width in a byte.
                    field.leftStart = static_cast<i16>(-static_cast<int>((n * 13) % 128));
                    field.rightEnd = static_cast<i16>((n * 7) % 128);
                }
                if (corridors) {
                    static const std::uint16_t gains[] = {0, 5, 6, 1999, 2000, 2028, 65535, 4000};
                    // With 24 fields per configuration the table lines up with the sensors: even
                    // sensor indices get the first four gains, odd ones the last four.
                    field.RCSGain = gains[n % 8];
                    field.staticObjDetEnable = n % 3 == 0 ? 1 : 0;
                    field.leftCorridor = static_cast<i16>(-static_cast<int>((n * 11) % 3277));
                    field.rightCorridor = static_cast<i16>((n * 5) % 3277);
                }
            }
        }
    }
    // Of the members filled from here on, expectConvertedEqual compares only
    // environmentalRobustness2, and that from revision 32.
    for (int i = 0; i < 16; ++i) {
        record->controllerRevisions[i] = 0x01020000u + static_cast<std::uint32_t>(i);
    }
    for (int s = 0; s < 6; ++s) {
        record->sensorRevisions[s][1] = 0x05000000u + static_cast<std::uint32_t>(s);
        record->sensorRevisions[s][2] = 0x00020001u;
        record->sensorRevisions[s][3] = family;
        record->sensorRevisions[s][4] = (4u << 18) | (1u << 12);
        record->sensorRevisions[s][5] = 0x1FF;
        record->sensorRevisions[s][6] = 0x01000000u + static_cast<std::uint32_t>(s);
        record->sensorInternalFirmware[s] = 0x010203u + static_cast<std::uint32_t>(s);
        record->environmentalRobustness2[s] = s % 2;
    }
    record->statusSnapshot.statusFlags = 0xB0;
    record->statusSnapshot.runningBits = 0x3F;
    record->configHash = "q83vEjRWeJA=";
    return record;
}

// The members of the record that both conversions carry at this revision.
void expectConvertedEqual(const RawSystemConfiguration &original, const RawSystemConfiguration &result,
                          std::uint32_t revision)
{
    // These are compared at every revision; the calls of from() below add the ones that are
    // carried only from a given revision. A parameter missing from both is not checked at all, so
    // a newly converted one has to be added here with its first revision.
    std::vector<int> parameters = {1,  2,  3,  4,  5,  6,  7,  16, 17, 18, 19, 21, 22,  23,  24,  25,
                                   27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 38, 43, 100, 101, 158, 202};
    for (int parameter = 102; parameter < 138; ++parameter) {
        parameters.push_back(parameter);
    }
    const auto from = [&](std::uint32_t first, std::initializer_list<int> more) {
        if (revision >= first) {
            parameters.insert(parameters.end(), more);
        }
    };
    from(23, {238, 240});
    from(25, {11, 26});
    from(28, {12, 15, 54, 55, 56});
    // Present at every revision, though their layout changes at 28; makeMaximalRecord picks the
    // matching one.
    from(0, {39, 40, 41});
    from(29, {49, 57, 58, 59, 61});
    from(30, {63, 64, 65, 66, 67});
    from(33, {70, 71, 72, 73, 74, 76});
    for (int parameter : parameters) {
        EXPECT_EQ(original.params[parameter], result.params[parameter])
            << "parameter " << parameter << " at revision " << revision;
    }

    const std::uint32_t family = original.params[202];
    // The gain and static detection are carried from revision 26 and the corridors from 29.
    // Outside those limits the comparison below expects zero in the result, not the original
    // value.
    const bool gainAndStatic = family == SensorFamilyJup && revision >= 26;
    const bool corridors = family == SensorFamilyJup && revision >= 29;
    for (std::uint32_t s = 0; s < original.params[16]; ++s) {
        EXPECT_EQ(result.fieldType[s], ZANP_FIELD_TYPE_4);
        if (revision >= 32) {
            EXPECT_EQ(original.environmentalRobustness2[s], result.environmentalRobustness2[s]) << "slot " << s;
        }
    }
    int mismatches = 0;
    for (std::uint32_t d = 0; d < original.params[17]; ++d) {
        for (std::uint32_t s = 0; s < original.params[16]; ++s) {
            for (std::uint32_t f = 0; f < 4; ++f) {
                const RawFieldRecord &a = original.fieldSets[d][s][f];
                const RawFieldRecord &b = result.fieldSets[d][s][f];
                const bool same = a.isUsed == b.isUsed && a.workingMode == b.workingMode &&
                                  a.restartTimeout == b.restartTimeout && a.fovShapeType == b.fovShapeType &&
                                  a.maxRangeCm == b.maxRangeCm && a.minRangeCm == b.minRangeCm &&
                                  a.leftStart == b.leftStart && a.rightEnd == b.rightEnd &&
                                  (gainAndStatic ? a.RCSGain : 0) == b.RCSGain &&
                                  (gainAndStatic ? a.staticObjDetEnable : 0) == b.staticObjDetEnable &&
                                  (corridors ? a.leftCorridor : 0) == b.leftCorridor &&
                                  (corridors ? a.rightCorridor : 0) == b.rightCorridor;
                // The counter advances for every differing field, but only the first five are
                // described, which keeps a systematic failure among up to 768 fields readable. The
                // total is checked after the loops.
                if (!same && ++mismatches <= 5) {
                    ADD_FAILURE() << "field " << f << " of sensor " << s << " in configuration " << d << " at revision "
                                  << revision << ": gain " << a.RCSGain << " -> " << b.RCSGain << ", range "
                                  << a.minRangeCm << "-" << a.maxRangeCm << " -> " << b.minRangeCm << "-"
                                  << b.maxRangeCm;
                }
            }
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Runs both directions: record to bag to JSON text, then text to a second bag to a new record. The
// flags of the wanted revision must already be in force. The checks are EXPECT ones because the
// fatal ASSERT macros cannot be used in a function that returns a value.
std::unique_ptr<RawSystemConfiguration> roundTrip(const RawSystemConfiguration &original)
{
    // A copy goes into the conversion, so the caller's record remains the untouched reference for
    // the comparison.
    auto read = std::make_unique<RawSystemConfiguration>(original);
    ConfigurationParams bag;
    EXPECT_TRUE(bag.setFromSystemConfig(*read));
    json out = json::object();
    bag.toJson(out);
    // Going through text instead of handing over the object makes the second bag see values as the
    // JSON parser types them.
    const json parsed = json::parse(out.dump());
    ConfigurationParams request;
    EXPECT_TRUE(request.parse(&parsed));
    // Starts from a fresh record, so a value that the conversion fails to write cannot be mistaken
    // for one that was carried.
    auto written = std::make_unique<RawSystemConfiguration>();
    EXPECT_TRUE(request.getSystemConfig(*written));
    return written;
}

TEST(ConfigurationParamsRoundTripTest, MaximalRecordSurvivesJsonAtEveryRevision)
{
    // Lives outside the loops to collect the errors of all 26 round trips, 13 revisions times two
    // families.
    Testing::LogCapture errors(Poco::Message::PRIO_ERROR);
    for (std::uint32_t revision = 22; revision <= 34; ++revision) {
        for (std::uint32_t family : {SensorFamilyJup, SensorFamilyUlvarV1}) {
            ScopedRevision scoped(revision);
            const auto original = makeMaximalRecord(revision, family);
            const auto result = roundTrip(*original);
            expectConvertedEqual(*original, *result, revision);
        }
    }
    // Every sensor carries both robustness keys from revision 32; nothing else is missing.
    EXPECT_EQ(errors.texts(), std::vector<std::string>{});
}

// With trace output on, the child arrays go through the element bags; without it they are walked in place.
// Both ways must give the same JSON, the same record and the same refusals.
TEST(ConfigurationParamsRoundTripTest, TraceOutputDoesNotChangeTheConversions)
{
    // Stays in force for both runs, so the log level is the only thing that differs between them.
    ScopedRevision scoped(34);
    const auto original = makeMaximalRecord(34, SensorFamilyJup, 3);
    struct Outcome {
        json bag;
        std::unique_ptr<RawSystemConfiguration> record;
        bool refused = false;
        std::vector<std::string> errors;
    };
    const auto run = [&](int level) {
        // Created before any conversion so that its level applies to the whole run.
        Testing::LogCapture capture(level);
        Outcome outcome;
        auto read = std::make_unique<RawSystemConfiguration>(*original);
        ConfigurationParams bag;
        EXPECT_TRUE(bag.setFromSystemConfig(*read));
        outcome.bag = json::object();
        bag.toJson(outcome.bag);
        ConfigurationParams request;
        request.parse(&outcome.bag);
        outcome.record = std::make_unique<RawSystemConfiguration>();
        EXPECT_TRUE(request.getSystemConfig(*outcome.record));

        json broken = outcome.bag;
        // Removes one key from a copy, leaving the bag intact for the later comparison. Indices 2,
        // 4 and 1 count from zero, while the expected message counts from one: cfg 3, sensor 5,
        // field 2.
        broken["dynamic_configs"][2]["sensor_configs"][4]["fields"][1].erase("working_mode");
        ConfigurationParams refused;
        refused.parse(&broken);
        RawSystemConfiguration scratch;
        outcome.refused = !refused.getSystemConfig(scratch);
        for (const auto &[priority, text] : capture.entries()) {
            // In Poco a lower number is more severe, so this keeps errors and worse. The trace
            // lines exist in one run only and would spoil the comparison.
            if (priority <= Poco::Message::PRIO_ERROR) {
                outcome.errors.push_back(text);
            }
        }
        return outcome;
    };
    const Outcome quiet = run(Poco::Message::PRIO_ERROR);
    const Outcome traced = run(Poco::Message::PRIO_TRACE);
    EXPECT_EQ(quiet.bag, traced.bag);
    // Equality alone would also hold for two empty bags; the size shows that all three
    // configurations were written.
    EXPECT_EQ(quiet.bag["dynamic_configs"].size(), 3u);
    EXPECT_TRUE(Testing::sameParameters(*quiet.record, *traced.record));
    EXPECT_TRUE(Testing::sameFieldSets(*quiet.record, *traced.record));
    EXPECT_TRUE(quiet.refused);
    EXPECT_TRUE(traced.refused);
    EXPECT_EQ(quiet.errors, traced.errors);
    // Must be fatal, since front() on an empty vector is undefined.
    ASSERT_FALSE(quiet.errors.empty());
    EXPECT_EQ(quiet.errors.front(), "Error in field 2 params for sensor 5 in cfg 3");
}

TEST(ConfigurationParamsRoundTripTest, FlagsAreRestoredAfterTheRevisionScope)
{
    // Copied by value, because the scope below changes the global flags themselves.
    const CapabilityFlags before = capabilityFlags;
    {
        ScopedRevision scoped(34);
        EXPECT_TRUE(capabilityFlags.supportsParamRev34);
    }
    EXPECT_EQ(capabilityFlags.supportsParamRev34, before.supportsParamRev34);
    EXPECT_EQ(capabilityFlags.fieldbusParamCount, before.fieldbusParamCount);
}

} // namespace
} // namespace Corvane
