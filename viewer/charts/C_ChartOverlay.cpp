#include "C_ChartOverlay.h"

#include <QColor>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Depths are in 1/256 of the natural logarithm; from 1595 on every shade is opaque in 8 bits.
constexpr double kDepthScale = 256.0;
constexpr std::uint32_t kOpaqueDepth = 2047;
constexpr std::uint32_t kMostDepth = 0xFFFF;
// The rows drawn at a time: about 360 KB of image and 180 KB of depths for a chart 1400 pixels wide.
constexpr int kBandRows = 64;

std::uint16_t sum(std::uint16_t a, std::uint32_t b)
{
    return static_cast<std::uint16_t>(std::min<std::uint32_t>(a + b, kMostDepth));
}

// The loops below run over every marked pixel; written so that the compiler turns them into vector code.
void addDepths(std::uint16_t *__restrict row, const std::uint16_t *__restrict depths, int count)
{
    for (int i = 0; i < count; ++i) {
        const auto total = static_cast<std::uint16_t>(row[i] + depths[i]);
        row[i] = total < row[i] ? static_cast<std::uint16_t>(kMostDepth) : total;
    }
}

void addDepth(std::uint16_t *__restrict row, std::uint16_t depth, int count)
{
    for (int i = 0; i < count; ++i) {
        const auto total = static_cast<std::uint16_t>(row[i] + depth);
        row[i] = total < depth ? static_cast<std::uint16_t>(kMostDepth) : total;
    }
}

void shadeRow(QRgb *__restrict out, const std::uint16_t *__restrict depths,
              const std::uint16_t *__restrict columnDepths, const QRgb *__restrict shades, int count)
{
    for (int i = 0; i < count; ++i) {
        out[i] = shades[std::min<std::uint32_t>(std::uint32_t{depths[i]} + columnDepths[i], kOpaqueDepth)];
    }
}

// The first row of the band from `b0` up to `limit` with a mark on, else `limit`.
int firstMarkedRow(int b0, int limit, const std::vector<int> &rowFirst, const std::vector<int> &rowEnd)
{
    for (int y = b0; y < limit; ++y) {
        if (rowFirst[static_cast<std::size_t>(y - b0)] < rowEnd[static_cast<std::size_t>(y - b0)]) {
            return y;
        }
    }
    return limit;
}

// One image row: the columns' shade outside [x0, x1), the marks over them inside; the marks' depths are cleared.
void shadeMarkedRow(QRgb *out, std::uint16_t *depths, const std::uint16_t *columnDepths, const QRgb *columnShades,
                    const QRgb *shades, int x0, int x1, int w)
{
    std::memcpy(out, columnShades, static_cast<std::size_t>(x0) * sizeof(QRgb));
    shadeRow(out + x0, depths + x0, columnDepths + x0, shades, x1 - x0);
    std::fill(depths + x0, depths + x1, 0);
    std::memcpy(out + x1, columnShades + x1, static_cast<std::size_t>(w - x1) * sizeof(QRgb));
}

} // namespace

std::uint16_t C_ChartOverlay::depthOf(int alpha)
{
    if (alpha <= 0) {
        return 0;
    }
    if (alpha >= 255) {
        return kOpaqueDepth;
    }
    const double depth = -std::log(1.0 - alpha / 255.0) * kDepthScale;
    return static_cast<std::uint16_t>(std::clamp(std::lround(depth), 1L, static_cast<long>(kOpaqueDepth)));
}

C_ChartOverlay::Line C_ChartOverlay::lineAcross(double opacity, double width)
{
    Line line;
    if (!(width > 0)) {
        return line;
    }
    // The share of each pixel that the line covers, rounded to 8 bits as the toolkit stores it.
    const int half = std::max(static_cast<int>(std::ceil(width / 2)), 1);
    line.offset = -half;
    for (int k = 0; k < 2 * half; ++k) {
        const double left = k - half;
        const double coverage = std::clamp(std::min(left + 1, width / 2) - std::max(left, -width / 2), 0.0, 1.0);
        QColor covered(Qt::black);
        covered.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0) * coverage));
        line.depths.push_back(depthOf(qAlpha(covered.rgba())));
    }
    return line;
}

C_ChartOverlay::Stamp C_ChartOverlay::stampOf(const QImage &image)
{
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Stamp stamp;
    stamp.width = pixels.width();
    stamp.height = pixels.height();
    stamp.depths.assign(static_cast<std::size_t>(stamp.width) * static_cast<std::size_t>(stamp.height), 0);
    stamp.rowFirst.assign(static_cast<std::size_t>(stamp.height), 0);
    stamp.rowEnd.assign(static_cast<std::size_t>(stamp.height), 0);
    for (int y = 0; y < stamp.height; ++y) {
        const auto *line = reinterpret_cast<const QRgb *>(pixels.constScanLine(y));
        std::uint16_t *depths = stamp.depths.data() + static_cast<std::size_t>(y) * stamp.width;
        int first = stamp.width;
        int end = 0;
        for (int x = 0; x < stamp.width; ++x) {
            depths[x] = depthOf(qAlpha(line[x]));
            if (depths[x] != 0) {
                first = std::min(first, x);
                end = x + 1;
            }
        }
        stamp.rowFirst[static_cast<std::size_t>(y)] = std::min(first, end);
        stamp.rowEnd[static_cast<std::size_t>(y)] = end;
    }
    return stamp;
}

QRgb C_ChartOverlay::shade(std::uint32_t depth) const
{
    return _shades[std::min(depth, kOpaqueDepth)];
}

void C_ChartOverlay::begin(int w, int h, QRgb colour)
{
    _w = std::max(w, 0);
    _h = std::max(h, 0);
    _rows.clear();
    _columns.clear();
    _stamps.clear();
    colour |= 0xFF000000u;
    if (colour != _colour || _shades.empty()) {
        _colour = colour;
        _shades.resize(kOpaqueDepth + 1);
        for (std::uint32_t depth = 0; depth <= kOpaqueDepth; ++depth) {
            const double opacity = 1.0 - std::exp(-static_cast<double>(depth) / kDepthScale);
            const int alpha = depth == kOpaqueDepth ? 255 : static_cast<int>(std::lround(opacity * 255.0));
            _shades[depth] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha));
        }
    }
}

void C_ChartOverlay::addRow(int y, int x0, int x1, std::uint16_t depth)
{
    x0 = std::max(x0, 0);
    x1 = std::min(x1, _w);
    if (y >= 0 && y < _h && x0 < x1 && depth != 0) {
        _rows.push_back(RowMark{y, x0, x1, depth});
    }
}

void C_ChartOverlay::addColumnToBottom(int x, int top, std::uint16_t depth)
{
    if (x >= 0 && x < _w && top < _h && depth != 0) {
        _columns.push_back(ColumnMark{std::max(top, 0), x, depth});
    }
}

void C_ChartOverlay::addStamp(int x, int y, const Stamp &stamp)
{
    // 64 bits: a stamp placed near the pixel limit must not wrap around into the overlay.
    const auto left = static_cast<std::int64_t>(x);
    const auto top = static_cast<std::int64_t>(y);
    if (left + stamp.width > 0 && left < _w && top + stamp.height > 0 && top < _h) {
        _stamps.push_back(StampMark{x, y, &stamp});
    }
}

void C_ChartOverlay::markRow(int row, int x0, int x1)
{
    const auto index = static_cast<std::size_t>(row);
    _rowFirst[index] = std::min(_rowFirst[index], x0);
    _rowEnd[index] = std::max(_rowEnd[index], x1);
}

// Sorts the column marks by their tops and readies the band's buffers: no depth, no marked row, no column reached.
void C_ChartOverlay::prepareBands()
{
    std::sort(_columns.begin(), _columns.end(), [](const ColumnMark &a, const ColumnMark &b) { return a.top < b.top; });
    if (_band.width() != _w || _band.height() != kBandRows) {
        _band = QImage(_w, kBandRows, QImage::Format_ARGB32_Premultiplied);
    }
    _depth.assign(static_cast<std::size_t>(_w) * kBandRows, 0);
    _rowFirst.assign(kBandRows, _w);
    _rowEnd.assign(kBandRows, 0);
    _columnDepth.assign(static_cast<std::size_t>(_w), 0);
    _columnShade.assign(static_cast<std::size_t>(_w), 0);
}

// The stamps' rows that reach into the band from b0 to b1 - 1, added to its depths; true when any did.
bool C_ChartOverlay::markStamps(int b0, int b1)
{
    bool marked = false;
    for (const StampMark &mark : _stamps) {
        const Stamp &stamp = *mark.stamp;
        const int from = static_cast<int>(std::max<std::int64_t>(mark.y, b0));
        const int to = static_cast<int>(std::min<std::int64_t>(static_cast<std::int64_t>(mark.y) + stamp.height, b1));
        for (int y = from; y < to; ++y) {
            const auto stampRow = static_cast<std::size_t>(y - mark.y);
            const std::int64_t x0 =
                std::max<std::int64_t>(static_cast<std::int64_t>(mark.x) + stamp.rowFirst[stampRow], 0);
            const std::int64_t x1 =
                std::min<std::int64_t>(static_cast<std::int64_t>(mark.x) + stamp.rowEnd[stampRow], _w);
            if (x1 <= x0) {
                continue;
            }
            addDepths(_depth.data() + static_cast<std::size_t>(y - b0) * _w + x0,
                      stamp.depths.data() + stampRow * stamp.width + (x0 - mark.x), static_cast<int>(x1 - x0));
            markRow(y - b0, static_cast<int>(x0), static_cast<int>(x1));
            marked = true;
        }
    }
    return marked;
}

// The row marks in the band from b0 to b1 - 1, added to its depths; true when any was.
bool C_ChartOverlay::markRows(int b0, int b1)
{
    bool marked = false;
    for (const RowMark &mark : _rows) {
        if (mark.y >= b0 && mark.y < b1) {
            addDepth(_depth.data() + static_cast<std::size_t>(mark.y - b0) * _w + mark.x0, mark.depth,
                     mark.x1 - mark.x0);
            markRow(mark.y - b0, mark.x0, mark.x1);
            marked = true;
        }
    }
    return marked;
}

// The band's first row with a mark on, b1 when none: a column mark reached in an earlier band marks every row.
int C_ChartOverlay::firstDrawnRow(int b0, int b1, std::size_t nextColumn, bool marked) const
{
    int first = b1;
    if (nextColumn > 0 || (nextColumn < _columns.size() && _columns[nextColumn].top < b1)) {
        first = nextColumn > 0 ? b0 : _columns[nextColumn].top;
    }
    if (marked) {
        first = firstMarkedRow(b0, first, _rowFirst, _rowEnd);
    }
    return first;
}

// The column marks from `nextColumn` on whose top is row y or above, added to their columns' depths and shades.
void C_ChartOverlay::reachColumns(int y, std::size_t &nextColumn)
{
    for (; nextColumn < _columns.size() && _columns[nextColumn].top <= y; ++nextColumn) {
        const auto x = static_cast<std::size_t>(_columns[nextColumn].x);
        _columnDepth[x] = sum(_columnDepth[x], _columns[nextColumn].depth);
        _columnShade[x] = shade(_columnDepth[x]);
    }
}

// The band's image from row `first` to b1 - 1; the rows' marks are cleared for the next band.
void C_ChartOverlay::shadeBand(int b0, int first, int b1, std::size_t &nextColumn)
{
    for (int y = first; y < b1; ++y) {
        reachColumns(y, nextColumn);
        const auto row = static_cast<std::size_t>(y - b0);
        auto *out = reinterpret_cast<QRgb *>(_band.scanLine(y - b0));
        const int x0 = _rowFirst[row];
        const int x1 = _rowEnd[row];
        if (x0 >= x1) {
            std::memcpy(out, _columnShade.data(), static_cast<std::size_t>(_w) * sizeof(QRgb));
            continue;
        }
        shadeMarkedRow(out, _depth.data() + row * _w, _columnDepth.data(), _columnShade.data(), _shades.data(), x0, x1,
                       _w);
        _rowFirst[row] = _w;
        _rowEnd[row] = 0;
    }
}

void C_ChartOverlay::draw(QPainter &painter, const Band &under, const Band &over)
{
    if (_w == 0 || _h == 0) {
        return;
    }
    prepareBands();
    std::size_t nextColumn = 0;

    for (int b0 = 0; b0 < _h; b0 += kBandRows) {
        const int b1 = std::min(b0 + kBandRows, _h);
        const QRect band(0, b0, _w, b1 - b0);
        if (under) {
            under(band);
        }

        // Both kinds of mark go into the band, whichever of them marks a row.
        const bool stamped = markStamps(b0, b1);
        const bool rowMarked = markRows(b0, b1);
        const int first = firstDrawnRow(b0, b1, nextColumn, stamped || rowMarked);
        shadeBand(b0, first, b1, nextColumn);
        if (first < b1) {
            painter.drawImage(QRect(0, first, _w, b1 - first), _band, QRect(0, first - b0, _w, b1 - first));
        }

        if (over) {
            over(band);
        }
    }
    _rows.clear();
    _columns.clear();
    _stamps.clear();
}
