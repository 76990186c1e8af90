/*
 * Gives the charts their shared number conversions, settings, sample snapshot, colours, pens and
 * font. The readers fall back to usable values when there is no settings object, store or parent
 * widget, so a chart can paint without checking for them.
 */
#include "ChartPainting.h"

#include "C_SampleStore.h"
#include "C_Settings.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ns_Charts {

// Cuts toward zero, so 3.9 gives 3 and -3.9 gives -3, and limits the result to kPixelLimit either
// way. NaN needs its own test because clamp passes it through and converting it to int is
// undefined.
int toPixel(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    return static_cast<int>(std::trunc(std::clamp(value, -double{kPixelLimit}, double{kPixelLimit})));
}

std::int32_t saturatedInt(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    // A double holds both limits exactly, so the clamped value always fits: 3e9 becomes
    // 2147483647.
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::trunc(std::clamp(value, kMin, kMax)));
}

// Zero and negative values count neither in the sum nor in the number: 0, -5, 10 and 21 give 15.
// Without a positive value the result is 0.
std::int32_t positiveMean(std::span<const std::int32_t> values)
{
    float sum = 0;
    int count = 0;
    for (const std::int32_t value : values) {
        if (value > 0) {
            sum += static_cast<float>(value);
            ++count;
        }
    }
    return count > 0 ? saturatedInt(sum / static_cast<float>(count)) : 0;
}

ChartSettings chartSettings()
{
    ChartSettings values{C_Settings::kDefaultMaxDistanceDisplayed, C_Settings::kDefaultMaxDistanceAccepted, 0, 0};
    if (const C_Settings *settings = C_Settings::current()) {
        values.maxDistanceDisplayed = settings->maxDistanceDisplayed;
        values.maxDistanceAccepted = settings->maxDistanceAccepted;
        values.rcsThreshold = settings->rcsThreshold;
        values.samplesPersistence = settings->samplesPersistence;
    }
    // The charts divide by this distance, and the persistence is the first slot that the bubble
    // chart reads, so neither may be out of range whatever the settings hold.
    values.maxDistanceDisplayed = std::max(values.maxDistanceDisplayed, 1);
    values.samplesPersistence = std::clamp(values.samplesPersistence, 0, C_Settings::kMaxPersistence);
    return values;
}

C_SampleImage liveSnapshot()
{
    const C_SampleStore *store = C_SampleStore::current();
    return store != nullptr ? store->snapshot() : C_SampleImage{};
}

QSize fillSize(const QWidget &chart)
{
    const QWidget *parent = chart.parentWidget();
    return parent != nullptr ? parent->size() : chart.size();
}

QColor withAlpha(QRgb rgb, double alpha)
{
    // This constructor ignores any alpha bits in rgb, so only the alpha argument counts.
    QColor colour(rgb);
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

QPen gridPen()
{
    return QPen(QColor(kGridColour), 1, Qt::DotLine);
}

QPen axisPen()
{
    return QPen(QColor(kGridColour), 2, Qt::SolidLine);
}

QPen labelPen()
{
    return QPen(QColor(kLabelColour), 1, Qt::SolidLine);
}

QFont labelFont()
{
    QFont font;
    font.setPointSize(11);
    return font;
}

} // namespace ns_Charts
