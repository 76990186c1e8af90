/*
 * Divides a raw reading by a range factor and an azimuth factor looked up in tables, and turns the
 * quotient into dB. normalize finds the two bins, reads the current model and power mode, fetches
 * both factors and takes the logarithm; a position without a factor gives 0. The setters only
 * store the model or the mode in an atomic, so they may run on another thread while values are
 * normalised, and no lock is taken. Until a setter is called, the R610 tables at full power apply.
 */
#include "C_RCSNormalization.h"

#include <QLoggingCategory>
#include <QString>

#include <array>
#include <atomic>
#include <cmath>

// Carries the single line each setter writes; the far more frequent lines of normalize have the
// category below, so either can be switched alone.
Q_LOGGING_CATEGORY(lcNormalization, "vistrel.normalization")
// One line per normalised value: several per device read, megabytes a minute on standard error. Off unless
// asked for (QT_LOGGING_RULES="vistrel.normalization.samples.debug=true").
Q_LOGGING_CATEGORY(lcNormalizationSamples, "vistrel.normalization.samples", QtInfoMsg)

namespace {

// Range factors by bin of 8.8 cm; azimuth factors by bin of 1.875 degrees, bin 32 straight ahead.
// R610, full power
constexpr std::array<float, 128> kR610Full = {
    200.0f,     300.0f,     3618.0f,    3618.0f,    3618.0f,    3500.0f,    3400.0f,    3300.0f,    3200.0f,
    3100.0f,    3050.0f,    3032.17f,   2858.9f,    2695.52f,   2541.5f,    2396.2f,    2259.3171f, 2130.2073f,
    2008.4753f, 1893.7f,    1785.4834f, 1683.451f,  1587.2493f, 1496.545f,  1411.0242f, 1330.3904f, 1254.3645f,
    1182.6832f, 1115.0981f, 1051.3752f, 987.9139f,  931.49994f, 878.3075f,  828.1525f,  780.8616f,  710.1559f,
    687.38226f, 665.339f,   644.00256f, 623.35034f, 603.3605f,  584.0116f,  565.28326f, 547.15546f, 529.6091f,
    512.6253f,  496.18616f, 480.27423f, 464.87256f, 449.9648f,  435.53513f, 421.56818f, 408.04913f, 394.96362f,
    382.29773f, 370.03802f, 358.17148f, 346.68546f, 335.56778f, 324.80664f, 314.39056f, 304.30856f, 294.54984f,
    285.10406f, 275.9612f,  267.11157f, 258.5457f,  250.25453f, 242.22925f, 234.46133f, 226.9425f,  219.66481f,
    212.62048f, 205.80206f, 199.20232f, 192.8142f,  186.63094f, 180.64597f, 174.85294f, 169.24567f, 163.8182f,
    158.5648f,  153.47987f, 148.55801f, 143.79398f, 139.18272f, 134.71935f, 130.39911f, 126.2174f,  122.1698f,
    118.252f,   114.45984f, 110.78929f, 107.23645f, 103.79754f, 100.46891f, 97.24702f,  94.12846f,  91.1099f,
    88.18815f,  85.36009f,  82.62272f,  79.97313f,  77.40852f,  74.92614f,  72.52337f,  70.19766f,  67.94653f,
    65.76759f,  63.65852f,  61.61709f,  59.64112f,  57.72852f,  55.87726f,  54.08536f,  52.35092f,  50.67211f,
    49.04713f,  47.47426f,  45.95184f,  44.47823f,  43.05188f,  41.67127f,  40.33494f,  39.04146f,  37.78946f,
    36.57761f,  35.40462f,
};

// R610, Reduced power
constexpr std::array<float, 128> kR610Reduced = {
    500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  580.0f,  750.0f,  920.0f,  1120.0f, 1250.0f, 1380.0f,
    1460.0f, 1540.0f, 1580.0f, 1540.0f, 1500.0f, 1460.0f, 1420.0f, 1380.0f, 1330.0f, 1290.0f, 1250.0f, 1210.0f, 1170.0f,
    1120.0f, 1080.0f, 1040.0f, 1000.0f, 960.0f,  930.0f,  910.0f,  880.0f,  860.0f,  830.0f,  810.0f,  780.0f,  770.0f,
    750.0f,  730.0f,  720.0f,  700.0f,  680.0f,  670.0f,  650.0f,  630.0f,  620.0f,  600.0f,  580.0f,  570.0f,  550.0f,
    530.0f,  520.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,
    500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,
    500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,
    500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,
    500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,
    500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,  500.0f,
};

// R610 azimuth table
constexpr std::array<float, 64> kR610Azimuth = {
    0.00078f, 0.00268f, 0.0057f,  0.00982f, 0.01512f, 0.02263f, 0.03891f, 0.06415f, 0.0973f,  0.13137f, 0.15282f,
    0.161f,   0.15963f, 0.16174f, 0.16697f, 0.19271f, 0.2387f,  0.29862f, 0.35184f, 0.42562f, 0.49394f, 0.52252f,
    0.45865f, 0.49995f, 0.55736f, 0.56063f, 0.54382f, 0.6738f,  0.76855f, 0.7742f,  0.91369f, 0.99552f, 1.0f,
    0.91369f, 0.7742f,  0.76855f, 0.6738f,  0.54382f, 0.56063f, 0.55736f, 0.49995f, 0.45865f, 0.52252f, 0.49394f,
    0.42562f, 0.35184f, 0.29862f, 0.2387f,  0.19271f, 0.16697f, 0.16174f, 0.15963f, 0.161f,   0.15282f, 0.13137f,
    0.0973f,  0.06415f, 0.03891f, 0.02263f, 0.01512f, 0.00982f, 0.0057f,  0.00268f, 0.00078f,
};

// R630, Full power
constexpr std::array<float, 128> kR630Full = {
    100.0f,     100.0f,     150.0f,     170.0f,     200.0f,     339.7744f,  675.5504f,  1209.8496f, 1967.9468f,
    2931.604f,  4032.8213f, 5165.663f,  6212.3843f, 7073.0605f, 7682.1113f, 7998.4814f, 8017.2134f, 7768.97f,
    7309.0815f, 6704.3496f, 6021.1606f, 5317.025f,  4636.147f,  4008.4922f, 3451.2412f, 2971.4968f, 2569.3074f,
    2238.7393f, 1966.6439f, 1741.1715f, 1553.1368f, 1395.3688f, 1262.229f,  1149.2539f, 1052.8856f, 970.26996f,
    899.1019f,  837.50806f, 783.95575f, 737.18304f, 696.1441f,  659.96625f, 627.91644f, 599.3746f,  573.8123f,
    550.7763f,  529.8748f,  510.7668f,  493.1536f,  476.77194f, 461.38858f, 446.7962f,  432.81f,    419.28818f,
    406.19235f, 393.50882f, 381.22433f, 369.32605f, 357.8016f,  346.63904f, 335.82675f, 325.35352f, 315.20853f,
    305.38132f, 295.86176f, 286.64005f, 277.70667f, 269.0525f,  260.66867f, 252.54659f, 244.67796f, 237.05476f,
    229.66924f, 222.51384f, 215.58133f, 208.86467f, 202.35704f, 196.05186f, 189.94276f, 184.02356f, 178.28831f,
    172.73122f, 167.3467f,  162.12933f, 157.0739f,  152.17531f, 147.42867f, 142.82921f, 138.37234f, 134.05363f,
    129.86874f, 125.8135f,  121.88388f, 118.07597f, 114.38597f, 110.81021f, 107.34516f, 103.98736f, 100.73348f,
    97.58031f,  94.52472f,  91.56368f,  88.69426f,  85.91362f,  83.21902f,  80.6078f,   78.07737f,  75.62525f,
    73.249f,    70.94628f,  68.71484f,  66.55245f,  64.457f,    62.42643f,  60.45872f,  58.55195f,  56.70423f,
    54.91375f,  53.17875f,  51.49751f,  49.86838f,  48.28976f,  46.7601f,   45.27789f,  43.84167f,  42.45002f,
    41.10159f,  39.79503f,
};

// R630, Reduced power
constexpr std::array<float, 128> kR630Reduced = {
    350.0f,  350.0f,  525.0f,  700.0f,  1186.5f, 2397.5f, 2709.0f, 2985.5f, 3206.0f, 3367.0f, 3465.0f, 3500.0f, 3479.0f,
    3405.5f, 3297.0f, 3157.0f, 2996.0f, 2828.0f, 2653.0f, 2488.5f, 2327.5f, 2180.5f, 2040.5f, 1911.0f, 1788.5f, 1673.0f,
    1568.0f, 1470.0f, 1379.0f, 1295.0f, 1214.5f, 1144.5f, 1078.0f, 1015.0f, 959.0f,  910.0f,  861.0f,  819.0f,  777.0f,
    742.0f,  707.0f,  675.5f,  647.5f,  619.5f,  595.0f,  570.5f,  549.5f,  525.0f,  507.5f,  486.5f,  465.5f,  448.0f,
    430.5f,  413.0f,  399.0f,  381.5f,  364.0f,  350.0f,  332.5f,  318.5f,  304.5f,  290.5f,  273.0f,  259.0f,  245.0f,
    231.0f,  220.5f,  206.5f,  192.5f,  178.5f,  168.0f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,
    157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,
    157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,
    157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,
    157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,  157.5f,
};

// R630, WorldWide power: no factor beyond bin 97
constexpr std::array<float, 128> kR630WorldWide = {
    242.5095f,  1116.295f,  1009.78326f, 919.4031f,  842.3085f,  776.216f,    719.28156f, 670.0065f,  627.1646f,
    589.7464f,  556.9153f,  527.973f,    502.33316f, 479.49966f, 459.04987f,  440.62106f, 423.89984f, 408.61343f,
    394.5229f,  381.41754f, 369.11087f,  357.43695f, 346.24802f, 335.43054f,  324.9539f,  314.80707f, 304.97946f,
    295.46085f, 286.2413f,  277.31122f,  268.66138f, 260.2828f,  252.16682f,  244.30507f, 236.6894f,  229.31203f,
    222.16533f, 215.242f,   208.53494f,  202.03728f, 195.74237f, 189.64381f,  183.73538f, 178.01108f, 172.46506f,
    167.09174f, 161.88564f, 156.84149f,  151.95421f, 147.21884f, 142.63065f,  138.18498f, 133.87737f, 129.70348f,
    125.65912f, 121.74025f, 117.942924f, 114.26337f, 110.69788f, 107.242905f, 103.89499f, 100.6508f,  97.5071f,
    94.46078f,  91.50877f,  88.64817f,   85.87613f,  83.18989f,  80.586784f,  78.06425f,  75.619774f, 73.250946f,
    70.95541f,  68.730896f, 66.57522f,   64.48624f,  62.461895f, 60.5002f,    58.5992f,   56.757023f, 54.97187f,
    53.24196f,  51.5656f,   49.941143f,  48.366978f, 46.84156f,  45.363384f,  43.931f,    42.543f,    41.19801f,
    39.894703f, 38.63181f,  37.40808f,   36.222313f, 35.073338f, 33.960014f,  32.88127f,  31.836023f, 0.0f,
    0.0f,       0.0f,       0.0f,        0.0f,       0.0f,       0.0f,        0.0f,       0.0f,       0.0f,
    0.0f,       0.0f,       0.0f,        0.0f,       0.0f,       0.0f,        0.0f,       0.0f,       0.0f,
    0.0f,       0.0f,       0.0f,        0.0f,       0.0f,       0.0f,        0.0f,       0.0f,       0.0f,
    0.0f,       0.0f,
};

// R630 azimuth table
constexpr std::array<float, 64> kR630Azimuth = {
    0.00273f, 0.00494f, 0.00775f, 0.01135f, 0.01587f, 0.02136f, 0.02704f, 0.03232f, 0.03765f, 0.04352f, 0.04995f,
    0.0574f,  0.06649f, 0.07386f, 0.07997f, 0.08624f, 0.10382f, 0.13624f, 0.18058f, 0.21655f, 0.24796f, 0.25642f,
    0.23608f, 0.21397f, 0.22942f, 0.27891f, 0.33088f, 0.37254f, 0.42231f, 0.54352f, 0.73204f, 0.92309f, 1.0f,
    0.93943f, 0.81695f, 0.66132f, 0.55669f, 0.50415f, 0.4866f,  0.47817f, 0.42489f, 0.33125f, 0.24824f, 0.2011f,
    0.18038f, 0.16353f, 0.14738f, 0.12893f, 0.10627f, 0.09783f, 0.08851f, 0.08086f, 0.07418f, 0.06889f, 0.06772f,
    0.06235f, 0.05429f, 0.04485f, 0.03163f, 0.02182f, 0.01571f, 0.01114f, 0.00701f, 0.0043f,
};

constexpr std::array<float, 128> scaled(const std::array<float, 128> &table, double factor)
{
    std::array<float, 128> out{};
    for (std::size_t i = 0; i < table.size(); ++i) {
        out[i] = static_cast<float>(table[i] * factor);
    }
    return out;
}

// The R610 world-wide table is the full-power table scaled by 0.9, entry by entry.
constexpr std::array<float, 128> kR610WorldWide = scaled(kR610Full, 0.9);

// Written by the parameter thread, read by the device thread.
std::atomic<C_RCSNormalization::Model> g_model{C_RCSNormalization::Model::R610};
// Separate from the model, so changing both takes two stores, and a value normalised in between
// uses the new one with the old other. Every combination has a table, so that value is still
// defined.
std::atomic<C_RCSNormalization::PowerMode> g_powerMode{C_RCSNormalization::PowerMode::Full};

// Returns a reference to a table that lives as long as the program, so nothing is copied per
// reading. Full power is the fallback of both branches, and the R610 tables serve any model other
// than R630.
const std::array<float, 128> &rangeTable(C_RCSNormalization::Model model, C_RCSNormalization::PowerMode mode)
{
    using PowerMode = C_RCSNormalization::PowerMode;
    if (model == C_RCSNormalization::Model::R630) {
        return mode == PowerMode::Reduced ? kR630Reduced : mode == PowerMode::WorldWide ? kR630WorldWide : kR630Full;
    }
    return mode == PowerMode::Reduced ? kR610Reduced : mode == PowerMode::WorldWide ? kR610WorldWide : kR610Full;
}

} // namespace

// Truncates the distance to a bin: 500 / 8.8 = 56.8 gives bin 56. The last distance inside the
// table is 1126 cm (127.95, bin 127); 1127 cm gives -1. Truncation goes toward zero, so -8 cm
// still falls into bin 0 and -9 cm is the first negative distance refused.
int C_RCSNormalization::rangeBin(std::int32_t distanceCm)
{
    const double bin = std::trunc(static_cast<double>(distanceCm) / 8.8);
    return bin >= 0 && bin < kRangeBins ? static_cast<int>(bin) : -1;
}

// Positive angles go to the bins above 32 and negative ones below: 10 / -1.875 truncates to -5 and
// gives bin 37, while -10 gives bin 27. Because of the truncation toward zero, bin 32 takes -1, 0
// and 1 degree. Whole degrees from -61 (bin 0) to 59 (bin 63) have a bin; -62 and 60 give -1.
int C_RCSNormalization::azimuthBin(std::int32_t azimuthDeg)
{
    const double bin = 32.0 - std::trunc(static_cast<double>(azimuthDeg) / -1.875);
    return bin >= 0 && bin < kAzimuthBins ? static_cast<int>(bin) : -1;
}

// Takes the -1 of rangeBin as it comes: the test keeps it from becoming a huge index, and the 0
// returned marks a missing factor for normalize.
float C_RCSNormalization::rangeFactor(Model model, PowerMode mode, int bin)
{
    return bin >= 0 && bin < kRangeBins ? rangeTable(model, mode)[static_cast<std::size_t>(bin)] : 0.0f;
}

// The power mode plays no part here; each model has one azimuth table for all modes.
float C_RCSNormalization::azimuthFactor(Model model, int bin)
{
    if (bin < 0 || bin >= kAzimuthBins) {
        return 0.0f;
    }
    return (model == Model::R630 ? kR630Azimuth : kR610Azimuth)[static_cast<std::size_t>(bin)];
}

// Example for R610 at full power, 500 cm and 0 degrees: range bin 56 holds 358.17 and azimuth bin
// 32 holds 1.0. A raw value of 36000 gives 36000 / 358.17 = 100.5, and 10 * log10(100.5) - 2 is
// about 18.02 dB.
float C_RCSNormalization::normalize(std::int32_t distanceCm, std::int32_t azimuthDeg, std::uint32_t rcsRaw)
{
    // A raw value with its top bit set is a negative reading, not a huge one.
    const auto raw = static_cast<std::int32_t>(rcsRaw);
    // Zero and negative readings have no finite logarithm, so they leave before any table is read
    // or line logged.
    if (raw <= 0) {
        return 0.0f;
    }
    const int rBin = rangeBin(distanceCm);
    const int aBin = azimuthBin(azimuthDeg);
    // Loaded once, so both factors come from the same model even if a setter runs meanwhile.
    // Relaxed order is enough because the tables are constant and no other data is published
    // through these atomics.
    const Model currentModel = g_model.load(std::memory_order_relaxed);
    const float rng = rangeFactor(currentModel, g_powerMode.load(std::memory_order_relaxed), rBin);
    const float azm = azimuthFactor(currentModel, aBin);
    // A factor of 0 from either table makes the product 0, so one test covers both. On R630 in
    // WorldWide mode 900 cm lies in bin 102, whose factor is 0, and the result is 0 dB.
    const float divisor = azm * rng;
    // Outside the tables, or where a table holds no factor, there is nothing to compensate with.
    if (!(divisor > 0.0f)) {
        return 0.0f;
    }
    const float q = static_cast<float>(raw) / divisor;
    // The text is put together only when the category is enabled. Both factors are printed cut to
    // whole numbers, so 0.54 appears as 0.
    qCDebug(lcNormalizationSamples).noquote().nospace()
        << QStringLiteral("C_RCSNormalization - RCS: %1     - Range: %2     - Azimuth: %3     - RngCmp (%4): %5     - "
                          "AzmCmp (%6): %7")
               .arg(raw)
               .arg(distanceCm)
               .arg(azimuthDeg)
               .arg(rBin)
               .arg(static_cast<int>(rng))
               .arg(aBin)
               .arg(static_cast<int>(azm));
    // The fixed 2 dB come off after the logarithm, so a quotient of 1 gives -2 dB: negative
    // results are normal, and 0 can also be a real reading.
    const float db = 10.0f * std::log10(q) - 2.0f;
    // The caller turns the result into an integer, which is undefined for an infinity or NaN, so
    // neither may leave here.
    return std::isfinite(db) ? db : 0.0f;
}

// Leaves the power mode as it is and acts from the next call of normalize that sees the new model;
// dB values already computed are not revisited.
void C_RCSNormalization::setDevice610()
{
    qCDebug(lcNormalization).noquote() << "C_RCSNormalization::setDevice610 ()";
    g_model.store(Model::R610);
}

void C_RCSNormalization::setDevice630()
{
    qCDebug(lcNormalization).noquote() << "C_RCSNormalization::setDevice630 ()";
    g_model.store(Model::R630);
}

void C_RCSNormalization::setPowerModeFull()
{
    qCDebug(lcNormalization).noquote() << "C_RCSNormalization::setPowerModeFull()";
    g_powerMode.store(PowerMode::Full);
}

void C_RCSNormalization::setPowerModeReduced()
{
    qCDebug(lcNormalization).noquote() << "C_RCSNormalization::setPowerModeReduced ()";
    g_powerMode.store(PowerMode::Reduced);
}

// On R630 this also shortens the usable range: from 863 cm (bin 98) the table holds 0 and
// normalize returns 0 dB. The R610 table has a factor in every bin.
void C_RCSNormalization::setPowerModeWorldWide()
{
    qCDebug(lcNormalization).noquote() << "C_RCSNormalization::setPowerModeWorldWide ()";
    g_powerMode.store(PowerMode::WorldWide);
}

// A momentary value: a setter may run between this call and powerMode(), so the two together need
// not be one consistent pair.
C_RCSNormalization::Model C_RCSNormalization::model()
{
    return g_model.load();
}

C_RCSNormalization::PowerMode C_RCSNormalization::powerMode()
{
    return g_powerMode.load();
}
