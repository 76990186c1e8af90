/*
 * Paints by blending small premultiplied images that are built on first use and kept in three
 * hashes, one for each kind of shape. Both line methods clip the length, fetch a cross-section
 * image from strip() and copy the part they need; disc() and rect() look up their own images. Any
 * call may grow or empty a hash, so an image reference is good only until the next change to that
 * hash. Nothing here locks, so one instance serves one thread at a time.
 */
#include "C_ChartBlitter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Discs larger than this are drawn directly: a copy would cost more memory than it saves time.
constexpr int kLargestDiscRadius = 256;
// The limit holds for each hash separately. A full hash is emptied whole, and the images still in
// use are rebuilt as they are asked for.
constexpr int kMostCachedImages = 128;
constexpr int kTileSize = 256;

// Colour, width in thousandths of a pixel and a third part (orientation or radius) in one number.
quint64 keyOf(const QColor &colour, double width, int extra)
{
    // The colour takes bits 32 to 63, the width bits 17 to 31 and the extra part bits 0 to 16, so
    // no part can spill into another. A width of 0.1 is stored as 100.
    const auto thousandths = static_cast<quint64>(std::clamp(std::lround(width * 1000), 0L, 0x7FFFL));
    return (static_cast<quint64>(colour.rgba()) << 32) | (thousandths << 17) | (static_cast<quint64>(extra) & 0x1FFFF);
}

} // namespace

// Returns an image at least as long as asked. The length is not part of the key: a longer request
// replaces the shorter image under the same key, so callers must copy only the part they need.
const QImage &C_ChartBlitter::strip(const QColor &colour, double width, bool vertical, int length)
{
    const quint64 key = keyOf(colour, width, vertical ? 1 : 0);
    auto found = _strips.find(key);
    const int current = found == _strips.end() ? 0 : (vertical ? found->height() : found->width());
    if (current >= length) {
        return *found;
    }
    if (_strips.size() >= kMostCachedImages) {
        _strips.clear();
    }
    // Across the line: the share of each pixel that the line covers, the line centred on a pixel edge.
    const int half = static_cast<int>(std::ceil(width / 2));
    // An even count, at least 2, puts the line's centre between the two middle pixels.
    const int across = 2 * std::max(half, 1);
    QImage image(vertical ? across : length, vertical ? length : across, QImage::Format_ARGB32_Premultiplied);
    for (int k = 0; k < across; ++k) {
        const double left = k - std::max(half, 1);
        // The overlap of pixel [left, left + 1] with the line [-width/2, width/2]. A width of 3
        // gives 4 pixels with shares 0.5, 1, 1, 0.5; a width of 0.1 gives 2 pixels with 0.05 each.
        const double coverage = std::clamp(std::min(left + 1, width / 2) - std::max(left, -width / 2), 0.0, 1.0);
        QColor covered = colour;
        covered.setAlphaF(static_cast<float>(colour.alphaF() * coverage));
        const QRgb pixel = qPremultiply(covered.rgba());
        if (vertical) {
            for (int y = 0; y < length; ++y) {
                reinterpret_cast<QRgb *>(image.scanLine(y))[k] = pixel;
            }
        } else {
            std::fill_n(reinterpret_cast<QRgb *>(image.scanLine(k)), length, pixel);
        }
    }
    return _strips[key] = image;
}

void C_ChartBlitter::verticalLine(QPainter &painter, int x, int y0, int y1, const QColor &colour, double width,
                                  const QRect &bounds)
{
    const int top = std::max(std::min(y0, y1), bounds.top());
    // Rows run from top up to but not including bottom; QRect::bottom() is the last row inside,
    // hence the + 1.
    const int bottom = std::min(std::max(y0, y1), bounds.bottom() + 1);
    // The centre may lie up to 8 pixels outside, because half of the line's width can still reach
    // into the bounds.
    if (bottom <= top || width <= 0 || x < bounds.left() - 8 || x > bounds.right() + 8) {
        return;
    }
    const QImage &image = strip(colour, width, true, bottom - top);
    const int offset = image.width() / 2;
    // Source and target have the same size, so nothing is scaled, and since all rows of a strip
    // are alike its first rows will do.
    painter.drawImage(QRect(x - offset, top, image.width(), bottom - top), image,
                      QRect(0, 0, image.width(), bottom - top));
}

void C_ChartBlitter::horizontalLine(QPainter &painter, int y, int x0, int x1, const QColor &colour, double width,
                                    const QRect &bounds)
{
    const int left = std::max(std::min(x0, x1), bounds.left());
    const int right = std::min(std::max(x0, x1), bounds.right() + 1);
    if (right <= left || width <= 0 || y < bounds.top() - 8 || y > bounds.bottom() + 8) {
        return;
    }
    const QImage &image = strip(colour, width, false, right - left);
    const int offset = image.height() / 2;
    painter.drawImage(QRect(left, y - offset, right - left, image.height()), image,
                      QRect(0, 0, right - left, image.height()));
}

void C_ChartBlitter::disc(QPainter &painter, int x, int y, int r, const QColor &colour)
{
    if (r <= 0) {
        return;
    }
    if (r > kLargestDiscRadius) {
        // The caller's pen and brush must survive the call, as the copying path never touches
        // them.
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(x, y, 2 * r, 2 * r);
        painter.restore();
        return;
    }
    const quint64 key = keyOf(colour, 0, r);
    auto found = _discs.find(key);
    if (found == _discs.end()) {
        if (_discs.size() >= kMostCachedImages) {
            _discs.clear();
        }
        QImage image(2 * r, 2 * r, QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels, and the corners outside the disc must stay clear.
        image.fill(Qt::transparent);
        QPainter discPainter(&image);
        discPainter.setRenderHint(QPainter::Antialiasing);
        discPainter.setPen(Qt::NoPen);
        discPainter.setBrush(colour);
        discPainter.drawEllipse(0, 0, 2 * r, 2 * r);
        // Painting has to end before the image is shared with the hash.
        discPainter.end();
        found = _discs.insert(key, image);
    }
    painter.drawImage(QPoint(x, y), *found);
}

void C_ChartBlitter::rect(QPainter &painter, const QRect &area, const QColor &colour, const QRect &bounds)
{
    const QRect visible = area.normalized().intersected(bounds);
    if (visible.isEmpty()) {
        return;
    }
    if (colour.alpha() == 255) {
        painter.fillRect(visible, colour);  // an opaque fill is a plain memory fill already
        return;
    }
    const quint64 key = keyOf(colour, 0, 0);
    auto found = _tiles.find(key);
    if (found == _tiles.end()) {
        if (_tiles.size() >= kMostCachedImages) {
            _tiles.clear();
        }
        QImage tile(kTileSize, kTileSize, QImage::Format_ARGB32_Premultiplied);
        tile.fill(colour);
        found = _tiles.insert(key, tile);
    }
    // Tiles lie edge to edge without overlap, since a translucent colour blended twice would show
    // as a darker band. A width of 600 is drawn as 256, 256 and 88 columns.
    for (int y = visible.top(); y <= visible.bottom(); y += kTileSize) {
        const int rows = std::min(kTileSize, visible.bottom() + 1 - y);
        for (int x = visible.left(); x <= visible.right(); x += kTileSize) {
            const int columns = std::min(kTileSize, visible.right() + 1 - x);
            painter.drawImage(QRect(x, y, columns, rows), *found, QRect(0, 0, columns, rows));
        }
    }
}
