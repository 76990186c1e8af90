// Compensated RCS values as vertical bars over a 0 to 40 dB scale: every sample of the live ring of target 0, by
// ring position or by time, with the hidden oldest positions and the band below the threshold shaded. The base
// of the filtered and the comparison charts.
#pragma once

#include "C_ChartOverlay.h"
#include "C_SampleImage.h"
#include "ChartPainting.h"

#include <QBrush>
#include <QFont>
#include <QPen>
#include <QString>
#include <QWidget>

#include <cstdint>

class QPainter;

class C_DataRendererInstantRCS : public QWidget {
    Q_OBJECT

public:
    C_DataRendererInstantRCS(QWidget *parent, const QString &title);

    // The mean of the positive values of target 0 in the store, truncated; 0 without any.
    void computeAverage();
    std::int32_t averageDb() const { return _averageDb; }

    // 0 dB on the bottom edge, 40 dB on the top edge.
    virtual int valueToY(int h, std::int32_t value) const;

    // Where the title of a w x h chart is drawn, its letters starting `top` pixels down: the start of its baseline,
    // running downwards, the text, its font and the box its letters fill. A title longer than the chart is high is
    // drawn in a smaller font, down to a legible size, and only then elided.
    struct TitlePlace {
        QPoint baseline;
        QString text;
        QRect letters;
        QFont font;
    };
    static constexpr int kTitleTop = 12;
    static constexpr int kSmallestTitlePixels = 9;
    static TitlePlace titlePlace(int w, int h, const QString &title, int top = kTitleTop);
    const QString &title() const { return _title; }
    // Where this chart draws its title at the size it now fills.
    TitlePlace currentTitlePlace() const;
    // The least height at which a chart `w` wide draws its whole title inside itself (in a smaller font where it
    // must, never below kSmallestTitlePixels): the window never makes it lower.
    int usableHeight(int w) const;

protected:
    // Time origin and span of target 0's ring: the low 32 bits of the device times, as the device counts them.
    struct TimeAxis {
        std::uint32_t t0;
        std::int32_t span;
    };

    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    virtual void drawAxes(QPainter &painter, int w, int h, std::int32_t timeSpan);
    virtual void drawData(QPainter &painter, int w, int h, std::int32_t timeSpan, std::uint32_t t0);
    virtual void drawThresholds(QPainter &painter, int w, int h);
    virtual void drawData(QPainter &painter, int w, int h, std::int32_t timeSpan, std::uint32_t t0, int target);

    // The samples one paint draws: a snapshot of the live store, or a chart's own copy.
    virtual C_SampleImage samplesToPaint() const;

    // Takes the samples of a paint, sizes the chart to its parent and makes the background ready, with the title on
    // it when `titleUnderData`.
    void beginPaint(QPainter &painter, int &w, int &h, bool titleUnderData);
    // Makes ready what lies over the data: the title when `titleOverData`, the thresholds and the axes.
    void prepareOverData(int w, int h, std::int32_t timeSpan, bool titleOverData);
    // Draws the background, the data's marks that drawData left in the overlay and, with `withOverData`, the layer
    // over them.
    void drawLayers(QPainter &painter, bool withOverData);
    void drawOverData(QPainter &painter) const { _overData.draw(painter); }
    void drawTitle(QPainter &painter, int w, int h);
    // How far down the title starts on a w x h chart.
    virtual int titleTop(int w, int h) const;
    TimeAxis timeAxis() const;

    const QString _title;
    std::int32_t _averageDb = 0;
    C_SampleImage _paintImage; // what the current paint draws

    QBrush _backgroundBrush;
    QBrush _thresholdBrush;
    QPen _targetPens[3];
    C_ChartOverlay _overlay; // the data's marks of one colour, filled by drawData, drawn by drawLayers

private:
    // Background and title change only with the size; thresholds and axes with the settings and the time span.
    ns_Charts::C_CachedLayer _underData;
    ns_Charts::C_CachedLayer _overData;
};
