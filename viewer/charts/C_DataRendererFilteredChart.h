// The live ring of target 0 reduced to twenty windows of 30 positions: each window's value is the mean of its
// values above 60 % of its maximum, drawn as one bar whose opacity shows how many samples agree, with that share
// as a percentage above it (above a group of windows on a narrow chart).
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
    // Whether a percentage of `textWidth` pixels fits across its circle in windows barW wide: whole, clear of the
    // neighbouring windows' texts (it may run over its circle's edge).
    static bool confidenceTextFits(int textWidth, int barW) { return textWidth <= barW - 2; }

    // How the percentages of a w x h chart are drawn. Where "100%" fits across a window, each window's percentage
    // lies across its circle. On narrower charts a percentage across one window would be too small to read, and
    // one run downwards too: there a mark stands over a group of neighbouring windows (2, 4, 5, 10 or 20 of them, as
    // few as leave room between the marks) with the share of the group's samples that agree, the mean of its
    // windows' percentages, in the label font, upright and with its "%", in a rounded mark that keeps its outline
    // clear of the digits.
    static constexpr int kMarkGap = 4;     // between two marks' outlines
    static constexpr int kMarkPadding = 3; // between the digits and the inside of the outline
    struct ConfidenceLayout {
        QFont font;
        bool across;   // a circle per window, else a rounded mark per group of windows
        QSize mark;    // the circle's or the mark's size
        int centreY;   // the row's centre: a tenth of the height down, lower where the mark would leave the chart
        int group = 1; // windows per mark
        int marks() const { return kWindows / group; }
        // The box of mark j, centred over its group of windows.
        QRect markOf(int j, int barW) const
        {
            const int span = group * barW;
            return QRect(span / 2 + j * span - mark.width() / 2, centreY - mark.height() / 2, mark.width(),
                         mark.height());
        }
    };
    static ConfidenceLayout confidenceLayout(int w, int h);

protected:
    void paintEvent(QPaintEvent *event) override;
    using C_DataRendererInstantRCS::drawData;
    void drawData(QPainter &painter, int w, int h, std::int32_t timeSpan, std::uint32_t t0, int target) override;
    // Below the last window's percentage where the title would cross it.
    int titleTop(int w, int h) const override;

private:
    void computeFilteredFrom(const C_SampleImage &image);

    // The share shown by mark j of `layout`: the mean of its windows' percentages; 0 where none has a value.
    std::int32_t markShare(const ConfidenceLayout &layout, int j) const;
    // The mark of a percentage, drawn once for its size and copied for every window.
    const QImage &confidenceMark(QSize mark, bool circle);
    void drawPercentages(QPainter &painter, int w, int h);

    QSize _layoutSize; // the chart size _layout was made for
    ConfidenceLayout _layout;
    QFontMetrics _confidenceMetrics{QFont()};
    QImage _mark;
    QSize _markSize;
    bool _markIsCircle = false;

    std::array<std::int32_t, C_SampleImage::kSlots> _filteredRecords{};
    std::array<std::int32_t, C_SampleImage::kSlots> _confidence{};
};
