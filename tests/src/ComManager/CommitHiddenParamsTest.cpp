// The hidden-parameter steps around a configuration read and write: the RCS gain reduction by far edge and the
// refused first form.
#include "CommitHiddenParams.h"

#include "ComManager.h"
#include "RawSystemConfiguration.h"
#include "ScopedSessionRecord.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;

TEST(HiddenParameters, ReductionByFarEdgeNeverWrapsTheGain)
{
    ScopedSessionRecord keep(ScopedSessionRecord::Start::Clear);
    ScopedSessionRecord::useRevision(32);
    ComManager manager; // family 0: no sensor is asked
    auto record = std::make_unique<RawSystemConfiguration>();
    record->params[16] = 3;
    record->params[17] = 1;
    record->params[158] = 1u << (8 + 2); // sensor 3
    struct Row {
        u16 far;
        u16 gain;
        u8 mode;
        u16 expectedGain;
        i16 reduction;
    };
    const Row rows[4] = {
        {300, 2000, 0, 1600, 400}, {301, 2000, 0, 1700, 300}, {500, 150, 0, 0, 200}, {300, 2000, 1, 2000, 0}};
    for (u32 k = 0; k < 4; ++k) {
        RawFieldRecord &f = record->fieldSets[0][2][k];
        f.isUsed = 1;
        f.maxRangeCm = rows[k].far;
        f.RCSGain = rows[k].gain;
        f.workingMode = rows[k].mode;
    }
    record->fieldSets[0][1][0] = record->fieldSets[0][2][0]; // sensor 2 has no bit: untouched
    ASSERT_TRUE(CommitHiddenParams::customizeConfigurationAfterGet(manager, *record));
    for (u32 k = 0; k < 4; ++k) {
        EXPECT_EQ(record->fieldSets[0][2][k].RCSGain, rows[k].expectedGain) << k;
        EXPECT_EQ(record->rcsReduction[0][2][k], rows[k].reduction) << k;
    }
    EXPECT_EQ(record->fieldSets[0][1][0].RCSGain, 2000);

    // A write that enables the first form is refused naming the sensor; 239 becomes 600 either way.
    EXPECT_FALSE(CommitHiddenParams::customizeConfigurationBeforeSet(*record));
    EXPECT_EQ(record->params[239], 600u);
    record->params[158] = 0;
    EXPECT_TRUE(CommitHiddenParams::customizeConfigurationBeforeSet(*record));
}

} // namespace
