/*
 * Paints distance and azimuth samples as translucent bubbles over detection fields and a grid.
 * Each paint first copies the samples and reads the settings and fields once, then redraws the
 * cached layer under the bubbles if it is stale. The bubbles, crosses and guide lines are
 * collected as marks in an overlay, which draws them together with that layer, and the frame goes
 * on last. The overlay keeps pointers to the stamps until its draw, so the stamp cache may be
 * cleared only before a paint adds its first mark. Legend and label positions are computed apart
 * from the drawing, so that labels can be tested against the legend.
 */
#include "C_DataRendererBubbles.h"

#include "C_BrandTheme.h"
#include "C_RangesStatistics.h"

#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace ns_Charts;

namespace {

// Pi rounded to single precision and held in a double: about 9e-8 too large, far below a pixel at
// chart sizes.
constexpr double kPi = 3.1415927410125732;

// Bubbles up to this radius are stamped from a copy kept for their radius; larger ones, which only values far
// beyond a sensor's give, are drawn on their own.
constexpr int kLargestStampRadius = 256;
// Checked once per paint, so one paint may go past it, up to 257 stamps for the radii 0 to 256.
// The largest holds 512 x 512 depths of 16 bits, 512 KiB.
constexpr std::size_t kMostStamps = 128;
// The cross reaches 5 pixels from the centre, and its square caps half a pixel further.
constexpr int kCrossStampHalf = 7;

double radians(double degrees)
{
    return degrees * kPi / 180.0;
}

// Six significant digits without trailing zeros: 30 gives "30cm" and 37.5 gives "37.5cm".
QString distanceLabel(float cm)
{
    return QString::number(cm, 'g', 6) + QStringLiteral("cm");
}

} // namespace

C_DataRendererBubbles::C_DataRendererBubbles(QWidget *parent, bool comparisonMode)
    : QWidget(parent), _comparisonMode(comparisonMode),
      _backgroundBrush(withAlpha(kShadeColour, 0.2), Qt::SolidPattern),
      _acceptedAreaBrush(C_BrandTheme::current().backgroundColor(), Qt::SolidPattern),
      _fieldPen(C_BrandTheme::current().accentColor(), 1), _fieldBrush(Qt::SolidPattern),
      _guide(C_ChartOverlay::lineAcross(1.0, 0.1))
{
    // A picture only: a screen reader has nothing else to say what it shows.
    setAccessibleName(tr("Bubble chart"));
    setAccessibleDescription(tr("Samples by distance and angle, over the detection fields"));
    // Follow the parent between paints too, so that the first paint already covers it.
    if (parent != nullptr) {
        parent->installEventFilter(this);
        setGeometry(0, 0, parent->width(), parent->height());
    }
}

// Only comparison mode reads this copy; the live chart takes a new snapshot at each paint. No
// repaint is requested here.
void C_DataRendererBubbles::setSamples(const C_SampleImage &image)
{
    _samples = image;
}

void C_DataRendererBubbles::setFieldSource(FieldSource source)
{
    _fieldSource = std::move(source);
}

// The parent already has its new size when the resize event arrives. The base class returns false,
// so the parent still handles its own event; returning true would swallow it.
bool C_DataRendererBubbles::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(0, 0, parentWidget()->width(), parentWidget()->height());
    }
    return QWidget::eventFilter(watched, event);
}

void C_DataRendererBubbles::paintEvent(QPaintEvent *)
{
    const QSize size = fillSize(*this);
    const int w = size.width();
    const int h = size.height();
    const ChartSettings settings = chartSettings();
    // Held for the whole paint, so that all its bubbles come from one state of the samples.
    _paintImage = _comparisonMode ? _samples : liveSnapshot();
    // For example, a chart 600 pixels high that shows 300 cm has a scale of 2 pixels per cm, used
    // for both directions.
    const Geometry g{w, h, static_cast<float>(h) / static_cast<float>(settings.maxDistanceDisplayed)};
    const C_FieldSet fieldSet = _fieldSource ? _fieldSource() : C_FieldSet{};

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    setGeometry(0, 0, w, h);

    // Settings and field values that drawUnderBubbles uses must be in this key, or a change to
    // them would leave the old picture in the cache.
    C_CachedLayer::Key key{settings.maxDistanceDisplayed, settings.maxDistanceAccepted,
                           C_BrandTheme::current().brandId(), fieldSet.received ? 1 : 0};
    if (fieldSet.received) {
        for (const C_FieldGeometry &field : fieldSet.fields) {
            key.insert(key.end(),
                       {field.cumulativeEnd, field.fovLeft, field.fovRight, field.corridorLeft, field.corridorRight});
        }
    }
    if (_underBubbles.stale(*this, w, h, key, false)) {
        // This painter ends with the block, before the bands below are drawn from the image.
        QPainter layer(&_underBubbles.image());
        layer.setRenderHint(QPainter::Antialiasing);
        drawUnderBubbles(layer, g, settings, fieldSet);
    }
    // The cached layer is passed in rather than drawn first, so that the overlay can lay each band
    // of it just before that band's marks.
    drawBubbles(painter, g, settings, [this, &painter](const QRect &band) { _underBubbles.drawBand(painter, band); });

    // Frame: the axis pen, 2 pixels wide on the edge, covers the outermost pixels whole.
    const QColor frame = axisPen().color();
    // Filled after the overlay, so that bubbles and guide lines running to the edge do not cover
    // the frame.
    painter.fillRect(QRect(0, 0, w, 1), frame);
    painter.fillRect(QRect(0, h - 1, w, 1), frame);
    painter.fillRect(QRect(0, 0, 1, h), frame);
    painter.fillRect(QRect(w - 1, 0, 1, h), frame);
}

// The order of the calls is the stacking order: the fields lie over the accepted area and the
// legend, and the grid with its labels comes last to stay readable over the fields.
void C_DataRendererBubbles::drawUnderBubbles(QPainter &painter, const Geometry &g, const ChartSettings &settings,
                                             const C_FieldSet &fieldSet)
{
    const int w = g.w;
    const int h = g.h;
    // Background, outlined with the painter's default pen.
    painter.setBrush(_backgroundBrush);
    painter.drawRect(0, 0, w, h);

    // The accepted area: a circle around the sensor.
    const float r = static_cast<float>(settings.maxDistanceAccepted) * g.scale;
    painter.setBrush(_acceptedAreaBrush);
    painter.setPen(Qt::NoPen);
    // Centred on (w / 2, h), so the lower half falls below the chart. At 2 pixels per cm, an
    // accepted distance of 200 cm gives a radius of 400 pixels.
    painter.drawEllipse(toPixel(static_cast<float>(w / 2) - r), toPixel(static_cast<float>(h) - r), toPixel(2 * r),
                        toPixel(2 * r));

    // Legend: a bar as long as the diameter of a 20 dB bubble.
    painter.setPen(axisPen());
    painter.setFont(labelFont());
    const Legend key = legend(w, h);
    painter.drawText(key.baseline, key.text);
    painter.drawLine(key.barLeft, key.barY, key.barRight, key.barY);
    painter.drawLine(key.barLeft, key.barY - 2, key.barLeft, key.barY + 2);
    painter.drawLine(key.barRight, key.barY - 2, key.barRight, key.barY + 2);

    drawFields(painter, g, fieldSet);
    drawGrid(painter, g, settings.maxDistanceDisplayed);
}

void C_DataRendererBubbles::drawFields(QPainter &painter, const Geometry &g, const C_FieldSet &fieldSet)
{
    if (!fieldSet.received) {
        return;
    }
    const C_BrandTheme theme = C_BrandTheme::current();
    painter.setPen(_fieldPen);
    // Each field is a ring that starts where the one before it ends: with ends at 100 and 250 cm
    // and 2 pixels per cm, field 1 spans 200 to 500 pixels. A field with end 0 is left out.
    for (int k = 3; k >= 0; --k) {
        _fieldBrush.setColor(theme.chartColor(k));
        painter.setBrush(_fieldBrush);
        const C_FieldGeometry &field = fieldSet.fields[static_cast<std::size_t>(k)];
        if (field.cumulativeEnd == 0) {
            continue;
        }
        const int inner =
            k == 0
                ? 0
                : toPixel(static_cast<float>(fieldSet.fields[static_cast<std::size_t>(k - 1)].cumulativeEnd) * g.scale);
        const int outer = toPixel(static_cast<float>(field.cumulativeEnd) * g.scale);
        // Left values are stored as positive amounts and negated here, since x and the angles grow
        // to the right of the sensor.
        const int cl = toPixel(static_cast<float>(field.corridorLeft) * -g.scale);
        const int cr = toPixel(static_cast<float>(field.corridorRight) * g.scale);
        painter.save();
        painter.translate(g.w / 2, g.h);
        drawSectors(painter, inner, outer, toPixel(-static_cast<double>(field.fovLeft)), field.fovRight, cl, cr);
        painter.restore();
    }
}

void C_DataRendererBubbles::drawSectors(QPainter &painter, int inner, int outer, int a, int b, int cl, int cr)
{
    // Angles count from straight ahead (up), clockwise; the toolkit's arcs count from 3 o'clock, counter-clockwise.
    const double ra = radians(a);
    const double rb = radians(b);
    QPainterPath sector;
    sector.moveTo(inner * std::sin(rb), -inner * std::cos(rb));
    // Runs back along the inner arc from b to a, then out and along the outer arc from a to b.
    // With a = -30 and b = 40, the inner arc starts at 50 degrees and sweeps +70 to 120; the outer
    // one returns by -70. With inner 0 the ring becomes a wedge.
    sector.arcTo(QRectF(-inner, -inner, 2.0 * inner, 2.0 * inner), 90.0 - b, static_cast<double>(b) - a);
    sector.lineTo(outer * std::sin(ra), -outer * std::cos(ra));
    sector.arcTo(QRectF(-outer, -outer, 2.0 * outer, 2.0 * outer), 90.0 - a, static_cast<double>(a) - b);
    sector.closeSubpath();

    QPainterPath corridor;
    corridor.addRect(QRectF(QPointF(cl, 0), QPointF(cr, -outer)));

    const qreal opacity = painter.opacity();
    painter.setOpacity(0.2);
    painter.drawPath(sector);
    painter.setOpacity(0.9);
    // The corridor is a plain rectangle up to the outer radius; the intersection cuts it to the
    // ring, so the stronger tint never leaves the field.
    painter.drawPath(corridor.intersected(sector));
    painter.setOpacity(opacity);
}

C_DataRendererBubbles::Legend C_DataRendererBubbles::legend(int w, int h)
{
    const QFontMetrics metrics(labelFont());
    const QString text = QStringLiteral("RCS 20 dB");
    const int x1 = (9 * w) / 10;
    // Must agree with the radius in drawBubble at 20 dB: 20 * 180 / 40 = 90 pixels on a chart 2000
    // high. At h = 1000 half is 45 and the bar 90 pixels long.
    const int half = toPixel(static_cast<double>(h) / 2000.0 * 90.0);
    const int x0 = x1 - 2 * half;
    // One pixel inside the frame and a pixel of air.
    const int y = std::max((5 * h) / 100, metrics.ascent() + 2);
    const int width = metrics.horizontalAdvance(text);
    // The left limit is applied last, so on a chart narrower than the text its start stays visible
    // and its end is cut.
    const int textX = std::max(std::min(x0, w - 3 - width), 2);
    return Legend{text,
                  QPoint(textX, y),
                  QRect(textX, y - metrics.ascent(), width, metrics.ascent() + metrics.descent()),
                  x0,
                  x1,
                  y + 10};
}

std::vector<C_DataRendererBubbles::GridLabel> C_DataRendererBubbles::gridLabels(int w, int h, int maxDistanceDisplayed)
{
    const QFontMetrics metrics(labelFont());
    const float step = static_cast<float>(h) / 10.0f;
    const float stepCm = static_cast<float>(maxDistanceDisplayed) / 10.0f;
    // One pixel inside the frame.
    const QRect inside(1, 1, std::max(w - 2, 0), std::max(h - 2, 0));
    std::vector<GridLabel> labels;
    const Legend key = legend(w, h);
    // The box takes in the end ticks, 2 pixels above and below the bar, hence the height of 5.
    const QRect legendBar(key.barLeft, key.barY - 2, key.barRight - key.barLeft + 1, 5);
    // The first label placed wins: a later one that touches it is dropped, so the order of the two
    // loops below decides which labels survive a crowded chart.
    const auto place = [&](GridLabel label) {
        if (!inside.contains(label.letters) || label.letters.intersects(key.letters) ||
            label.letters.intersects(legendBar)) {
            return;
        }
        for (const GridLabel &placed : labels) {
            if (placed.letters.intersects(label.letters)) {
                return;
            }
        }
        labels.push_back(std::move(label));
    };
    // Across the chart, at its middle.
    for (int i = 1; i <= 9; ++i) {
        // Same formula as the lines in drawGrid; change both together. With h = 600 and 300 cm
        // displayed, i = 3 gives y = 420 and "90cm".
        const int y = toPixel(static_cast<float>(h) - static_cast<float>(i) * step);
        QString text = distanceLabel(static_cast<float>(i) * stepCm);
        const QPoint baseline(w / 2, y - 2);
        const QRect letters(baseline.x(), baseline.y() - metrics.ascent(), metrics.horizontalAdvance(text),
                            metrics.ascent() + metrics.descent());
        place(GridLabel{std::move(text), baseline, false, letters});
    }
    // Upwards along the bottom edge, for the lines inside the chart; the letters lie left of the baseline.
    for (int i = -10; i <= 9; ++i) {
        const int line = toPixel(static_cast<float>(i) * step + static_cast<float>(w / 2));
        if (line < 0 || line >= w) {
            continue;
        }
        // The letters reach from x - ascent to x + descent, so these limits keep them inside. The
        // upper limit is raised to the lower one on a narrow chart, because std::clamp is
        // undefined when they are reversed.
        const int x = std::clamp(line, inside.left() + metrics.ascent(),
                                 std::max(inside.right() - metrics.descent(), inside.left() + metrics.ascent()));
        QString text = distanceLabel(static_cast<float>(i) * stepCm);
        const int length = metrics.horizontalAdvance(text);
        const QPoint baseline(x, h - 4);
        const QRect letters(x - metrics.ascent(), baseline.y() - length, metrics.ascent() + metrics.descent(), length);
        place(GridLabel{std::move(text), baseline, true, letters});
    }
    return labels;
}

void C_DataRendererBubbles::drawGrid(QPainter &painter, const Geometry &g, int maxDistanceDisplayed)
{
    painter.setPen(axisPen());
    painter.drawLine(0, g.h - 2, g.w, g.h - 2);
    painter.setFont(labelFont());
    const float step = static_cast<float>(g.h) / 10.0f;
    for (int i = 1; i <= 9; ++i) {
        const int y = toPixel(static_cast<float>(g.h) - static_cast<float>(i) * step);
        painter.setPen(gridPen());
        painter.drawLine(0, y, g.w, y);
    }
    for (int i = -10; i <= 9; ++i) {
        const int x = toPixel(static_cast<float>(i) * step + static_cast<float>(g.w / 2));
        painter.setPen(gridPen());
        painter.drawLine(x, 0, x, g.h);
    }
    // All lines are drawn before any label, so that no grid line crosses the letters.
    painter.setPen(labelPen());
    for (const GridLabel &label : gridLabels(g.w, g.h, maxDistanceDisplayed)) {
        if (label.upwards) {
            painter.save();
            // Moving the origin to the baseline's start before turning makes the text pivot there
            // and run upwards.
            painter.translate(label.baseline);
            painter.rotate(-90);
            painter.drawText(QPoint(0, 0), label.text);
            painter.restore();
        } else {
            painter.drawText(label.baseline, label.text);
        }
    }
}

void C_DataRendererBubbles::drawBubbles(QPainter &painter, const Geometry &g, const ChartSettings &settings,
                                        const C_ChartOverlay::Band &under)
{
    // The overlay holds on to the stamps it is given: the cache is trimmed only before any is.
    if (_stamps.size() >= kMostStamps) {
        _stamps.clear();
    }
    _largeBubbles.clear();
    // Only target 0 is drawn: the marks of all its bubbles share one overlay in its colour.
    _overlay.begin(g.w, g.h, kTargetColours[0]);
    if (_comparisonMode) {
        // The persistence setting does not apply here: every record of the copy is considered.
        for (const C_SampleRecord &record : _paintImage.records[0]) {
            drawBubble(g, settings, record);
        }
    } else {
        // The oldest positions are hidden by the persistence setting.
        for (int n = settings.samplesPersistence; n < C_SampleImage::kSlots; ++n) {
            drawBubble(g, settings, _paintImage.atRing(0, n));
        }
    }
    // Needed even without a single bubble, because this call also draws the layer under them.
    _overlay.draw(painter, under);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(kTargetColours[0], 0.3));
    // Drawn over the finished overlay, with the same opacity as the stamped bubbles; their crosses
    // and guide lines are already in it.
    for (const QRect &box : _largeBubbles) {
        painter.drawEllipse(box);
    }
}

void C_DataRendererBubbles::drawBubble(const Geometry &g, const ChartSettings &settings, const C_SampleRecord &record)
{
    if (record.distanceCm == 0 || record.rcsDb <= 0) {
        return;
    }
    const bool showAbove = C_RangesStatistics::instance().showSamplesAbove;
    // A sample exactly at the threshold counts as below it: with a threshold of 10, a value of 10
    // shows only when showSamplesAbove is off.
    if (showAbove ? record.rcsDb <= settings.rcsThreshold : record.rcsDb > settings.rcsThreshold) {
        return;
    }
    // A positive azimuth lies left of the centre line.
    const double theta = static_cast<double>(record.azimuthDeg) / 180.0 * kPi;
    // For example, 200 cm at an azimuth of 30 degrees is 100 cm to the left; at 2 pixels per cm on
    // a chart 800 wide, x is 400 - 200 = 200.
    const float across = static_cast<float>(std::sin(theta) * -static_cast<double>(record.distanceCm));
    const float ahead = static_cast<float>(std::cos(theta) * static_cast<double>(record.distanceCm));
    const int x = toPixel(static_cast<float>(toPixel(across)) * g.scale + static_cast<float>(g.w / 2));
    const int y = toPixel(static_cast<float>(g.h) - static_cast<float>(toPixel(ahead)) * g.scale);
    // Depends on the height alone. At h = 1000 it is 2.25 pixels per dB, so radii pass
    // kLargestStampRadius from about 114 dB.
    const int r = toPixel(static_cast<double>(record.rcsDb) * 180.0 / 40.0 * (static_cast<double>(g.h) / 2000.0));

    // The bubble and its cross, then guide lines to the centre line and to the bottom edge.
    if (const C_ChartOverlay::Stamp *stamp = bubbleStamp(r)) {
        _overlay.addStamp(x - stamp->width / 2, y - stamp->height / 2, *stamp);
    } else {
        _largeBubbles.push_back(QRect(x - r, y - r, 2 * r, 2 * r));
        // Radius 0 is always within the stamp limit, so this pointer is never null.
        const C_ChartOverlay::Stamp &cross = *bubbleStamp(0);
        _overlay.addStamp(x - cross.width / 2, y - cross.height / 2, cross);
    }
    for (std::size_t k = 0; k < _guide.depths.size(); ++k) {
        const int offset = _guide.offset + static_cast<int>(k);
        // The sample may lie on either side of the centre line, so the ends are put in order; on
        // the line itself the row is empty.
        _overlay.addRow(y + offset, std::min(x, g.w / 2), std::max(x, g.w / 2), _guide.depths[k]);
        _overlay.addColumnToBottom(x + offset, y, _guide.depths[k]);
    }
}

const C_ChartOverlay::Stamp *C_DataRendererBubbles::bubbleStamp(int r)
{
    if (r > kLargestStampRadius) {
        return nullptr;
    }
    // Done before the lookup, so that every radius of 0 or less shares the stamp that holds only
    // the cross.
    r = std::max(r, 0);
    auto found = _stamps.find(r);
    if (found == _stamps.end()) {
        // Drawn as on the chart, the box of the bubble and the ends of the cross on whole pixels.
        const int half = std::max(r, kCrossStampHalf);
        QImage image(2 * half, 2 * half, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter stamp(&image);
        stamp.setRenderHint(QPainter::Antialiasing);
        // Any opaque colour would do: stampOf keeps only the opacity, and the overlay supplies the
        // colour.
        const QColor colour(Qt::black);
        if (r > 0) {
            stamp.setPen(Qt::NoPen);
            stamp.setBrush(withAlpha(colour.rgb(), 0.3));
            stamp.drawEllipse(half - r, half - r, 2 * r, 2 * r);
        }
        stamp.setPen(QPen(colour, 1));
        stamp.drawLine(half - 5, half, half + 5, half);
        stamp.drawLine(half, half - 5, half, half + 5);
        // The painter must be finished with the image before its pixels are read.
        stamp.end();
        found = _stamps.emplace(r, C_ChartOverlay::stampOf(image)).first;
    }
    // std::unordered_map does not move its elements when it grows, so pointers given to the
    // overlay earlier in the paint survive later insertions.
    return &found->second;
}
