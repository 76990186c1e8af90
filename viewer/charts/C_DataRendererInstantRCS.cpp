/*
 * Paints the samples of target 0 as bars between two cached layers: background below, thresholds
 * and axes above. beginPaint must run first, as it takes the snapshot that the time axis and the
 * bars read; drawData only collects marks in _overlay, and drawLayers finally puts background,
 * marks and upper layer on the widget. The virtual methods let derived charts replace the samples,
 * the bars, the axes or the title's start while keeping this sequence. The chart covers its parent
 * and follows its size through an event filter and again at each paint.
 */
#include "C_DataRendererInstantRCS.h"

#include "C_BrandTheme.h"
#include "C_RangesStatistics.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

using namespace ns_Charts;

C_DataRendererInstantRCS::C_DataRendererInstantRCS(QWidget *parent, const QString &title)
    : QWidget(parent), _title(title), _backgroundBrush(C_BrandTheme::current().backgroundColor(), Qt::SolidPattern),
      _thresholdBrush(withAlpha(kShadeColour, 0.2), Qt::SolidPattern), _targetPens{QPen(QColor(kTargetColours[0]), 1),
                                                                                   QPen(QColor(kTargetColours[1]), 3),
                                                                                   QPen(QColor(kTargetColours[2]), 3)}
{
    // A screen reader names the chart as its title does.
    setAccessibleName(title);
    // Follow the parent between paints too, so that the first paint already covers it.
    if (parent != nullptr) {
        parent->installEventFilter(this);
        setGeometry(0, 0, parent->width(), parent->height());
    }
}

bool C_DataRendererInstantRCS::eventFilter(QObject *watched, QEvent *event)
{
    // The parent already has its new size when its resize event arrives. The event is only
    // watched, so the parent still handles it itself.
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(0, 0, parentWidget()->width(), parentWidget()->height());
    }
    return QWidget::eventFilter(watched, event);
}

void C_DataRendererInstantRCS::computeAverage()
{
    const C_SampleImage image = liveSnapshot();
    std::array<std::int32_t, C_SampleImage::kSlots> values{};
    for (std::size_t s = 0; s < values.size(); ++s) {
        values[s] = image.records[0][s].rcsDb;
    }
    _averageDb = positiveMean(values);
}

// Linear and unclamped: at h = 400 a decibel takes 10 pixels, so 25 dB lands on 150, 45 dB on -50
// and -5 dB on 450. Callers clip the result themselves.
int C_DataRendererInstantRCS::valueToY(int h, std::int32_t value) const
{
    const auto height = static_cast<float>(h);
    return toPixel(height - static_cast<float>(value) * height / 40.0f);
}

C_SampleImage C_DataRendererInstantRCS::samplesToPaint() const
{
    return liveSnapshot();
}

C_DataRendererInstantRCS::TimeAxis C_DataRendererInstantRCS::timeAxis() const
{
    const auto t0 = static_cast<std::uint32_t>(_paintImage.atRing(0, 0).timestamp);
    const auto last = static_cast<std::uint32_t>(_paintImage.atRing(0, C_SampleImage::kSlots - 1).timestamp);
    // Unsigned subtraction survives a wrap of the 32-bit counter: from 0xFFFFFF00 to 0x00000100
    // the span is 512. A span of 0 is replaced because drawData and drawAxes divide by it.
    const auto span = static_cast<std::int32_t>(last - t0);
    return TimeAxis{t0, span != 0 ? span : 10000};
}

void C_DataRendererInstantRCS::beginPaint(QPainter &painter, int &w, int &h, bool titleUnderData)
{
    const QSize size = fillSize(*this);
    w = size.width();
    h = size.height();
    // One snapshot serves the whole paint, so axis and bars agree even if the live store changes
    // meanwhile.
    _paintImage = samplesToPaint();
    painter.setRenderHint(QPainter::Antialiasing);
    setGeometry(0, 0, w, h);
    const bool opaque = _backgroundBrush.color().alpha() == 255;
    if (_underData.stale(*this, w, h, {_backgroundBrush.color().rgba(), titleUnderData ? 1 : 0}, opaque)) {
        QPainter layer(&_underData.image());
        layer.setRenderHint(QPainter::Antialiasing);
        layer.setBrush(_backgroundBrush);
        // No pen is set, so the painter's default pen also draws a thin frame around the
        // background.
        layer.drawRect(0, 0, w, h);
        if (titleUnderData) {
            drawTitle(layer, w, h);
        }
    }
    _overlay.begin(w, h, kTargetColours[0]);
}

void C_DataRendererInstantRCS::prepareOverData(int w, int h, std::int32_t timeSpan, bool titleOverData)
{
    const ChartSettings settings = chartSettings();
    const bool bySample = C_RangesStatistics::instance().xAxisBySample;
    // By sample the axes do not use the time span, so it enters the key as 0 and new samples do
    // not force the layer to be redrawn.
    const C_CachedLayer::Key key{settings.rcsThreshold, settings.samplesPersistence, bySample ? 1 : 0,
                                 bySample ? 0 : timeSpan, titleOverData ? 1 : 0};
    if (_overData.stale(*this, w, h, key, false)) {
        QPainter layer(&_overData.image());
        layer.setRenderHint(QPainter::Antialiasing);
        if (titleOverData) {
            drawTitle(layer, w, h);
        }
        drawThresholds(layer, w, h);
        drawAxes(layer, w, h, timeSpan);
    }
}

void C_DataRendererInstantRCS::drawLayers(QPainter &painter, bool withOverData)
{
    const auto under = [this, &painter](const QRect &band) { _underData.drawBand(painter, band); };
    const auto over = [this, &painter](const QRect &band) { _overData.drawBand(painter, band); };
    // An empty Band means that nothing is laid over the marks.
    _overlay.draw(painter, under, withOverData ? C_ChartOverlay::Band(over) : C_ChartOverlay::Band());
}

void C_DataRendererInstantRCS::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    int w = 0;
    int h = 0;
    beginPaint(painter, w, h, true);
    const TimeAxis axis = timeAxis();
    drawData(painter, w, h, axis.span, axis.t0);
    prepareOverData(w, h, axis.span, false);
    drawLayers(painter, true);
}

void C_DataRendererInstantRCS::drawTitle(QPainter &painter, int w, int h)
{
    // The title runs downwards along the right edge, its letters to the right of its baseline: on a narrow chart
    // the baseline moves in so that they stay inside, and on a low one the title gets smaller before it is elided.
    const TitlePlace place = titlePlace(w, h, _title, titleTop(w, h));
    painter.save();
    painter.setPen(labelPen());
    painter.setFont(place.font);
    painter.translate(place.baseline);
    painter.rotate(90);
    painter.drawText(QPoint(0, 0), place.text);
    painter.restore();
}

C_DataRendererInstantRCS::TitlePlace C_DataRendererInstantRCS::currentTitlePlace() const
{
    const QSize size = fillSize(*this);
    return titlePlace(size.width(), size.height(), _title, titleTop(size.width(), size.height()));
}

int C_DataRendererInstantRCS::usableHeight(int w) const
{
    // The title's start may move with the height (the filtered chart's goes below its marks): each height is tried.
    constexpr int kHighest = 4000;
    // The first height whose title is neither shortened nor closer than a pixel to the edge wins;
    // where none is found, as on a chart too narrow for the letters, the result is kHighest.
    for (int h = kTitleTop; h < kHighest; ++h) {
        const TitlePlace place = titlePlace(w, h, _title, titleTop(w, h));
        if (place.text == _title && QRect(0, 0, w, h).adjusted(1, 1, -1, -1).contains(place.letters)) {
            return h;
        }
    }
    return kHighest;
}

int C_DataRendererInstantRCS::titleTop(int, int) const
{
    return kTitleTop;
}

C_DataRendererInstantRCS::TitlePlace C_DataRendererInstantRCS::titlePlace(int w, int h, const QString &title, int top)
{
    const int room = std::max(h - top - 2, 0);
    QFont font = labelFont();
    // The label font is tested first and kept if the title fits; otherwise it shrinks pixel by
    // pixel down to kSmallestTitlePixels. Its size is set in points, so QFontInfo supplies the
    // pixels to start from.
    for (int pixels = QFontInfo(font).pixelSize() - 1;
         QFontMetrics(font).horizontalAdvance(title) > room && pixels >= kSmallestTitlePixels; --pixels) {
        font.setPixelSize(pixels);
    }
    // Turned by 90 degrees, the ascent lies right of the baseline and the descent left. With w =
    // 500 and an ascent of 14, 98 % would be 490, but the baseline moves to 484; on a very narrow
    // chart the left limit wins.
    const QFontMetrics metrics(font);
    // One pixel inside the frame on either side.
    const int x = std::max(std::min((98 * w) / 100, w - 2 - metrics.ascent()), metrics.descent() + 1);
    const QString text = metrics.elidedText(title, Qt::ElideRight, room);
    const QRect letters(x - metrics.descent(), top, metrics.ascent() + metrics.descent(),
                        metrics.horizontalAdvance(text));
    return TitlePlace{QPoint(x, top), text, letters, font};
}

void C_DataRendererInstantRCS::drawData(QPainter &painter, int w, int h, std::int32_t timeSpan, std::uint32_t t0)
{
    // The call is virtual, so a derived chart's own drawData with a target is reached from here.
    drawData(painter, w, h, timeSpan, t0, 0);
}

void C_DataRendererInstantRCS::drawData(QPainter &, int w, int h, std::int32_t timeSpan, std::uint32_t t0, int target)
{
    const QPen &pen = _targetPens[target];
    const C_ChartOverlay::Line line = C_ChartOverlay::lineAcross(pen.color().alphaF(), pen.widthF());
    _overlay.begin(w, h, pen.color().rgb());
    const bool bySample = C_RangesStatistics::instance().xAxisBySample;
    for (int i = 0; i < C_SampleImage::kSlots; ++i) {
        const C_SampleRecord &record = _paintImage.atRing(target, i);
        int x = 0;
        if (bySample) {
            x = (i * w) / C_SampleImage::kSlots;
        } else {
            // 64 bits: a span of more than 25 minutes times the width does not fit 32.
            const auto offset = static_cast<std::int32_t>(static_cast<std::uint32_t>(record.timestamp) - t0);
            // With w = 800, a span of 10000 and an offset of 2500, x is 200. The offset is signed,
            // so with such a span a sample stamped before t0 lands left of the chart.
            x = toPixel(static_cast<double>(static_cast<std::int64_t>(offset) * w / timeSpan));
        }
        // A line from the value down to the bottom edge.
        const int top = record.rcsDb == 0 ? h : std::min(valueToY(h, record.rcsDb), h);
        // A bar is as many neighbouring columns as lineAcross has depths, all starting at the same
        // height. A value of 0 or below has its top at h.
        for (std::size_t k = 0; k < line.depths.size(); ++k) {
            _overlay.addColumnToBottom(x + line.offset + static_cast<int>(k), top, line.depths[k]);
        }
    }
}

void C_DataRendererInstantRCS::drawThresholds(QPainter &painter, int w, int h)
{
    const ChartSettings settings = chartSettings();
    const int yT = valueToY(h, settings.rcsThreshold);
    const int xP = (w * settings.samplesPersistence) / C_SampleImage::kSlots;
    const QRect bounds(0, 0, w, h);
    // The two areas meet at xP without overlapping, so the translucent shade is not laid on twice.
    // A threshold above 40 dB puts yT above the chart, one below 0 dB gives a negative height;
    // normalizing and clipping keep the fill inside the chart for both.
    painter.fillRect(QRect(0, 0, xP, h).normalized().intersected(bounds), _thresholdBrush.color());
    painter.fillRect(QRect(xP, yT, w - xP, h - yT).normalized().intersected(bounds), _thresholdBrush.color());
}

void C_DataRendererInstantRCS::drawAxes(QPainter &painter, int w, int h, std::int32_t timeSpan)
{
    painter.setPen(axisPen());
    painter.drawLine(0, h - 2, w, h - 2);
    painter.setFont(labelFont());
    if (C_RangesStatistics::instance().xAxisBySample) {
        for (int k = 0; k <= 4; ++k) {
            const int x = k * (w / 5);
            painter.setPen(gridPen());
            painter.drawLine(x, 0, x, h);
            painter.setPen(labelPen());
            painter.drawText(QPoint(x + 3, h - 5), QString::number(120 * k));
        }
    } else {
        // One line per second.
        const std::int64_t step = static_cast<std::int64_t>(w) * 1000 / timeSpan;
        for (int k = 0; k <= 49; ++k) {
            const int x = toPixel(static_cast<double>(k * step));
            painter.setPen(gridPen());
            painter.drawLine(x, 0, x, h);
            painter.setPen(labelPen());
            painter.drawText(QPoint(x + 3, h - 5), QString::number(k) + QStringLiteral("s"));
        }
    }
    drawLevelGrid(painter, w, h);
}
