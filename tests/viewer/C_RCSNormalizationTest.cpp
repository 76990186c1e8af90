/*
 * Checks how a raw reading becomes a decibel value compensated for distance and azimuth. A
 * distance in centimetres and an angle in degrees each select a table bin, the model and power
 * mode select the tables, and the two factors found there divide the raw value. That choice of
 * tables is static state of the class under test, so the fixture sets it anew around every test
 * and a test may switch it freely. Expected values are built from factors written out here, and
 * the debug tests capture Qt's messages through a handler that appends to a global list.
 */
#include "C_RCSNormalization.h"

#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using Model = C_RCSNormalization::Model;
using PowerMode = C_RCSNormalization::PowerMode;

// The state is process-wide: every test starts from the one the process starts with.
class RCSNormalizationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        C_RCSNormalization::setDevice610();
        C_RCSNormalization::setPowerModeFull();
    }
    // Runs the same reset after the test, so that a test that ends on the R630 or on another power
    // mode leaves nothing behind for code that runs later in the process.
    void TearDown() override { SetUp(); }
};

// 10 log10(raw / (azimuth factor x range factor)) - 2, from factors read off the tables by hand.
float expectedDb(double raw, float rangeFactor, float azimuthFactor)
{
    // For raw 1000000 with factors 3032.17 and 1 the quotient is about 329.8, which is 25.18 dB,
    // and 23.18 once the fixed 2 dB are taken off.
    return 10.0f * std::log10(static_cast<float>(raw) / (azimuthFactor * rangeFactor)) - 2.0f;
}

TEST_F(RCSNormalizationTest, WorkedExamplesOfTheR610FullTables)
{
    struct Case {
        std::int32_t distance;
        std::int32_t azimuth;
        int rangeBin;
        int azimuthBin;
        float rangeFactor;
        float azimuthFactor;
        float roundedDb;
    };
    // The same 250 cm at 10 and at -10 degrees give 30.17 and 29.24, because the azimuth table is
    // not symmetric: bin 37 holds 0.54382 and bin 27 holds 0.6738. The smaller factor yields the
    // larger result, as it is a divisor.
    const Case cases[] = {
        {100, 0, 11, 32, 3032.17f, 1.0f, 23.18f},
        {250, 10, 28, 37, 1115.0981f, 0.54382f, 30.17f},
        {250, -10, 28, 27, 1115.0981f, 0.6738f, 29.24f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " cm, " << c.azimuth << " deg");
        EXPECT_EQ(C_RCSNormalization::rangeBin(c.distance), c.rangeBin);
        EXPECT_EQ(C_RCSNormalization::azimuthBin(c.azimuth), c.azimuthBin);
        const float db = C_RCSNormalization::normalize(c.distance, c.azimuth, 1000000);
        // The rounded figure is a literal, so a mistake shared by expectedDb and normalize would
        // still show here.
        EXPECT_NEAR(db, c.roundedDb, 0.005f);
        EXPECT_FLOAT_EQ(db, expectedDb(1000000, c.rangeFactor, c.azimuthFactor));
    }
}

TEST_F(RCSNormalizationTest, BinsAtTheirEdges)
{
    // The edges fit steps of about 8.8 cm truncated toward zero: 1126 / 8.8 is 127.95, the last
    // bin, and 1127 / 8.8 is 128.07, past the table. Truncation makes bin 0 almost twice as wide,
    // from -8 to 8 cm. Whatever falls outside reads -1, the extreme integers included.
    const std::pair<std::int32_t, int> rangeCases[] = {
        {0, 0}, {8, 0}, {9, 1}, {-8, 0}, {-9, -1}, {1126, 127}, {1127, -1}, {INT32_MAX, -1}, {INT32_MIN, -1},
    };
    for (const auto &[distance, bin] : rangeCases) {
        EXPECT_EQ(C_RCSNormalization::rangeBin(distance), bin) << distance << " cm";
    }
    // These fit steps of 1.875 degrees, truncated toward zero and counted from centre bin 32: 59 /
    // 1.875 is 31.5, giving bin 63, while 60 gives 64 and so -1. On the left, -61 still truncates
    // to -32 and lands in bin 0, but -62 reaches -33.
    const std::pair<std::int32_t, int> azimuthCases[] = {
        {-62, -1}, {-61, 0}, {-60, 0}, {-2, 31}, {-1, 32},        {0, 32},
        {1, 32},   {2, 33},  {59, 63}, {60, -1}, {INT32_MAX, -1}, {INT32_MIN, -1},
    };
    for (const auto &[azimuth, bin] : azimuthCases) {
        EXPECT_EQ(C_RCSNormalization::azimuthBin(azimuth), bin) << azimuth << " deg";
    }
}

TEST_F(RCSNormalizationTest, NothingToCompensateGivesZero)
{
    struct Case {
        const char *what;
        std::int32_t distance;
        std::int32_t azimuth;
        std::uint32_t raw;
    };
    // Zero stands for "no value" here. A raw number with its top bit set counts as nothing to
    // compensate, although the parameter is unsigned, and a position outside either table has no
    // factor to divide by.
    const Case cases[] = {
        {"raw 0", 100, 0, 0},
        {"raw with the top bit set", 100, 0, 0x80000000u},
        {"raw -1", 100, 0, 0xFFFFFFFFu},
        {"beyond the range table", 1127, 0, 1000},
        {"before the range table", -9, 0, 1000},
        {"left of the azimuth table", 100, -62, 1000},
        {"right of the azimuth table", 100, 60, 1000},
        {"extreme distance", INT32_MIN, INT32_MIN, 1000},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(C_RCSNormalization::normalize(c.distance, c.azimuth, c.raw), 0.0f) << c.what;
    }
    // Edges still inside the tables compensate.
    EXPECT_GT(C_RCSNormalization::normalize(1126, 59, 1000), 0.0f);
    // Both positions truncate to bin 0 of their tables. The azimuth factor there, 0.00078, is tiny
    // but not zero, so the division still has a meaning.
    EXPECT_GT(C_RCSNormalization::normalize(-8, -61, 1000), 0.0f);
}

TEST_F(RCSNormalizationTest, R630WorldWideHasNoFactorBeyondBin97)
{
    C_RCSNormalization::setDevice630();
    C_RCSNormalization::setPowerModeWorldWide();
    EXPECT_EQ(C_RCSNormalization::rangeBin(860), 97);
    EXPECT_FLOAT_EQ(C_RCSNormalization::normalize(860, 0, 1000000), expectedDb(1000000, 31.836023f, 1.0f));
    // 863 cm has a valid bin, but this table holds 0 from bin 98 on. The result must then be 0 and
    // not the infinity that a division by the factor would give.
    EXPECT_EQ(C_RCSNormalization::rangeBin(863), 98);
    EXPECT_EQ(C_RCSNormalization::normalize(863, 0, 1000000), 0.0f);
    EXPECT_EQ(C_RCSNormalization::normalize(1126, 0, 1000000), 0.0f);
}

TEST_F(RCSNormalizationTest, ModelAndPowerModeChooseTheTablesIndependently)
{
    // 100 cm lies in range bin 11, 10 degrees in azimuth bin 37.
    struct Case {
        // The setters are static and take no arguments, so plain function pointers can carry them;
        // they run in the loop below, not while the table is built.
        void (*model)();
        void (*mode)();
        float rangeFactor;
        float azimuthFactor;
    };
    // The R610's world wide factor is its full one times 0.9, multiplied in double and then
    // rounded to float, about 2728.95. The R630 has a value of its own, 527.973 against 5165.663
    // at full power.
    const Case cases[] = {
        {C_RCSNormalization::setDevice610, C_RCSNormalization::setPowerModeFull, 3032.17f, 0.54382f},
        {C_RCSNormalization::setDevice610, C_RCSNormalization::setPowerModeReduced, 1250.0f, 0.54382f},
        {C_RCSNormalization::setDevice610, C_RCSNormalization::setPowerModeWorldWide,
         static_cast<float>(3032.17f * 0.9), 0.54382f},
        {C_RCSNormalization::setDevice630, C_RCSNormalization::setPowerModeFull, 5165.663f, 0.50415f},
        {C_RCSNormalization::setDevice630, C_RCSNormalization::setPowerModeReduced, 3500.0f, 0.50415f},
        {C_RCSNormalization::setDevice630, C_RCSNormalization::setPowerModeWorldWide, 527.973f, 0.50415f},
    };
    for (const Case &c : cases) {
        c.model();
        c.mode();
        // Raw value and position stay fixed, so a difference between two cases can come from the
        // chosen tables alone.
        EXPECT_FLOAT_EQ(C_RCSNormalization::normalize(100, 10, 54321),
                        expectedDb(54321, c.rangeFactor, c.azimuthFactor))
            << static_cast<int>(C_RCSNormalization::model()) << "/"
            << static_cast<int>(C_RCSNormalization::powerMode());
    }

    // Switching back to the R610 keeps the power mode.
    C_RCSNormalization::setDevice630();
    C_RCSNormalization::setPowerModeReduced();
    // The model changes last, after the power mode: a setter that also reset the mode would give
    // the factor 3032.17 instead of 1250.
    C_RCSNormalization::setDevice610();
    EXPECT_EQ(C_RCSNormalization::powerMode(), PowerMode::Reduced);
    EXPECT_FLOAT_EQ(C_RCSNormalization::normalize(100, 10, 54321), expectedDb(54321, 1250.0f, 0.54382f));
}

TEST_F(RCSNormalizationTest, TablesPeakStraightAheadAndAreZeroOutside)
{
    // Bin 32 is straight ahead and has the factor 1, so it leaves the range compensation as it is.
    // The indices just outside, -1 and 64 or 128, must read 0 and not memory beside the table.
    for (Model model : {Model::R610, Model::R630}) {
        EXPECT_EQ(C_RCSNormalization::azimuthFactor(model, 32), 1.0f);
        EXPECT_EQ(C_RCSNormalization::azimuthFactor(model, -1), 0.0f);
        EXPECT_EQ(C_RCSNormalization::azimuthFactor(model, 64), 0.0f);
        for (PowerMode mode : {PowerMode::Full, PowerMode::Reduced, PowerMode::WorldWide}) {
            EXPECT_EQ(C_RCSNormalization::rangeFactor(model, mode, -1), 0.0f);
            EXPECT_EQ(C_RCSNormalization::rangeFactor(model, mode, 128), 0.0f);
        }
    }
    // Spot checks at the ends of each table.
    EXPECT_EQ(C_RCSNormalization::rangeFactor(Model::R610, PowerMode::Full, 127), 35.40462f);
    EXPECT_EQ(C_RCSNormalization::rangeFactor(Model::R610, PowerMode::Reduced, 53), 520.0f);
    EXPECT_EQ(C_RCSNormalization::rangeFactor(Model::R610, PowerMode::Reduced, 127), 500.0f);
    EXPECT_EQ(C_RCSNormalization::rangeFactor(Model::R630, PowerMode::Full, 0), 100.0f);
    EXPECT_EQ(C_RCSNormalization::rangeFactor(Model::R630, PowerMode::Full, 127), 39.79503f);
    EXPECT_EQ(C_RCSNormalization::rangeFactor(Model::R630, PowerMode::Reduced, 70), 168.0f);
    EXPECT_EQ(C_RCSNormalization::rangeFactor(Model::R630, PowerMode::Reduced, 127), 157.5f);
    EXPECT_EQ(C_RCSNormalization::rangeFactor(Model::R630, PowerMode::WorldWide, 1), 1116.295f);
    EXPECT_EQ(C_RCSNormalization::rangeFactor(Model::R630, PowerMode::WorldWide, 98), 0.0f);
    EXPECT_EQ(C_RCSNormalization::azimuthFactor(Model::R610, 0), 0.00078f);
    EXPECT_EQ(C_RCSNormalization::azimuthFactor(Model::R610, 63), 0.00078f);
    EXPECT_EQ(C_RCSNormalization::azimuthFactor(Model::R630, 63), 0.0043f);
}

TEST_F(RCSNormalizationTest, DeviceAzimuthByteIsASignedAngle)
{
    EXPECT_EQ(C_RCSNormalization::azimuthFromDeviceByte(0x0A), 10);
    // The byte is read as two's complement: 0xF6 is 246, and 246 - 256 is -10.
    EXPECT_EQ(C_RCSNormalization::azimuthFromDeviceByte(0xF6), -10);
    EXPECT_EQ(C_RCSNormalization::azimuthFromDeviceByte(0x80), -128);
    EXPECT_EQ(C_RCSNormalization::azimuthFromDeviceByte(0x7F), 127);
}

// A Qt message handler is a bare function pointer without a context argument, so the collected
// lines need a global.
QStringList g_debugLines;

void collectDebug(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    // Messages of other severities are dropped, so that a warning from elsewhere cannot upset the
    // comparison.
    if (type == QtDebugMsg) {
        g_debugLines << text;
    }
}

TEST_F(RCSNormalizationTest, SettersAndValuesWriteDebugLines)
{
    // The asterisk matters: it also enables the category of the per-value lines, which the bare
    // name in the next test leaves off.
    QLoggingCategory::setFilterRules(QStringLiteral("vistrel.normalization*.debug=true"));
    g_debugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectDebug);
    C_RCSNormalization::setDevice630();
    C_RCSNormalization::setDevice610();
    C_RCSNormalization::setPowerModeReduced();
    C_RCSNormalization::setPowerModeWorldWide();
    C_RCSNormalization::setPowerModeFull();
    C_RCSNormalization::normalize(250, -10, 1000000);
    C_RCSNormalization::normalize(250, -10, 0);
    // The earlier handler goes back before the expectations, so that the handler is not left
    // installed when one fails.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    // The call with raw 0 adds no line. Factors are printed as truncated integers: 1115.0981
    // becomes 1115 and 0.6738 becomes 0, where rounding would give 1.
    const QStringList expected = {
        QStringLiteral("C_RCSNormalization::setDevice630 ()"),
        QStringLiteral("C_RCSNormalization::setDevice610 ()"),
        QStringLiteral("C_RCSNormalization::setPowerModeReduced ()"),
        QStringLiteral("C_RCSNormalization::setPowerModeWorldWide ()"),
        QStringLiteral("C_RCSNormalization::setPowerModeFull()"),
        QStringLiteral("C_RCSNormalization - RCS: 1000000     - Range: 250     - Azimuth: -10     - RngCmp (28): 1115"
                       "     - AzmCmp (27): 0"),
    };
    EXPECT_EQ(g_debugLines, expected);
}

// A line per value would flood standard error during an acquisition: it is written only when asked for.
TEST_F(RCSNormalizationTest, ValuesWriteNoDebugLineUnlessAskedFor)
{
    QLoggingCategory::setFilterRules(QStringLiteral("vistrel.normalization.debug=true"));
    g_debugLines.clear();
    const QtMessageHandler previous = qInstallMessageHandler(collectDebug);
    C_RCSNormalization::setDevice610();
    for (int i = 0; i < 100; ++i) {
        C_RCSNormalization::normalize(250, -10, 1000000);
    }
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());
    // The setter's line proves that the handler and the rule work, so the absence of the hundred
    // value lines means something.
    EXPECT_EQ(g_debugLines, QStringList{QStringLiteral("C_RCSNormalization::setDevice610 ()")});
}

} // namespace
