/*
 * Reduces the samples of target 0 to one value and one confidence per window and paints them as
 * translucent bars with percentage marks above. A paint takes one snapshot through the base class,
 * filters it into _filteredRecords and _confidence, then draws bars and marks from those two
 * arrays, so filtering has to come before both. Layout and mark image are cached between paints
 * and remade when the size, shape or pixel ratio they depend on changes. The summary reads the
 * same arrays and needs a filter run before it.
 */
#include "C_DataRendererFilteredChart.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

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
        // Only values strictly above 60 % of the maximum count: with 20, 15, 13 and the rest at 5,
        // the threshold is 12, three values pass and their mean is 16. With a maximum of 0 or
        // below no value can pass, since the threshold is then no lower than the maximum.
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
        // Truncated share of the whole window: 3 of 30 give 10, and a single passing value gives
        // 3, so 0 means an empty window.
        const std::int32_t confidence = (count * 100) / kWindowSize;
        const std::int32_t value = count > 0 ? saturatedInt(sum / static_cast<float>(count)) : kEmptyWindow;
        // Each position of the window gets the same result, which keeps both arrays indexed by
        // ring position; readers take the window's first position, j * kWindowSize.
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
        // An empty window holds kEmptyWindow, which is negative and so drops out of positiveMean.
        windows[static_cast<std::size_t>(j)] = _filteredRecords[static_cast<std::size_t>(j * kWindowSize)];
    }
    _averageDb = positiveMean(windows);
}

// The upper bounds are inclusive: 15 of 30 samples make 50 and give 0.8, 16 make 53 and give 0.9.
// At 10 or below the fill vanishes and only the bar's outline shows.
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
    // This size is returned whether or not the text fits, so confidenceLayout checks the width
    // again.
    font.setPixelSize(kSmallestConfidencePixels);
    return font;
}

// Only fills _overlay; drawLayers puts the marks on the widget later. barW is rounded down, so a
// width of 1010 gives bars of 50 and leaves about 10 pixels free at the right.
void C_DataRendererFilteredChart::drawData(QPainter &, int w, int h, std::int32_t, std::uint32_t, int)
{
    // Fills and outlines share one colour: the outline is target 0's pen, and this chart draws target 0 only.
    const int barW = w / kWindows;
    constexpr QRgb kFill = 0x4682B4;
    const std::uint16_t half = C_ChartOverlay::lineAcross(1.0, 1.0).depths.front(); // a pixel half covered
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

C_DataRendererFilteredChart::ConfidenceLayout C_DataRendererFilteredChart::confidenceLayout(int w, int h)
{
    const int r = w / 45;
    const int barW = w / kWindows;
    const int yC = toPixel(h * 0.1);
    const QFont across = confidenceFont(r);
    // confidenceFont returns a font too wide for its circle only at its smallest size, so that is
    // where this test can fail.
    if (confidenceTextFits(QFontMetrics(across).horizontalAdvance(QStringLiteral("100%")), barW)) {
        return ConfidenceLayout{across, true, QSize(2 * r, 2 * r), yC};
    }
    // Upright in the label font, over groups of windows as wide as the mark and the room beside it need.
    const QFont font = labelFont();
    const QRect letters = QFontMetrics(font).tightBoundingRect(QStringLiteral("100%"));
    constexpr int kOutline = 2;
    const QSize mark(letters.width() + 2 * (kMarkPadding + kOutline), letters.height() + 2 * (kMarkPadding + kOutline));
    int group = kWindows;
    // These are the divisors of kWindows, so marks() leaves no window over. For a mark 40 wide and
    // barW 15, 46 pixels are needed: groups of 2 are too narrow with 30, groups of 4 fit with 60.
    for (const int candidate : {1, 2, 4, 5, 10, 20}) {
        if (mark.width() + kMarkGap + kOutline <= candidate * barW) {
            group = candidate;
            break;
        }
    }
    // The row moves down where a tenth of the height is less than half the mark plus its outline,
    // which would otherwise cross the top edge.
    ConfidenceLayout layout{font, false, mark, std::max(yC, mark.height() / 2 + 2)};
    layout.group = group;
    return layout;
}

// Empty windows count as 0 in the mean and the division truncates: shares of 40 and 3 in a group
// of two give 21.
std::int32_t C_DataRendererFilteredChart::markShare(const ConfidenceLayout &layout, int j) const
{
    std::int64_t sum = 0;
    for (int window = j * layout.group; window < (j + 1) * layout.group && window < kWindows; ++window) {
        sum += _confidence[static_cast<std::size_t>(window * kWindowSize)];
    }
    return static_cast<std::int32_t>(sum / layout.group);
}

const QImage &C_DataRendererFilteredChart::confidenceMark(QSize mark, bool circle)
{
    const qreal ratio = devicePixelRatioF();
    if (mark != _markSize || circle != _markIsCircle || _mark.devicePixelRatio() != ratio) {
        // The 2-pixel outline reaches one pixel beyond the mark's box; the image leaves two.
        const QSize side = mark + QSize(4, 4);
        _mark = QImage(qMax(1, qRound(side.width() * ratio)), qMax(1, qRound(side.height() * ratio)),
                       QImage::Format_ARGB32_Premultiplied);
        _mark.setDevicePixelRatio(ratio);
        _mark.fill(Qt::transparent);
        QPainter painter(&_mark);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(_backgroundBrush);
        QPen pen = _targetPens[0];
        pen.setWidth(2);
        painter.setPen(pen);
        const QRect box(QPoint(2, 2), mark);
        if (circle) {
            painter.drawEllipse(box);
        } else {
            const qreal round = std::min(mark.width(), mark.height()) / 2.0;
            painter.drawRoundedRect(box, round, round);
        }
        _markSize = mark;
        _markIsCircle = circle;
    }
    return _mark;
}

void C_DataRendererFilteredChart::drawPercentages(QPainter &painter, int w, int h)
{
    // _layoutSize starts as an invalid size, so the first paint computes the layout before it is
    // read.
    if (_layoutSize != QSize(w, h)) {
        _layout = confidenceLayout(w, h);
        _confidenceMetrics = QFontMetrics(_layout.font);
        _layoutSize = QSize(w, h);
    }
    const int barW = w / kWindows;
    QPen pen = _targetPens[0];
    pen.setWidth(2);
    painter.setPen(pen);
    painter.setBrush(_backgroundBrush);
    painter.setFont(_layout.font);
    const QImage &mark = confidenceMark(_layout.mark, _layout.across);
    const QRect chart(0, 0, w, h);
    for (int j = 0; j < _layout.marks(); ++j) {
        const std::int32_t confidence = markShare(_layout, j);
        if (confidence == 0) {
            continue;
        }
        const QRect box = _layout.markOf(j, barW);
        painter.drawImage(box.topLeft() - QPoint(2, 2), mark);
        const QString text = QString::number(confidence) + QStringLiteral("%");
        if (!_layout.across) {
            // The mark was made for "100%": any share fits inside its outline.
            painter.drawText(box, Qt::AlignCenter | Qt::TextDontClip, text);
            continue;
        }
        // A percentage too wide for its window, or cut by the chart's edge, is left out rather than drawn over
        // its neighbour's or in part: the circle still shows the window agrees.
        const int textWidth = _confidenceMetrics.horizontalAdvance(text);
        // QRect's centre rounds down for even sizes, hence the added 1: a circle from 0 to 39 has
        // its centre at 19, and a text 31 wide then starts at 4.
        const QRect textBox(box.center().x() + 1 - (textWidth + 1) / 2,
                            box.center().y() + 1 - (_confidenceMetrics.height() + 1) / 2, textWidth,
                            _confidenceMetrics.height());
        if (confidenceTextFits(textWidth, barW) && chart.contains(textBox)) {
            painter.drawText(box, Qt::AlignCenter | Qt::TextDontClip, text);
        }
    }
}

int C_DataRendererFilteredChart::titleTop(int w, int h) const
{
    // The layout is computed afresh rather than taken from _layout because usableHeight asks about
    // sizes the chart does not have.
    const ConfidenceLayout layout = confidenceLayout(w, h);
    const QRect last = layout.markOf(layout.marks() - 1, w / kWindows).adjusted(-1, -1, 1, 1); // with its outline
    const TitlePlace place = titlePlace(w, h, title());
    if (place.letters.left() > last.right() || place.letters.top() > last.bottom()) {
        return kTitleTop;
    }
    return last.bottom() + 3;
}

void C_DataRendererFilteredChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    int w = 0;
    int h = 0;
    beginPaint(painter, w, h, false);
    const TimeAxis axis = timeAxis();
    // Needs _paintImage from beginPaint and must precede drawData and drawPercentages, which read
    // its results.
    computeFilteredFrom(_paintImage);

    drawData(painter, w, h, axis.span, axis.t0, 0);
    // The upper layer is held back here so that the percentages lie over the bars but under title,
    // thresholds and axes.
    drawLayers(painter, false);
    // The share of agreeing samples above each window.
    drawPercentages(painter, w, h);

    prepareOverData(w, h, axis.span, true);
    drawOverData(painter);
}
