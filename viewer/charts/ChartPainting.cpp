/*
 * Holds the helpers the charts share: conversions of computed values to pixels and integers that
 * cannot overflow, settings and samples with fallbacks where none exist, common pens and fonts,
 * and a cached layer. A chart asks stale first, redraws the whole layer image when the answer is
 * true, and then copies it to the widget whole or in bands.
 */
#include "ChartPainting.h"

#include "C_SampleStore.h"
#include "C_Settings.h"

#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ns_Charts {

int toPixel(double value)
{
    // A NaN passes through std::clamp, and casting it to int is undefined, so it needs its own
    // case; the clamp below guards the cast against values beyond the int range.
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
    constexpr double kMin = std::numeric_limits<std::int32_t>::min();
    constexpr double kMax = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::trunc(std::clamp(value, kMin, kMax)));
}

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
    // For -5, 0, 3 and 4 only the last two count: 3.5 is truncated to 3.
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
    values.maxDistanceDisplayed = std::max(values.maxDistanceDisplayed, 1);
    values.samplesPersistence = std::clamp(values.samplesPersistence, 0, C_Settings::kMaxPersistence);
    return values;
}

C_SampleImage liveSnapshot()
{
    const C_SampleStore *store = C_SampleStore::current();
    // Before a store exists the charts paint a default-constructed image.
    return store != nullptr ? store->snapshot() : C_SampleImage{};
}

QSize fillSize(const QWidget &chart)
{
    const QWidget *parent = chart.parentWidget();
    return parent != nullptr ? parent->size() : chart.size();
}

QColor withAlpha(QRgb rgb, double alpha)
{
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

void drawLevelGrid(QPainter &painter, int w, int h)
{
    painter.setPen(axisPen());
    painter.drawLine(2, 0, 2, h);
    for (const int level : {10, 20, 30}) {
        // The same scale as valueToY: at h = 400 the 10 dB line lies at 300.
        const int y = h - (h * level) / 40;
        painter.setPen(gridPen());
        painter.drawLine(0, y, w, y);
        painter.setPen(labelPen());
        painter.drawText(QPoint(2, y + 5), QString::number(level) + QStringLiteral("dB"));
    }
}

bool C_CachedLayer::stale(const QWidget &chart, int w, int h, const Key &key, bool opaque)
{
    const qreal ratio = chart.devicePixelRatioF();
    // The resolution sets the pixel size of the fonts, as on the chart itself.
    const int dotsPerMeterX = qRound(chart.logicalDpiX() / 0.0254);
    const int dotsPerMeterY = qRound(chart.logicalDpiY() / 0.0254);
    // opaque is part of the key because it sets the image format. The ratio is stored in
    // thousandths so that it compares as an integer.
    Key full{w, h, qRound64(ratio * 1000), dotsPerMeterX, dotsPerMeterY, opaque ? 1 : 0};
    full.insert(full.end(), key.begin(), key.end());
    if (full == _key && !_image.isNull()) {
        return false;
    }
    _key = std::move(full);
    _image = QImage(qMax(1, qRound(w * ratio)), qMax(1, qRound(h * ratio)),
                    opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    _image.setDevicePixelRatio(ratio);
    _image.setDotsPerMeterX(dotsPerMeterX);
    _image.setDotsPerMeterY(dotsPerMeterY);
    // The old content is gone from here on, which the result tells the caller. An opaque image
    // holds no alpha, so the caller has to paint every pixel of it, as beginPaint does with its
    // background rectangle.
    _image.fill(Qt::transparent);
    return true;
}

void C_CachedLayer::draw(QPainter &painter) const
{
    painter.drawImage(QPoint(0, 0), _image);
}

void C_CachedLayer::drawBand(QPainter &painter, const QRect &band) const
{
    const qreal ratio = _image.devicePixelRatio();
    if (ratio == 1.0) {
        painter.drawImage(band.topLeft(), _image, band);
        return;
    }
    // The source rectangle counts image pixels, the target logical ones: at a ratio of 2 a band 20
    // high at y 10 is read from 20 on, 40 high.
    painter.drawImage(QRectF(band), _image,
                      QRectF(band.x() * ratio, band.y() * ratio, band.width() * ratio, band.height() * ratio));
}

} // namespace ns_Charts
