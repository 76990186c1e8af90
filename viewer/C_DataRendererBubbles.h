// The sensor's view from above: the sensor at the middle of the bottom edge, each sample of target 0 a bubble at
// its distance and azimuth sized by its compensated RCS, the detection fields as sectors behind them.
#pragma once

#include "C_ChartBlitter.h"
#include "C_FieldGeometry.h"
#include "C_SampleImage.h"
#include "ChartPainting.h"

#include <QBrush>
#include <QPen>
#include <QWidget>

#include <functional>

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

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Geometry {
        int w;
        int h;
        float scale;  // pixels per cm
    };

    void drawFields(QPainter &painter, const Geometry &g);
    void drawSectors(QPainter &painter, int inner, int outer, int a, int b, int cl, int cr);
    void drawGrid(QPainter &painter, const Geometry &g, int maxDistanceDisplayed);
    void drawBubbles(QPainter &painter, const Geometry &g, const ns_Charts::ChartSettings &settings);
    void drawBubble(QPainter &painter, const Geometry &g, const ns_Charts::ChartSettings &settings, int target,
                    const C_SampleRecord &record);

    const bool _comparisonMode;
    C_SampleImage _samples;
    C_SampleImage _paintImage;  // what the current paint draws
    FieldSource _fieldSource;

    QBrush _backgroundBrush;
    QBrush _acceptedAreaBrush;
    QPen _fieldPen;
    QBrush _fieldBrush;
    C_ChartBlitter _blitter;
};
