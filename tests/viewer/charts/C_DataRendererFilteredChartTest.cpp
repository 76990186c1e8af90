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
constexpr int kSize = 1000; // bars 50 wide, circles of radius 22 centred at y 100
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
            set(n, 10); // window 1: all 10
        }
        set(95, 20); // window 3: one value among zeros
        for (int n = 210; n < 240; ++n) {
            set(n, -5); // window 7: negative values only
        }
        for (int n = 270; n < 300; ++n) {
            set(n, n < 285 ? 30 : 10); // window 9: half of them above 60 % of the maximum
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
        {0, 0.0},  {10, 0.0}, {11, 0.1}, {20, 0.1}, {21, 0.2}, {30, 0.2}, {31, 0.4},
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

// Mark j with its text as the layout says it is drawn: a circle with the percentage across it, or a rounded mark
// over a group of windows with the percentage upright in it, centred; on the chart's background.
QImage referenceMark(QSize size, const C_DataRendererFilteredChart::ConfidenceLayout &layout, int j,
                     const QString &text)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(kBackground);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(kBackground);
    painter.setPen(QPen(kBar, 2));
    painter.setFont(layout.font);
    const QRect box = layout.markOf(j, size.width() / C_DataRendererFilteredChart::kWindows);
    if (layout.across) {
        painter.drawEllipse(box);
    } else {
        const double round = std::min(box.width(), box.height()) / 2.0;
        painter.drawRoundedRect(box, round, round);
    }
    painter.drawText(box, Qt::AlignCenter | Qt::TextDontClip, text);
    return image;
}

// The chart's sizes in the main window at the default sizes, from 1024 x 768 to 1920 x 1080, with and without the
// advanced charts, and a few beyond: every mark's percentage is drawn, whole, at a legible size, inside its own
// mark, clear of its outline and of its neighbours and of the 30 dB label. Where "100%" fits across a window each
// window has its circle; elsewhere a mark over a group of windows shows their mean, upright in the label font, and
// the marks have room between them.
TEST_F(FilteredChartTest, EveryMarkShowsItsPercentageWholeLegibleAndApart)
{
    const std::int32_t confidences[] = {100, 3,   50, 100, 63, 3,   100, 10,  96,  100,
                                        6,   100, 30, 100, 3,  100, 43,  100, 100, 100};
    C_SampleImage image;
    for (int j = 0; j < C_DataRendererFilteredChart::kWindows; ++j) {
        // n values of 10 among zeros give a confidence of n x 100 / 30.
        const int agreeing = (confidences[j] * 30 + 99) / 100;
        for (int n = 0; n < agreeing; ++n) {
            image.records[0][static_cast<std::size_t>(j * 30 + n)] = C_SampleRecord{100, 0, 10, 1, 1};
        }
    }
    store.assign(image);
    settings->samplesPersistence = 0;
    const int labelPixels = QFontInfo(ns_Charts::labelFont()).pixelSize();
    for (const QSize size :
         {QSize(258, 171), QSize(252, 215), QSize(322, 171), QSize(262, 300), QSize(300, 230), QSize(338, 320),
          QSize(411, 250), QSize(472, 400), QSize(600, 330), QSize(1000, 600), QSize(1920, 600)}) {
        const int w = size.width();
        const int h = size.height();
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const int barW = w / C_DataRendererFilteredChart::kWindows;
        const int r = w / 45;
        const C_DataRendererFilteredChart::ConfidenceLayout layout =
            C_DataRendererFilteredChart::confidenceLayout(w, h);
        EXPECT_GE(QFontInfo(layout.font).pixelSize(), 9);
        EXPECT_EQ(layout.marks() * layout.group, C_DataRendererFilteredChart::kWindows);
        if (w >= 600) {
            // The wide charts as they were: a circle per window.
            EXPECT_TRUE(layout.across);
            EXPECT_EQ(layout.group, 1);
            EXPECT_EQ(layout.mark, QSize(2 * r, 2 * r));
            EXPECT_EQ(layout.centreY, h / 10);
            EXPECT_LE(layout.mark.width(), barW - 2);
        } else {
            EXPECT_FALSE(layout.across);
            EXPECT_EQ(QFontInfo(layout.font).pixelSize(), labelPixels);
            // "100%" inside the outline with air around its letters, and room between two marks' outlines.
            const QRect widest = QFontMetrics(layout.font).tightBoundingRect(QStringLiteral("100%"));
            EXPECT_GE(layout.mark.width(), widest.width() + 2 * (2 + 2));
            EXPECT_GE(layout.mark.height(), widest.height() + 2 * (2 + 2));
            EXPECT_GE(layout.markOf(1, barW).left() - layout.markOf(0, barW).right() - 1,
                      C_DataRendererFilteredChart::kMarkGap);
            const int labelTop = h - (h * 30) / 40 + 5 - QFontMetrics(ns_Charts::labelFont()).ascent();
            EXPECT_LT(layout.markOf(0, barW).bottom() + 1, labelTop);
        }
        for (int j = 0; j < layout.marks(); ++j) {
            EXPECT_TRUE(QRect(1, 1, w - 2, h - 2).contains(layout.markOf(j, barW))) << j;
        }

        Host<C_DataRendererFilteredChart> host(size);
        const QImage painted = host.render();
        for (int j = 0; j < layout.marks(); ++j) {
            int sum = 0;
            for (int window = j * layout.group; window < (j + 1) * layout.group; ++window) {
                ASSERT_EQ(host.chart->confidence()[static_cast<std::size_t>(window * 30)], confidences[window]);
                sum += confidences[window];
            }
            const int share = sum / layout.group;
            const QString text = QString::number(share) + QStringLiteral("%");
            const QImage reference = referenceMark(size, layout, j, text);
            // Inside the mark's outline: its text and nothing else.
            const QRect inside = layout.markOf(j, barW).adjusted(3, 3, -3, -3);
            bool matches = true;
            for (int y = inside.top(); y <= inside.bottom() && matches; ++y) {
                for (int x = inside.left(); x <= inside.right() && matches; ++x) {
                    if (layout.across && QPoint(x - inside.center().x(), y - inside.center().y()).manhattanLength() >
                                             inside.width() / 2) {
                        continue; // the circle's corners
                    }
                    if (!layout.across &&
                        (x < inside.left() + inside.height() / 2 || x > inside.right() - inside.height() / 2)) {
                        continue; // the rounded ends
                    }
                    if (x % (w / 5) <= 1 || x % (w / 5) >= w / 5 - 1) {
                        continue; // the dotted grid of the time axis, drawn over the chart
                    }
                    matches = colourNear(painted, x, y, reference.pixelColor(x, y), 3);
                }
            }
            EXPECT_TRUE(matches) << "mark " << j << " \"" << text.toStdString() << "\"";
            // Another percentage would look different.
            const QImage other =
                referenceMark(size, layout, j, QString::number(share == 100 ? 30 : 100) + QStringLiteral("%"));
            bool differs = false;
            for (int y = inside.top(); y <= inside.bottom() && !differs; ++y) {
                for (int x = inside.left(); x <= inside.right() && !differs; ++x) {
                    differs = !colourNear(other, x, y, reference.pixelColor(x, y), 40);
                }
            }
            EXPECT_TRUE(differs) << "mark " << j;
        }
    }
}

// The title runs down beside the percentages, never across the last window's.
TEST_F(FilteredChartTest, TheTitleStartsBelowTheLastWindowsPercentage)
{
    for (const QSize size : {QSize(252, 215), QSize(338, 320), QSize(1000, 600)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const int w = size.width();
        const int h = size.height();
        const auto layout = C_DataRendererFilteredChart::confidenceLayout(w, h);
        const QRect last = layout.markOf(layout.marks() - 1, w / 20).adjusted(-1, -1, 1, 1);
        QWidget parent;
        parent.resize(size);
        C_DataRendererFilteredChart chart(&parent);
        // Where the title's letters lie at its usual top, and where they lie now. (On a narrow chart the last mark
        // may end short of the title.)
        const auto usual = C_DataRendererInstantRCS::titlePlace(w, h, chart.title());
        if (!usual.letters.intersects(last)) {
            EXPECT_LT(size.width(), 600);
            continue;
        }
        QImage painted(size, QImage::Format_ARGB32_Premultiplied);
        painted.fill(Qt::white);
        store.reset();
        chart.render(&painted);
        // The grey of the title's letters does not reach into the mark's column above its bottom.
        for (int y = 2; y <= last.bottom(); ++y) {
            for (int x = usual.letters.left(); x <= std::min(usual.letters.right(), w - 3); ++x) {
                EXPECT_GT(qGray(painted.pixel(x, y)), 0x78) << x << "," << y;
            }
        }
    }
}

// The least height that keeps a chart's title whole inside it, below the filtered chart's percentages: the window
// never makes a chart lower. One pixel less and the title would be cut (or shrunk below a legible size).
TEST_F(FilteredChartTest, AtItsUsableHeightTheTitleIsWholeAndOnePixelLessItIsNot)
{
    QWidget parent;
    C_DataRendererFilteredChart filtered(&parent);
    C_DataRendererInstantRCS rcs(&parent, QStringLiteral("Gefiltertes Diagramm"));
    for (const C_DataRendererInstantRCS *chart : {static_cast<const C_DataRendererInstantRCS *>(&filtered),
                                                  static_cast<const C_DataRendererInstantRCS *>(&rcs)}) {
        for (const int w : {200, 338, 1000}) {
            SCOPED_TRACE(chart->title().toStdString() + " " + std::to_string(w));
            const int h = chart->usableHeight(w);
            EXPECT_GT(h, C_DataRendererInstantRCS::kTitleTop);
            EXPECT_LT(h, 400);
            for (const int height : {h, h + 1, h + 50}) {
                parent.resize(w, height);
                const C_DataRendererInstantRCS::TitlePlace place = chart->currentTitlePlace();
                EXPECT_EQ(place.text, chart->title()) << height;
                EXPECT_TRUE(QRect(1, 1, w - 2, height - 2).contains(place.letters)) << height;
                EXPECT_GE(QFontInfo(place.font).pixelSize(), C_DataRendererInstantRCS::kSmallestTitlePixels);
            }
            parent.resize(w, h - 1);
            const C_DataRendererInstantRCS::TitlePlace cut = chart->currentTitlePlace();
            EXPECT_FALSE(cut.text == chart->title() && QRect(1, 1, w - 2, h - 3).contains(cut.letters));
        }
    }
}

TEST_F(FilteredChartTest, ThresholdAndPersistenceShadeOverTheBars)
{
    fillWindows();
    settings->rcsThreshold = 20;
    settings->samplesPersistence = 60; // the first 100 pixels
    Host<C_DataRendererFilteredChart> host(QSize(kSize, kSize));
    const QImage painted = host.render();
    EXPECT_TRUE(colourNear(painted, 75, 850, blend(kBar, QColor(0xB22222), 0.2)));
    EXPECT_TRUE(colourNear(painted, 75, 300, blend(kBackground, QColor(0xB22222), 0.2)));
    EXPECT_TRUE(colourNear(painted, 475, 850, blend(blend(kBackground, kBar, 0.8), QColor(0xB22222), 0.2)));
    EXPECT_TRUE(colourNear(painted, 475, 300, blend(kBackground, kBar, 0.8)));
}

} // namespace
