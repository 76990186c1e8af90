// What the chart renderers share: saturated pixel arithmetic, the settings a paint reads, the palette and the
// snapshot of the live store that one paint draws from.
#pragma once

#include "C_SampleImage.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPen>

#include <cstdint>
#include <span>
#include <vector>

class QPainter;
class QWidget;

namespace ns_Charts {

// Coordinates far outside any screen still draw as the same clipped shape, and never overflow an int.
constexpr int kPixelLimit = 1 << 20;

// Truncated toward zero and held to +-kPixelLimit; NaN gives 0.
int toPixel(double value);

// A value computed in floating point, truncated toward zero and held to the int32 range; NaN gives 0.
std::int32_t saturatedInt(double value);

// The mean of the positive values, summed in single precision and truncated; 0 without any.
std::int32_t positiveMean(std::span<const std::int32_t> values);

// The settings one paint reads, held to what a chart can draw: a positive scale and a persistence inside the ring.
struct ChartSettings {
    int maxDistanceDisplayed;
    int maxDistanceAccepted;
    int rcsThreshold;
    int samplesPersistence;
};
ChartSettings chartSettings();

// A copy of the live store taken under its lock; empty while there is no store.
C_SampleImage liveSnapshot();

// The width and height a chart fills: its parent's, or its own without a parent.
QSize fillSize(const QWidget &chart);

constexpr QRgb kTargetColours[3] = {0x4682B4, 0xFFFF00, 0xFF0000};
constexpr QRgb kGridColour = 0x808080;
constexpr QRgb kLabelColour = 0x696969;
constexpr QRgb kShadeColour = 0xB22222;

QColor withAlpha(QRgb rgb, double alpha);
QPen gridPen();
QPen axisPen();
QPen labelPen();
QFont labelFont();

// The levels of the bar charts' dB scale: the vertical axis at x = 2, then a grid line and a label at 10, 20 and
// 30 dB.
void drawLevelGrid(QPainter &painter, int w, int h);

// A part of a chart that changes only with what its key names (size, settings, theme, data of its own): drawn into
// an image when the key changes and copied at every other paint.
class C_CachedLayer {
public:
    using Key = std::vector<std::int64_t>;

    // Whether the layer must be drawn again for a chart of w x h with `key`. If so, its image is made anew and
    // transparent, at the chart's resolution and pixel ratio; an `opaque` layer (one that covers itself whole) is
    // later copied without blending.
    bool stale(const QWidget &chart, int w, int h, const Key &key, bool opaque);
    QImage &image() { return _image; }
    void draw(QPainter &painter) const;
    // Draws the part of the layer in `band`, a rectangle of the chart.
    void drawBand(QPainter &painter, const QRect &band) const;

private:
    Key _key;
    QImage _image;
};

} // namespace ns_Charts
