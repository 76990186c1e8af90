#include "C_DataRendererFilteredChart.h"

#include "ChartPainting.h"
#include "ChartTestSupport.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using namespace ChartTest;

const QColor kBackground(0xDCDCDC);
const QColor kBar(0x4682B4);
constexpr int kSize = 1000;  // bars 50 wide, circles of radius 22 centred at y 100
constexpr std::int32_t kEmpty = C_DataRendererFilteredChart::kEmptyWindow;

class FilteredChartTest : public ChartFixture {
protected:
    // Windows of target 0, ring positions from the write index on.
    void fillWindows()
    {
        C_SampleImage image;
        image.writeIndex = 77;
        auto set = [&image](int position, std::int32_t db) {
            image.records[0][static_cast<std::size_t>((77 + position) % 600)] = C_SampleRecord{100, 0, db, 1, 1};
        };
        for (int n = 30; n < 60; ++n) {
            set(n, 10);  // window 1: all 10
        }
        set(95, 20);  // window 3: one value among zeros
        for (int n = 210; n < 240; ++n) {
            set(n, -5);  // window 7: negative values only
        }
        for (int n = 270; n < 300; ++n) {
            set(n, n < 285 ? 30 : 10);  // window 9: half of them above 60 % of the maximum
        }
        store.assign(image);
    }

    // The circle of window j with its text, as the chart draws it, on the chart's background.
    static QImage referenceCircle(int j, const QString &text)
    {
        QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
        image.fill(kBackground);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(kBackground);
        painter.setPen(QPen(kBar, 2));
        painter.setFont(C_DataRendererFilteredChart::confidenceFont(22));
        const QRect box(25 - 22 + j * 50, 100 - 22, 44, 44);
        painter.drawEllipse(box);
        painter.drawText(box, Qt::AlignCenter | Qt::TextDontClip, text);
        return image;
    }

    static ::testing::AssertionResult circleMatches(const QImage &painted, int j, const QString &text)
    {
        const QImage reference = referenceCircle(j, text);
        const int cx = 25 + j * 50;
        for (int y = 100 - 19; y < 100 + 19; ++y) {
            for (int x = cx - 19; x < cx + 19; ++x) {
                if ((x - cx) * (x - cx) + (y - 100) * (y - 100) > 18 * 18) {
                    continue;
                }
                if (!colourNear(painted, x, y, reference.pixelColor(x, y), 2)) {
                    return colourNear(painted, x, y, reference.pixelColor(x, y), 2) << " in the circle " << j;
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
};

TEST_F(FilteredChartTest, WindowsTakeTheMeanOfTheirValuesAboveSixTenthsOfTheirMaximum)
{
    fillWindows();
    C_DataRendererFilteredChart chart(nullptr);
    chart.computeFiltered();
    struct Window {
        int index;
        std::int32_t value;
        std::int32_t confidence;
    };
    const Window windows[] = {
        {0, kEmpty, 0}, {1, 10, 100}, {3, 20, 3}, {5, kEmpty, 0}, {7, kEmpty, 0}, {9, 30, 50}, {19, kEmpty, 0},
    };
    for (const Window &w : windows) {
        for (int n = w.index * 30; n < w.index * 30 + 30; ++n) {
            EXPECT_EQ(chart.filteredRecords()[static_cast<std::size_t>(n)], w.value) << n;
            EXPECT_EQ(chart.confidence()[static_cast<std::size_t>(n)], w.confidence) << n;
        }
    }
    // Empty and negative windows do not count in the average.
    chart.computeSummary();
    EXPECT_EQ(chart.averageDb(), 20);

    store.reset();
    chart.computeFiltered();
    chart.computeSummary();
    EXPECT_EQ(chart.averageDb(), 0);
}

TEST_F(FilteredChartTest, ConfidenceSetsTheBarOpacity)
{
    const std::pair<std::int32_t, double> cases[] = {
        {0, 0.0},  {10, 0.0}, {11, 0.1}, {20, 0.1}, {21, 0.2}, {30, 0.2},  {31, 0.4},
        {40, 0.4}, {41, 0.8}, {50, 0.8}, {51, 0.9}, {60, 0.9}, {61, 1.0}, {100, 1.0},
    };
    for (const auto &[confidence, alpha] : cases) {
        EXPECT_EQ(C_DataRendererFilteredChart::barAlpha(confidence), alpha) << confidence;
    }
}

TEST_F(FilteredChartTest, BarsAndPercentagesShowTheWindows)
{
    fillWindows();
    Host<C_DataRendererFilteredChart> host(QSize(kSize, kSize));
    const QImage painted = host.render();

    // Window 1: confidence 100, a fully opaque bar up to 10 dB (y 750).
    EXPECT_TRUE(colourNear(painted, 75, 850, kBar));
    EXPECT_TRUE(colourNear(painted, 75, 740, kBackground));
    // Window 3: confidence 3, an outline up to 20 dB without fill.
    EXPECT_TRUE(colourNear(painted, 175, 700, kBackground));
    EXPECT_TRUE(colourNear(painted, 150, 700, blend(kBackground, kBar, 0.5), 4));
    EXPECT_TRUE(colourNear(painted, 175, 500, blend(kBackground, kBar, 0.5), 4));
    // Window 9: confidence 50, at 0.8 up to 30 dB.
    EXPECT_TRUE(colourNear(painted, 475, 850, blend(kBackground, kBar, 0.8)));
    EXPECT_TRUE(colourNear(painted, 475, 300, blend(kBackground, kBar, 0.8)));
    // Windows of zeros or of negative values: no bar.
    EXPECT_TRUE(colourNear(painted, 275, 850, kBackground));
    EXPECT_TRUE(colourNear(painted, 375, 850, kBackground));

    EXPECT_TRUE(circleMatches(painted, 1, QStringLiteral("100%")));
    EXPECT_TRUE(circleMatches(painted, 3, QStringLiteral("3%")));
    EXPECT_TRUE(circleMatches(painted, 9, QStringLiteral("50%")));
    EXPECT_FALSE(circleMatches(painted, 3, QStringLiteral("30%")));
    // No circle where nothing agrees.
    for (int j : {0, 5, 7}) {
        EXPECT_TRUE(colourNear(painted, 25 + j * 50, 78, kBackground)) << j;
        EXPECT_TRUE(colourNear(painted, 25 + j * 50, 100, kBackground)) << j;
    }
}

// Every window at 100 %, the widest text: a percentage shows only where it is whole, at a legible size, and clear of
// its neighbours' texts; elsewhere the circle alone says the window agrees.
TEST_F(FilteredChartTest, PercentagesAreDrawnOnlyWholeLegibleAndApart)
{
    C_SampleImage image;
    for (C_SampleRecord &record : image.records[0]) {
        record = C_SampleRecord{100, 0, 10, 1, 1};
    }
    store.assign(image);
    settings->samplesPersistence = 0;
    // Blue over the grey background: the circles and their texts, not the grey grid or the red shade.
    const auto inked = [](const QImage &painted, int x, int y) {
        const QColor c = painted.pixelColor(x, y);
        return c.blue() - c.red() > 30;
    };
    const QString widest = QStringLiteral("100%");
    for (const int w : {262, 300, 335, 411, 472, 600, 1000, 1920}) {
        SCOPED_TRACE(w);
        constexpr int h = 600;
        const int r = w / 45;
        const int barW = w / C_DataRendererFilteredChart::kWindows;
        const int yC = h / 10;
        const QFont font = C_DataRendererFilteredChart::confidenceFont(r);
        EXPECT_GE(QFontInfo(font).pixelSize(), C_DataRendererFilteredChart::kSmallestConfidencePixels);
        EXPECT_GE(C_DataRendererFilteredChart::kSmallestConfidencePixels, 9);
        const bool shown = C_DataRendererFilteredChart::confidenceTextFits(QFontMetrics(font).horizontalAdvance(widest),
                                                                           barW);
        if (w >= 1900) {
            EXPECT_EQ(font, ns_Charts::labelFont());  // a wide chart keeps the labels' size
        }
        if (w <= 335) {
            EXPECT_FALSE(shown);  // the customer's default size: circles only
        }
        if (w >= 600) {
            EXPECT_TRUE(shown);
        }
        Host<C_DataRendererFilteredChart> host(QSize(w, h));
        const QImage painted = host.render();
        for (int j = 0; j < C_DataRendererFilteredChart::kWindows; ++j) {
            // Inside the circle's outline: the text, or nothing.
            const int cx = barW / 2 + j * barW;
            bool ink = false;
            for (int y = yC - r + 3; y <= yC + r - 3; ++y) {
                for (int x = cx - r + 3; x <= cx + r - 3; ++x) {
                    if ((x - cx) * (x - cx) + (y - yC) * (y - yC) < (r - 3) * (r - 3)) {
                        ink = ink || inked(painted, x, y);
                    }
                }
            }
            EXPECT_EQ(ink, shown) << "window " << j;
            // The column between two windows stays free of either text, away from the circles' own outlines (the
            // last window lies under the title).
            if (j >= 1 && j <= 18) {
                const int x = j * barW;
                for (int y = yC - r - 2; y <= yC + r + 2; ++y) {
                    const auto away = [&](int centre) {
                        return (x - centre) * (x - centre) + (y - yC) * (y - yC) > (r + 3) * (r + 3);
                    };
                    if (away(cx) && away(cx - barW)) {
                        EXPECT_FALSE(inked(painted, x, y)) << "window " << j << " row " << y;
                    }
                }
            }
        }
    }
}

TEST_F(FilteredChartTest, ThresholdAndPersistenceShadeOverTheBars)
{
    fillWindows();
    settings->rcsThreshold = 20;
    settings->samplesPersistence = 60;  // the first 100 pixels
    Host<C_DataRendererFilteredChart> host(QSize(kSize, kSize));
    const QImage painted = host.render();
    EXPECT_TRUE(colourNear(painted, 75, 850, blend(kBar, QColor(0xB22222), 0.2)));
    EXPECT_TRUE(colourNear(painted, 75, 300, blend(kBackground, QColor(0xB22222), 0.2)));
    EXPECT_TRUE(colourNear(painted, 475, 850, blend(blend(kBackground, kBar, 0.8), QColor(0xB22222), 0.2)));
    EXPECT_TRUE(colourNear(painted, 475, 300, blend(kBackground, kBar, 0.8)));
}

} // namespace
