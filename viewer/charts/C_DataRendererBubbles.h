// The sensor's view from above: the sensor at the middle of the bottom edge, each sample of target 0 a bubble at
// its distance and azimuth sized by its compensated RCS, the detection fields as sectors behind them.
#pragma once

#include "C_ChartOverlay.h"
#include "C_FieldGeometry.h"
#include "C_SampleImage.h"
#include "ChartPainting.h"

#include <QBrush>
#include <QPen>
#include <QWidget>

#include <functional>
#include <unordered_map>
#include <vector>

class QPainter;

class C_DataRendererBubbles : public QWidget {
    Q_OBJECT

public:
    // Where a paint reads the fields and whether they were received; none received without a source.
    using FieldSource = std::function<C_FieldSet()>;

    // The live chart draws the sample store; in comparison mode it draws its own copy.
    C_DataRendererBubbles(QWidget *parent, bool comparisonMode);

    void setSamples(const C_SampleImage &image);
    void setFieldSource(FieldSource source);

    // A distance label of the grid: its text, the start of its baseline (running upwards when `upwards`) and the box
    // its letters fill.
    struct GridLabel {
        QString text;
        QPoint baseline;
        bool upwards;
        QRect letters;
    };
    // The labels a w x h chart draws: those of the distance lines across it, then those of the lines along it, each
    // moved inside the chart where its letters would cross the edge, and left out where they would cover another
    // or the legend.
    static std::vector<GridLabel> gridLabels(int w, int h, int maxDistanceDisplayed);

    // The legend of a w x h chart: "RCS 20 dB" above a bar as long as the diameter of a 20 dB bubble, near the top
    // right corner. The text starts at the bar's left end unless that would cut it at the chart's right edge; then
    // it ends inside the chart. On a low chart both move down so that the text is not cut at the top.
    struct Legend {
        QString text;
        QPoint baseline;
        QRect letters;
        int barLeft;
        int barRight;
        int barY;
    };
    static Legend legend(int w, int h);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Geometry {
        int w;
        int h;
        float scale; // pixels per cm
    };

    // Background, accepted area, legend, fields and grid: all that lies under the bubbles.
    void drawUnderBubbles(QPainter &painter, const Geometry &g, const ns_Charts::ChartSettings &settings,
                          const C_FieldSet &fieldSet);
    void drawFields(QPainter &painter, const Geometry &g, const C_FieldSet &fieldSet);
    void drawSectors(QPainter &painter, int inner, int outer, int a, int b, int cl, int cr);
    void drawGrid(QPainter &painter, const Geometry &g, int maxDistanceDisplayed);
    // Draws, band by band, `under` and the bubbles over it.
    void drawBubbles(QPainter &painter, const Geometry &g, const ns_Charts::ChartSettings &settings,
                     const C_ChartOverlay::Band &under);
    void drawBubble(const Geometry &g, const ns_Charts::ChartSettings &settings, const C_SampleRecord &record);
    // A bubble of radius r with its cross, centred in its stamp; nullptr for a bubble too large to keep.
    const C_ChartOverlay::Stamp *bubbleStamp(int r);

    const bool _comparisonMode;
    C_SampleImage _samples;
    C_SampleImage _paintImage; // what the current paint draws
    FieldSource _fieldSource;

    QBrush _backgroundBrush;
    QBrush _acceptedAreaBrush;
    QPen _fieldPen;
    QBrush _fieldBrush;
    C_ChartOverlay::Line _guide; // the guide lines, 0.1 pixel wide

    ns_Charts::C_CachedLayer _underBubbles; // changes with the size, the ranges, the fields and the theme
    C_ChartOverlay _overlay;                // the bubbles, their crosses and their guide lines
    std::unordered_map<int, C_ChartOverlay::Stamp> _stamps; // by radius; each stays in place until cleared
    std::vector<QRect> _largeBubbles;                       // the boxes of bubbles too large for a stamp
};
