#include "C_DataRendererFilteredChart.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

using namespace ns_Charts;

C_DataRendererFilteredChart::C_DataRendererFilteredChart(QWidget *parent)
    : C_DataRendererInstantRCS(parent, tr("Filtered chart"))
{
}

void C_DataRendererFilteredChart::computeFiltered()
{
    computeFilteredFrom(liveSnapshot());
}

void C_DataRendererFilteredChart::computeFilteredFrom(const C_SampleImage &image)
{
    for (int b = 0; b < C_SampleImage::kSlots; b += kWindowSize) {
        std::int32_t maximum = std::numeric_limits<std::int32_t>::min();
        for (int n = b; n < b + kWindowSize; ++n) {
            maximum = std::max(maximum, image.atRing(0, n).rcsDb);
        }
        const auto threshold = static_cast<float>(static_cast<double>(maximum) * 6.0 / 10.0);
        float sum = 0;
        int count = 0;
        for (int n = b; n < b + kWindowSize; ++n) {
            const std::int32_t value = image.atRing(0, n).rcsDb;
            if (static_cast<float>(value) > threshold) {
                sum += static_cast<float>(value);
                ++count;
            }
        }
        const std::int32_t confidence = (count * 100) / kWindowSize;
        const std::int32_t value = count > 0 ? saturatedInt(sum / static_cast<float>(count)) : kEmptyWindow;
        for (int n = b; n < b + kWindowSize; ++n) {
            _filteredRecords[static_cast<std::size_t>(n)] = value;
            _confidence[static_cast<std::size_t>(n)] = confidence;
        }
    }
}

void C_DataRendererFilteredChart::computeSummary()
{
    std::array<std::int32_t, kWindows> windows{};
    for (int j = 0; j < kWindows; ++j) {
        windows[static_cast<std::size_t>(j)] = _filteredRecords[static_cast<std::size_t>(j * kWindowSize)];
    }
    _averageDb = positiveMean(windows);
}

double C_DataRendererFilteredChart::barAlpha(std::int32_t confidence)
{
    if (confidence <= 10) {
        return 0.0;
    }
    if (confidence <= 20) {
        return 0.1;
    }
    if (confidence <= 30) {
        return 0.2;
    }
    if (confidence <= 40) {
        return 0.4;
    }
    if (confidence <= 50) {
        return 0.8;
    }
    if (confidence <= 60) {
        return 0.9;
    }
    return 1.0;
}

QFont C_DataRendererFilteredChart::confidenceFont(int r)
{
    // The widest text a circle holds, inside the circle's 2-pixel outline.
    const QString widest = QStringLiteral("100%");
    const int room = 2 * r - 4;
    QFont font = labelFont();
    if (QFontMetrics(font).horizontalAdvance(widest) <= room) {
        return font;
    }
    for (int pixels = QFontInfo(font).pixelSize() - 1; pixels > kSmallestConfidencePixels; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetrics(font).horizontalAdvance(widest) <= room) {
            return font;
        }
    }
    font.setPixelSize(kSmallestConfidencePixels);
    return font;
}

void C_DataRendererFilteredChart::drawData(QPainter &, int w, int h, std::int32_t, std::uint32_t, int)
{
    // Fills and outlines share one colour: the outline is target 0's pen, and this chart draws target 0 only.
    const int barW = w / kWindows;
    constexpr QRgb kFill = 0x4682B4;
    const std::uint16_t half = C_ChartOverlay::lineAcross(1.0, 1.0).depths.front();  // a pixel half covered
    _overlay.begin(w, h, kFill);
    for (int j = 0; j < kWindows; ++j) {
        const auto position = static_cast<std::size_t>(j * kWindowSize);
        const std::int32_t value = _filteredRecords[position];
        if (value < 0) {
            continue;
        }
        const int x = j * barW;
        const int y = std::min(valueToY(h, value), h);
        const std::uint16_t fill =
            C_ChartOverlay::depthOf(qAlpha(withAlpha(kFill, barAlpha(_confidence[position])).rgba()));
        for (int column = x; column < x + barW; ++column) {
            _overlay.addColumnToBottom(column, y, fill);
        }
        // The rectangle (x, y, barW, h - y) outlined by a 1-pixel pen, its corners bevelled off: its sides run down
        // to the bottom edge, where the bottom side lies half inside the chart.
        for (const int column : {x - 1, x, x + barW - 1, x + barW}) {
            _overlay.addColumnToBottom(column, y, half);
        }
        _overlay.addRow(y - 1, x, x + barW, half);
        _overlay.addRow(y, x, x + barW, half);
        _overlay.addRow(h - 1, x, x + barW, half);
    }
}

const QImage &C_DataRendererFilteredChart::confidenceCircle(int r)
{
    const qreal ratio = devicePixelRatioF();
    if (r != _circleRadius || _circle.devicePixelRatio() != ratio) {
        // The 2-pixel outline reaches one pixel beyond the circle's box; the image leaves two.
        const int side = 2 * r + 4;
        _circle = QImage(qMax(1, qRound(side * ratio)), qMax(1, qRound(side * ratio)),
                         QImage::Format_ARGB32_Premultiplied);
        _circle.setDevicePixelRatio(ratio);
        _circle.fill(Qt::transparent);
        QPainter circle(&_circle);
        circle.setRenderHint(QPainter::Antialiasing);
        circle.setBrush(_backgroundBrush);
        QPen pen = _targetPens[0];
        pen.setWidth(2);
        circle.setPen(pen);
        circle.drawEllipse(QRect(2, 2, 2 * r, 2 * r));
        _circleRadius = r;
    }
    return _circle;
}

void C_DataRendererFilteredChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    int w = 0;
    int h = 0;
    beginPaint(painter, w, h, false);
    const TimeAxis axis = timeAxis();
    computeFilteredFrom(_paintImage);

    const int r = w / 45;
    const int barW = w / kWindows;
    drawData(painter, w, h, axis.span, axis.t0, 0);
    drawLayers(painter, false);

    // The share of agreeing samples above each window.
    const int yC = toPixel(h * 0.1);
    painter.setBrush(_backgroundBrush);
    QPen pen = _targetPens[0];
    pen.setWidth(2);
    painter.setPen(pen);
    if (r != _confidenceRadius) {
        _confidenceFont = confidenceFont(r);
        _confidenceMetrics = QFontMetrics(_confidenceFont);
        _confidenceRadius = r;
    }
    painter.setFont(_confidenceFont);
    const QImage &circle = confidenceCircle(r);
    const QRect chart(0, 0, w, h);
    for (int j = 0; j < kWindows; ++j) {
        const int x = barW / 2 - r + j * barW;
        const std::int32_t confidence = _confidence[static_cast<std::size_t>(j * kWindowSize)];
        if (confidence != 0) {
            const QRect box(x, yC - r, 2 * r, 2 * r);
            painter.drawImage(QPoint(x - 2, yC - r - 2), circle);
            // A percentage too wide for its window, or cut by the chart's edge, is left out rather than drawn
            // over its neighbour's or in part: the circle still shows the window agrees.
            const QString text = QString::number(confidence) + QStringLiteral("%");
            const int textWidth = _confidenceMetrics.horizontalAdvance(text);
            const QRect textBox(box.center().x() + 1 - (textWidth + 1) / 2,
                                box.center().y() + 1 - (_confidenceMetrics.height() + 1) / 2, textWidth,
                                _confidenceMetrics.height());
            if (confidenceTextFits(textWidth, barW) && chart.contains(textBox)) {
                painter.drawText(box, Qt::AlignCenter | Qt::TextDontClip, text);
            }
        }
    }

    prepareOverData(w, h, axis.span, true);
    drawOverData(painter);
}
