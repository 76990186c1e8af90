/*
 * Supplies an RCS chart base class with a stored set of samples, its own axes and its bars. The
 * base gets the samples through samplesToPaint, while drawData reads them from the paint image and
 * only fills the overlay, without drawing it.
 */
#include "C_DataRendererComparisonChart.h"

#include <QPainter>

#include <algorithm>

using namespace ns_Charts;

C_DataRendererComparisonChart::C_DataRendererComparisonChart(QWidget *parent)
    : C_DataRendererInstantRCS(parent, tr("normalized RCS"))
{
}

void C_DataRendererComparisonChart::setSamples(const C_SampleImage &image)
{
    _samples = image;
}

C_SampleImage C_DataRendererComparisonChart::samplesToPaint() const
{
    return _samples;
}

void C_DataRendererComparisonChart::drawAxes(QPainter &painter, int w, int h, std::int32_t)
{
    painter.setPen(axisPen());
    painter.drawLine(0, h - 2, w, h - 2);
    painter.setFont(labelFont());
    for (int k = 0; k <= 9; ++k) {
        // The division drops the remainder: at w = 805 the lines are 80 pixels apart and the last
        // is at 720.
        const int x = k * (w / 10);
        painter.setPen(gridPen());
        painter.drawLine(x, 0, x, h);
        painter.setPen(labelPen());
        painter.drawText(QPoint(x + 3, h - 5), QString::number(60 * k) + QStringLiteral("smp"));
    }
    drawLevelGrid(painter, w, h);
}

// Empty on purpose of the override: this chart draws no thresholds.
void C_DataRendererComparisonChart::drawThresholds(QPainter &, int, int) {}

void C_DataRendererComparisonChart::drawData(QPainter &, int w, int h, std::int32_t, std::uint32_t, int target)
{
    const QPen &pen = _targetPens[target];
    // The overlay ignores the alpha of its colour, so the pen's opacity has to enter through the
    // line's depths.
    const C_ChartOverlay::Line line = C_ChartOverlay::lineAcross(pen.color().alphaF(), 1);
    _overlay.begin(w, h, pen.color().rgb());
    const auto &records = _paintImage.records[static_cast<std::size_t>(target)];
    int first = 0;
    // Only leading records are skipped; later ones keep their place as gaps. Without any positive
    // record, first reaches kSlots and no bar is added.
    while (first < C_SampleImage::kSlots && records[static_cast<std::size_t>(first)].rcsDb <= 0) {
        ++first;
    }
    // The file's first positive sample lies one step left of the left edge.
    for (int j = 0; first + j < C_SampleImage::kSlots; ++j) {
        const C_SampleRecord &record = records[static_cast<std::size_t>(first + j)];
        const int x = ((j - 1) * w) / C_SampleImage::kSlots;
        // A top of h lies below the last row, so a zero record adds nothing.
        const int top = record.rcsDb == 0 ? h : std::min(valueToY(h, record.rcsDb), h);
        for (std::size_t k = 0; k < line.depths.size(); ++k) {
            _overlay.addColumnToBottom(x + line.offset + static_cast<int>(k), top, line.depths[k]);
        }
    }
}
