// The live ring of target 0 reduced to twenty windows of 30 positions: each window's value is the mean of its
// values above 60 % of its maximum, drawn as one bar whose opacity shows how many samples agree, with that share
// as a percentage above it.
#pragma once

#include "C_DataRendererInstantRCS.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>

#include <array>

class C_DataRendererFilteredChart : public C_DataRendererInstantRCS {
    Q_OBJECT

public:
    static constexpr int kWindows = 20;
    static constexpr int kWindowSize = 30;
    // The value of a window without any value above its threshold.
    static constexpr std::int32_t kEmptyWindow = std::numeric_limits<std::int32_t>::min();

    explicit C_DataRendererFilteredChart(QWidget *parent);

    // Filters the ring of target 0 of the live store.
    void computeFiltered();
    // The mean of the positive window values, truncated; 0 without any.
    void computeSummary();

    const std::array<std::int32_t, C_SampleImage::kSlots> &filteredRecords() const { return _filteredRecords; }
    const std::array<std::int32_t, C_SampleImage::kSlots> &confidence() const { return _confidence; }

    // The fill opacity of a window's bar for its confidence.
    static double barAlpha(std::int32_t confidence);

    // The font of the percentages in circles of radius r: the label font, made smaller where "100%" would not fit
    // across a circle, but never below a legible size.
    static QFont confidenceFont(int r);
    static constexpr int kSmallestConfidencePixels = 9;
    // Whether a percentage of `textWidth` pixels is drawn over its circle in windows barW wide: only whole, clear
    // of the neighbouring windows' texts (it may run over its circle's edge).
    static bool confidenceTextFits(int textWidth, int barW) { return textWidth <= barW - 2; }

protected:
    void paintEvent(QPaintEvent *event) override;
    using C_DataRendererInstantRCS::drawData;
    void drawData(QPainter &painter, int w, int h, std::int32_t timeSpan, std::uint32_t t0, int target) override;

private:
    void computeFilteredFrom(const C_SampleImage &image);

    // The circle of a percentage, drawn once for its radius and copied for every window.
    const QImage &confidenceCircle(int r);

    int _confidenceRadius = -1;  // the radius _confidenceFont was chosen for
    QFont _confidenceFont;
    QFontMetrics _confidenceMetrics{QFont()};
    QImage _circle;
    int _circleRadius = -1;

    std::array<std::int32_t, C_SampleImage::kSlots> _filteredRecords{};
    std::array<std::int32_t, C_SampleImage::kSlots> _confidence{};
};
