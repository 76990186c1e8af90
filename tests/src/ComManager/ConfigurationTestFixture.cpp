/*
 * Makes the configuration records that the configuration tests write and read back, and registers
 * those suites for their links and revisions. Values are computed from field set, sensor, field
 * and salt, so a value that lands in the wrong place tends to differ from the one expected there.
 * One builder fills per-sensor field types with their extended data, the other fills the plainer
 * records that vary with sensor family and revision. Both start from the same parameter table and
 * carry each field's end into the next one.
 */
#include "ConfigurationTestFixture.h"

#include "ZANControllerVariables.h"
#include "ZANPayload.h"

namespace Corvane::Testing {

// The sensor matters only from revision 34, where even indexes get type 4 and odd ones type 5.
// Revisions 32 and 33 give type 3, lower ones type 2.
u8 fieldTypeFor(u32 revision, u32 sensor)
{
    if (revision >= 34) {
        return sensor % 2 == 0 ? ZANP_FIELD_TYPE_4 : ZANP_FIELD_TYPE_5;
    }
    return revision >= 32 ? ZANP_FIELD_TYPE_3 : ZANP_FIELD_TYPE_2;
}

// Makes field i of sensor s in field set j. `previousEnd` is used only by types 2 and 3, whose
// ranges follow on from each other; types 4 and 5 have ranges of their own.
RawFieldRecord makeField(u8 type, u32 j, u32 s, u32 i, u16 previousEnd)
{
    RawFieldRecord f{};
    f.workingMode = static_cast<u8>((j + s + i) % 2);
    f.restartTimeout = static_cast<u16>(100 * (i + 1) + j);
    f.staticObjDetEnable = static_cast<u8>((s + i) % 2);
    f.RCSGain = static_cast<u16>(2000 + 10 * j + i);
    if (type == ZANP_FIELD_TYPE_4 || type == ZANP_FIELD_TYPE_5) {
        f.fovShapeType = type == ZANP_FIELD_TYPE_5 ? 1 : 0;
        f.minRangeCm = static_cast<u16>(40 * i + s);
        // Every third field set gets an empty third field. Otherwise j = 2, s = 1, i = 1 gives 41
        // to 41 + 30 + 2 = 73, and the next field starts at 81, which leaves a gap that chained
        // ranges could not express.
        f.maxRangeCm = i == 2 && j % 3 == 0 ? f.minRangeCm : static_cast<u16>(f.minRangeCm + 30 + j);
        // The index is made signed first so that the subtraction is not done in unsigned
        // arithmetic.
        f.leftStart = static_cast<i16>(-40 - static_cast<int>(s));
        f.rightEnd = static_cast<i16>(35 + i);
        f.leftCorridor = static_cast<i16>(-5 - static_cast<int>(i));
        f.rightCorridor = static_cast<i16>(6 + j);
        if (f.fovShapeType == 1) {
            for (u32 k = 0; k < 6; ++k) {
                f.shapeExtra[k] = static_cast<u16>(1000 + 7 * k + j + s);
            }
            f.shapeTail = static_cast<u8>(j + i);
        }
        f.isUsed = f.maxRangeCm != f.minRangeCm ? 1 : 0;
        return f;
    }
    // For j = 1 the first four lengths are 51, 61, 71 and 81; for j = 0 they are 50, 60, 0 and 80,
    // which places the ends at 50, 110, 110 and 190.
    const u16 length = i == 2 && j % 3 == 0 ? 0 : static_cast<u16>(50 + 10 * i + j);
    f.minRangeCm = previousEnd;
    f.maxRangeCm = static_cast<u16>(previousEnd + length);
    f.isUsed = length != 0 ? 1 : 0;
    // Type 2 gets one symmetric angle pair for all fields of a sensor and no corridors. Type 3
    // varies the right edge by field and adds corridors.
    if (type == ZANP_FIELD_TYPE_2) {
        f.leftStart = static_cast<i16>(-20 - 2 * static_cast<int>(s));
        f.rightEnd = static_cast<i16>(20 + 2 * s);
    } else {
        f.leftStart = static_cast<i16>(-30 - static_cast<int>(s));
        f.rightEnd = static_cast<i16>(25 + i);
        f.leftCorridor = static_cast<i16>(-5 - static_cast<int>(i));
        f.rightCorridor = static_cast<i16>(7 + j);
    }
    return f;
}

namespace {

// Every parameter set apart from the others by `salt`, with the bus's sensors, the field sets, no wizard status
// and the sensor family the record's fields are made for.
std::unique_ptr<RawSystemConfiguration> makeParameterTable(u32 family, u32 salt)
{
    auto record = std::make_unique<RawSystemConfiguration>();
    for (u32 i = 0; i < kRawParamCount; ++i) {
        record->params[i] = 0x100 + i + salt;
    }
    // These four have to follow the loop, which would otherwise overwrite them with pattern
    // values.
    record->params[CORVANE_IDX_PARAM_NUM_SENSORS] = kSensors;
    record->params[CORVANE_IDX_PARAM_NUM_FIELD_SET] = kFieldsets;
    record->params[CORVANE_IDX_PARAM_USER_WIZARD_STATUS] = 0;
    record->params[CORVANE_IDX_PARAM_SENSOR_MODEL] = family;
    return record;
}

} // namespace

// The salt changes the parameters and the extra byte of type 5 sensors, but not the fields: two
// records that differ only in salt have equal ranges.
std::unique_ptr<RawSystemConfiguration> makeMaximalRecord(u32 revision, u32 salt)
{
    auto record = makeParameterTable(2, salt);
    for (u32 s = 0; s < kSensors; ++s) {
        const u8 type = fieldTypeFor(revision, s);
        record->fieldType[s] = type;
        const bool extended = type == ZANP_FIELD_TYPE_4 || type == ZANP_FIELD_TYPE_5;
        if (extended) {
            RawSensorExtData &ext = record->sensorExtData[s];
            ext.bytes[0] = static_cast<u8>(s + 1);
            ext.words[1] = 0x01020304u + s;
            ext.halves[6] = static_cast<u16>(0xBEEF + s);
            ext.tail[5] = 0x5A;
            ext.values[3] = 0xCAFE0000u + s;
            ext.values[4] = 0x7F000000u; // only the top byte travels
            record->sensorValidity[s] = 1;
        }
        for (u32 j = 0; j < kFieldsets; ++j) {
            if (type == ZANP_FIELD_TYPE_5) {
                record->fieldSetAux[j][s] = static_cast<u8>(j + s + salt);
            }
            // The chain of ranges starts again at 0 for each sensor in each field set.
            u16 end = 0;
            for (u32 i = 0; i < kRawFieldsPerSensor; ++i) {
                record->fieldSets[j][s][i] = makeField(type, j, s, i, end);
                end = record->fieldSets[j][s][i].maxRangeCm;
            }
        }
    }
    return record;
}

// For family 2 the fields depend on the revision; for other families only the first two fields are
// used and the revision has no effect.
std::unique_ptr<RawSystemConfiguration> makeGroupedRecord(u32 revision, u32 family, u32 salt)
{
    auto record = makeParameterTable(family, salt);
    const bool jup = family == 2;
    for (u32 j = 0; j < kFieldsets; ++j) {
        for (u32 s = 0; s < kSensors; ++s) {
            u16 end = 0;
            for (u32 i = 0; i < kRawFieldsPerSensor; ++i) {
                RawFieldRecord &f = record->fieldSets[j][s][i];
                // Unlike in the other builder, the salt goes into the length, so records with
                // different salts differ in their ranges as well.
                const u16 length =
                    (i == 2 && j % 3 == 0) || (!jup && i >= 2) ? 0 : static_cast<u16>(50 + 10 * i + j + salt);
                f.workingMode = static_cast<u8>((j + s + i) % 2);
                f.restartTimeout = static_cast<u16>(100 * (i + 1) + j);
                f.minRangeCm = end;
                f.maxRangeCm = static_cast<u16>(end + length);
                f.isUsed = length != 0 ? 1 : 0;
                end = f.maxRangeCm;
                f.RCSGain = 2000;
                if (!jup) {
                    // Alternates between 25 and 55 to either side: field set 0 has 25 for field 0
                    // and 55 for field 1, and field set 1 the reverse.
                    f.leftStart = (j + i) % 2 == 0 ? -25 : -55;
                    f.rightEnd = static_cast<i16>(-f.leftStart);
                    if (i >= 2) {
                        // Also drops the working mode, timeout and angles set above, so that an
                        // unused field keeps just the default gain and an empty range at the end
                        // of field 1. Field 1 is already complete, as the loop runs upwards.
                        f = RawFieldRecord{};
                        f.RCSGain = 2000;
                        f.minRangeCm = record->fieldSets[j][s][1].maxRangeCm;
                        f.maxRangeCm = f.minRangeCm;
                    }
                    continue;
                }
                // Below revision 26 the gain stays at the 2000 set above and static detection
                // stays off.
                if (revision >= 26) {
                    f.staticObjDetEnable = static_cast<u8>((s + i) % 2);
                    f.RCSGain = static_cast<u16>(2000 + 10 * j + i);
                }
                if (revision >= 29) {
                    f.leftStart = static_cast<i16>(-30 - static_cast<int>(s));
                    f.rightEnd = static_cast<i16>(25 + i);
                    f.leftCorridor = static_cast<i16>(-5 - static_cast<int>(i));
                    f.rightCorridor = static_cast<i16>(7 + j);
                } else {
                    // Before revision 29 the angles are symmetric and shared by all fields of a
                    // sensor, -21 to 21 for sensor index 1, and the corridors stay 0.
                    f.leftStart = static_cast<i16>(-20 - static_cast<int>(s));
                    f.rightEnd = static_cast<i16>(20 + s);
                }
            }
        }
    }
    return record;
}

// Test names must be unique within a suite and free of punctuation, so the link's text and the
// revision are simply joined, ending for example in Rev27.
std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    return std::string(linkText(info.param.link)) + "Rev" + std::to_string(info.param.revision);
}

// The suites are registered in this one source; registering them in a second one as well would add
// their tests again.
INSTANTIATE_TEST_SUITE_P(Links, ConfigurationTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);
INSTANTIATE_TEST_SUITE_P(Links, ConfigurationTestOverHttp, ::testing::Values(Link::Http), linkName);
INSTANTIATE_TEST_SUITE_P(Links, ConfigurationTestOverCp2130, ::testing::Values(Link::Cp2130), linkName);

// The revisions cover each branch of the grouped record: 25 has neither addition, 27 has the gain
// per field, and 30 has the angles and corridors too.
INSTANTIATE_TEST_SUITE_P(Links, GroupedConfiguration,
                         ::testing::Values(Case{Link::Http, 25}, Case{Link::Http, 27}, Case{Link::Cp2130, 27},
                                           Case{Link::Cp2130, 30}),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Links, GroupedConfigurationOverCp2130,
                         ::testing::Values(Case{Link::Cp2130, 27}, Case{Link::Cp2130, 30}), caseName);

} // namespace Corvane::Testing
