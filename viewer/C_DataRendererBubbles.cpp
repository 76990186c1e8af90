/*
 * Paints the whole chart in paintEvent, from back to front: background, accepted area, legend,
 * fields, grid, bubbles and frame. Settings and samples are read once at the start, so all layers
 * of one paint show the same state, and the Geometry built from them gives each layer the same
 * scale. Fields come from the callback during the paint. Neither setter asks for a repaint, so new
 * data shows only when the widget is next painted.
 */
#include "C_DataRendererBubbles.h"

#include "C_BrandTheme.h"
#include "C_RangesStatistics.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

using namespace ns_Charts;

namespace {

// Pi rounded to single precision, held in a double.
constexpr double kPi = 3.1415927410125732;

double radians(double degrees)
{
    return degrees * kPi / 180.0;
}

QString distanceLabel(float cm)
{
    // Six significant digits without trailing zeros: 40 gives "40cm" and 12.5 gives "12.5cm".
    return QString::number(cm, 'g', 6) + QStringLiteral("cm");
}

} // namespace

// The accepted area's brush and the field pen take the theme's colours once, here, while the fill
// colours of the fields are read again at each paint.
C_DataRendererBubbles::C_DataRendererBubbles(QWidget *parent, bool comparisonMode)
    : QWidget(parent),
      _comparisonMode(comparisonMode),
      _backgroundBrush(withAlpha(kShadeColour, 0.2), Qt::SolidPattern),
      _acceptedAreaBrush(C_BrandTheme::current().backgroundColor(), Qt::SolidPattern),
      _fieldPen(C_BrandTheme::current().accentColor(), 1),
      _fieldBrush(Qt::SolidPattern)
{
    // Follow the parent between paints too, so that the first paint already covers it.
    if (parent != nullptr) {
        parent->installEventFilter(this);
        setGeometry(0, 0, parent->width(), parent->height());
    }
}

// Only comparison mode draws this copy; the live chart takes a fresh snapshot at each paint.
void C_DataRendererBubbles::setSamples(const C_SampleImage &image)
{
    _samples = image;
}

// The source is called in every paint, so whatever it captures must live as long as it is set
// here.
void C_DataRendererBubbles::setFieldSource(FieldSource source)
{
    _fieldSource = std::move(source);
}

bool C_DataRendererBubbles::eventFilter(QObject *watched, QEvent *event)
{
    // The parent already has its new size when its resize event arrives. The event is passed on,
    // so the parent still handles it.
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
    _paintImage = _comparisonMode ? _samples : liveSnapshot();
    // The scale comes from the height alone and serves both axes, which keeps circles round: 1000
    // pixels for 500 cm give 2 pixels per cm. chartSettings() keeps the divisor at 1 or more.
    const Geometry g{w, h, static_cast<float>(h) / static_cast<float>(settings.maxDistanceDisplayed)};

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    setGeometry(0, 0, w, h);

    // Background, outlined with the painter's default pen.
    _blitter.rect(painter, QRect(0, 0, w, h), _backgroundBrush.color(), QRect(0, 0, w, h));
    painter.drawRect(0, 0, w, h);

    // The accepted area: a circle around the sensor.
    const float r = static_cast<float>(settings.maxDistanceAccepted) * g.scale;
    painter.setBrush(_acceptedAreaBrush);
    painter.setPen(Qt::NoPen);
    // The circle's centre is the middle of the bottom edge, so only its upper half falls inside
    // the chart.
    painter.drawEllipse(toPixel(static_cast<float>(w / 2) - r), toPixel(static_cast<float>(h) - r), toPixel(2 * r),
                        toPixel(2 * r));

    // Legend: a bar as long as the diameter of a 20 dB bubble.
    painter.setPen(axisPen());
    painter.setFont(labelFont());
    const int x1 = (9 * w) / 10;
    const int y = (5 * h) / 100;
    // 90 is 20 dB * 180 / 40, the radius formula of drawBubble; the two must change together or
    // the legend shows a wrong size. At a height of 1000 this is 45, so the bar is 90 pixels long.
    const int half = toPixel(static_cast<double>(h) / 2000.0 * 90.0);
    const int x0 = x1 - 2 * half;
    painter.drawText(QPoint(x0, y), QStringLiteral("RCS 20 dB"));
    painter.drawLine(x0, y + 10, x1, y + 10);
    painter.drawLine(x0, y + 8, x0, y + 12);
    painter.drawLine(x1, y + 8, x1, y + 12);

    drawFields(painter, g);
    drawGrid(painter, g, settings.maxDistanceDisplayed);
    drawBubbles(painter, g, settings);

    // A brush from the accepted area or the fields is still set here, and without this the frame
    // would be filled over the whole chart.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(axisPen());
    painter.drawRect(0, 0, w, h);
}

void C_DataRendererBubbles::drawFields(QPainter &painter, const Geometry &g)
{
    const C_FieldSet fieldSet = _fieldSource ? _fieldSource() : C_FieldSet{};
    if (!fieldSet.received) {
        return;
    }
    const C_BrandTheme theme = C_BrandTheme::current();
    painter.setPen(_fieldPen);
    // From the last field to the first, so that where outlines meet, the field with the lower
    // index is on top.
    for (int k = 3; k >= 0; --k) {
        _fieldBrush.setColor(theme.chartColor(k));
        painter.setBrush(_fieldBrush);
        const C_FieldGeometry &field = fieldSet.fields[static_cast<std::size_t>(k)];
        if (field.cumulativeEnd == 0) {
            continue;
        }
        // Each field begins where the one before it ends: with ends at 100 and 250 cm and 2 pixels
        // per cm, field 1 reaches from 200 to 500 pixels.
        const int inner =
            k == 0 ? 0 : toPixel(static_cast<float>(fieldSet.fields[static_cast<std::size_t>(k - 1)].cumulativeEnd) *
                                 g.scale);
        const int outer = toPixel(static_cast<float>(field.cumulativeEnd) * g.scale);
        // Left-hand limits are stored as positive amounts, so the corridor's left side and the
        // left angle are negated to lie left of straight ahead.
        const int cl = toPixel(static_cast<float>(field.corridorLeft) * -g.scale);
        const int cr = toPixel(static_cast<float>(field.corridorRight) * g.scale);
        painter.save();
        // Puts the origin on the sensor, which drawSectors relies on; distances ahead are then
        // negative y values.
        painter.translate(g.w / 2, g.h);
        drawSectors(painter, inner, outer, toPixel(-static_cast<double>(field.fovLeft)), field.fovRight, cl, cr);
        painter.restore();
    }
}

// Draws the ring segment between the radii inner and outer from angle a to angle b, in degrees,
// and more strongly the part of it between cl and cr.
void C_DataRendererBubbles::drawSectors(QPainter &painter, int inner, int outer, int a, int b, int cl, int cr)
{
    // Angles count from straight ahead (up), clockwise; the toolkit's arcs count from 3 o'clock, counter-clockwise.
    const double ra = radians(a);
    const double rb = radians(b);
    QPainterPath sector;
    sector.moveTo(inner * std::sin(rb), -inner * std::cos(rb));
    // Runs from b back to a along the inner radius, and the outer arc returns from a to b. With a
    // = -30 and b = 30 it starts at 60 degrees and sweeps 60, ending at 120. An inner radius of 0
    // leaves a plain slice.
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
    // Cut to the sector, so the corridor never shows outside the field of view or nearer than the
    // inner radius.
    painter.drawPath(corridor.intersected(sector));
    painter.setOpacity(opacity);
}

void C_DataRendererBubbles::drawGrid(QPainter &painter, const Geometry &g, int maxDistanceDisplayed)
{
    painter.setPen(axisPen());
    painter.drawLine(0, g.h - 2, g.w, g.h - 2);
    painter.setFont(labelFont());
    const float step = static_cast<float>(g.h) / 10.0f;
    const float stepCm = static_cast<float>(maxDistanceDisplayed) / 10.0f;
    for (int i = 1; i <= 9; ++i) {
        // Computed from i each time rather than by adding up, so truncation costs less than a
        // pixel on every line.
        const int y = toPixel(static_cast<float>(g.h) - static_cast<float>(i) * step);
        painter.setPen(gridPen());
        painter.drawLine(0, y, g.w, y);
        painter.setPen(labelPen());
        painter.drawText(QPoint(g.w / 2, y - 2), distanceLabel(static_cast<float>(i) * stepCm));
    }
    // Columns use the height's step, as the scale is the same both ways. Ten steps to the left
    // equal the chart's height, so the grid fills a chart twice as wide as it is high.
    for (int i = -10; i <= 9; ++i) {
        const int x = toPixel(static_cast<float>(i) * step + static_cast<float>(g.w / 2));
        painter.setPen(gridPen());
        painter.drawLine(x, 0, x, g.h);
    }
    // Distance labels run upwards along the bottom edge.
    for (int i = -10; i <= 9; ++i) {
        painter.save();
        painter.translate(toPixel(static_cast<float>(i) * step + static_cast<float>(g.w / 2)), g.h - 4);
        painter.rotate(-90);
        painter.setPen(labelPen());
        painter.drawText(QPoint(0, 0), distanceLabel(static_cast<float>(i) * stepCm));
        painter.restore();
    }
}

void C_DataRendererBubbles::drawBubbles(QPainter &painter, const Geometry &g, const ChartSettings &settings)
{
    if (_comparisonMode) {
        for (const C_SampleRecord &record : _paintImage.records[0]) {
            drawBubble(painter, g, settings, 0, record);
        }
        return;
    }
    // The oldest positions are hidden by the persistence setting.
    for (int n = settings.samplesPersistence; n < C_SampleImage::kSlots; ++n) {
        drawBubble(painter, g, settings, 0, _paintImage.atRing(0, n));
    }
}

void C_DataRendererBubbles::drawBubble(QPainter &painter, const Geometry &g, const ChartSettings &settings,
                                       int target, const C_SampleRecord &record)
{
    if (record.distanceCm == 0 || record.rcsDb <= 0) {
        return;
    }
    const bool showAbove = C_RangesStatistics::instance().showSamplesAbove;
    // A sample exactly at the threshold counts as not above it, so each sample shows in exactly
    // one of the two modes.
    if (showAbove ? record.rcsDb <= settings.rcsThreshold : record.rcsDb > settings.rcsThreshold) {
        return;
    }
    // A positive azimuth lies left of the centre line.
    const double theta = static_cast<double>(record.azimuthDeg) / 180.0 * kPi;
    const float across = static_cast<float>(std::sin(theta) * -static_cast<double>(record.distanceCm));
    const float ahead = static_cast<float>(std::cos(theta) * static_cast<double>(record.distanceCm));
    // The offset is cut to whole centimetres before scaling. A sample at 200 cm and 30 degrees
    // lies 100 cm left and 173 cm ahead; at 2 pixels per cm in an 800 by 1000 chart that is x =
    // 200, y = 654.
    const int x = toPixel(static_cast<float>(toPixel(across)) * g.scale + static_cast<float>(g.w / 2));
    const int y = toPixel(static_cast<float>(g.h) - static_cast<float>(toPixel(ahead)) * g.scale);
    // A weak sample can get radius 0, for example 1 dB at a height of 400; disc() then draws
    // nothing, but the guide lines and the cross still mark it.
    const int r = toPixel(static_cast<double>(record.rcsDb) * 180.0 / 40.0 * (static_cast<double>(g.h) / 2000.0));

    const QRgb colour = kTargetColours[target];
    _blitter.disc(painter, x - r, y - r, r, withAlpha(colour, 0.3));

    // Guide lines to the centre line and to the bottom edge, then a cross on the sample.
    const QRect bounds(0, 0, g.w, g.h);
    // The sample may lie on either side of the centre line, since the blitter puts the two ends in
    // order.
    _blitter.horizontalLine(painter, y, x, g.w / 2, QColor(colour), 0.1, bounds);
    _blitter.verticalLine(painter, x, y, g.h, QColor(colour), 0.1, bounds);
    painter.setPen(QPen(QColor(colour), 1));
    painter.drawLine(x - 5, y, x + 5, y);
    painter.drawLine(x, y - 5, x, y + 5);
}
