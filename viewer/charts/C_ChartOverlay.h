// Many translucent marks of one colour (bubbles, their crosses and guide lines, bars) drawn in one copy. Drawing
// colour C at alpha a over a pixel keeps (1 - a) of what was there, whatever order the marks come in, so the marks
// only add up a depth per pixel, -ln(1 - a) in fixed point; one pass turns the depths into an image of C at alpha
// 1 - e^-depth, which the toolkit draws over the chart. The toolkit would blend every mark on its own and pay a
// call per row of every tall, narrow one.
//
// The chart is drawn in bands of rows, each band with the layers under and over the marks, so that the band's
// pixels stay in the processor's cache between the copies instead of crossing memory once per layer.
#pragma once

#include <QImage>
#include <QRgb>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class QPainter;
class QRect;

class C_ChartOverlay {
public:
    // The marks of one shape at every pixel of its box, as depths.
    struct Stamp {
        int width = 0;
        int height = 0;
        std::vector<std::uint16_t> depths;
        std::vector<int> rowFirst; // the first and one past the last column of each row with a depth
        std::vector<int> rowEnd;
    };

    // A line centred on a pixel edge, across it: the depth of each pixel row or column from `offset` pixels
    // before the edge on, as the antialiased line of that width and opacity covers it.
    struct Line {
        int offset = 0;
        std::vector<std::uint16_t> depths;
    };

    // Draws a layer's part in a band of rows.
    using Band = std::function<void(const QRect &band)>;

    // The depth of a mark of 8-bit opacity `alpha` (0 to 255).
    static std::uint16_t depthOf(int alpha);
    static Line lineAcross(double opacity, double width);
    // The depths of a shape drawn by the toolkit into an image (premultiplied): only the opacity of each pixel counts.
    static Stamp stampOf(const QImage &image);

    // Starts an empty overlay of w x h pixels in `colour` (its alpha is ignored).
    void begin(int w, int h, QRgb colour);
    // Adds `depth` to row y from column x0 to column x1 - 1, clipped to the overlay.
    void addRow(int y, int x0, int x1, std::uint16_t depth);
    // Adds `depth` to column x from row `top` down to the bottom edge, clipped to the overlay.
    void addColumnToBottom(int x, int top, std::uint16_t depth);
    // Adds a stamp with its top-left corner at (x, y), clipped to the overlay; the stamp must live until draw.
    void addStamp(int x, int y, const Stamp &stamp);
    // Draws, band by band over the overlay's rectangle from (0, 0): `under`, the marks added since begin, `over`.
    // The overlay is empty afterwards.
    void draw(QPainter &painter, const Band &under = {}, const Band &over = {});

private:
    struct RowMark {
        int y;
        int x0;
        int x1;
        std::uint16_t depth;
    };
    struct ColumnMark {
        int top;
        int x;
        std::uint16_t depth;
    };
    struct StampMark {
        int x;
        int y;
        const Stamp *stamp;
    };

    // The steps of draw, for the band of rows from b0 to b1 - 1; `nextColumn` is the first column mark not reached.
    void prepareBands();
    bool markStamps(int b0, int b1);
    bool markRows(int b0, int b1);
    int firstDrawnRow(int b0, int b1, std::size_t nextColumn, bool marked) const;
    void reachColumns(int y, std::size_t &nextColumn);
    void shadeBand(int b0, int first, int b1, std::size_t &nextColumn);
    void markRow(int row, int x0, int x1);
    QRgb shade(std::uint32_t depth) const;

    int _w = 0;
    int _h = 0;
    QRgb _colour = 0;
    std::vector<QRgb> _shades; // the premultiplied pixel of each depth up to the first opaque one
    std::vector<RowMark> _rows;
    std::vector<ColumnMark> _columns;
    std::vector<StampMark> _stamps;

    // One band: the depths of its rows, the marked columns of each row (first to one past the last), its image.
    std::vector<std::uint16_t> _depth;
    std::vector<int> _rowFirst;
    std::vector<int> _rowEnd;
    QImage _band;
    std::vector<std::uint16_t> _columnDepth; // per column: the depth of the column marks reached so far
    std::vector<QRgb> _columnShade;
};
