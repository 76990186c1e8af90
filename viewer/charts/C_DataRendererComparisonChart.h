// The compensated RCS of target 0 of a loaded .rcs file as bars, from its first positive sample on, for the
// file comparison window.
#pragma once

#include "C_DataRendererInstantRCS.h"

class C_DataRendererComparisonChart : public C_DataRendererInstantRCS {
    Q_OBJECT

public:
    explicit C_DataRendererComparisonChart(QWidget *parent);

    void setSamples(const C_SampleImage &image);

protected:
    void drawAxes(QPainter &painter, int w, int h, std::int32_t timeSpan) override;
    void drawThresholds(QPainter &painter, int w, int h) override;
    using C_DataRendererInstantRCS::drawData;
    void drawData(QPainter &painter, int w, int h, std::int32_t timeSpan, std::uint32_t t0, int target) override;
    C_SampleImage samplesToPaint() const override;

private:
    C_SampleImage _samples;
};
