// Draws the shapes a chart repeats many times per paint (bars and guide lines along the pixel grid, bubbles and
// translucent rectangles) by copying them from prepared images. The raster engine would rasterise each one and, for every
// shape taller than about a hundred rows, hand its spans to its thread pool and wait: the waits cost far more
// than the drawing. The copies give the pixels of the antialiased drawing with flat line caps.
#pragma once

#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>

class QPainter;

class C_ChartBlitter {
public:
    // A line `width` wide centred on the pixel edge x, from row y0 to row y1, clipped to `bounds`.
    void verticalLine(QPainter &painter, int x, int y0, int y1, const QColor &colour, double width, const QRect &bounds);
    // A line `width` wide centred on the pixel edge y, from column x0 to column x1, clipped to `bounds`.
    void horizontalLine(QPainter &painter, int y, int x0, int x1, const QColor &colour, double width,
                        const QRect &bounds);
    // A filled disc in the box (x, y, 2r, 2r), without outline.
    void disc(QPainter &painter, int x, int y, int r, const QColor &colour);
    // A rectangle filled with `colour`, without outline, clipped to `bounds`.
    void rect(QPainter &painter, const QRect &area, const QColor &colour, const QRect &bounds);

private:
    const QImage &strip(const QColor &colour, double width, bool vertical, int length);

    QHash<quint64, QImage> _strips;
    QHash<quint64, QImage> _discs;
    QHash<quint64, QImage> _tiles;
};
