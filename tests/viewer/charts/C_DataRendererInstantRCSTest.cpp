#include "C_DataRendererComparisonChart.h"
#include "C_DataRendererInstantRCS.h"

#include "ChartTestSupport.h"

#include <QFontInfo>

#include <gtest/gtest.h>

namespace {

using namespace ChartTest;

const QColor kBackground(0xDCDCDC);
const QColor kBar(0x4682B4);

QColor shaded()
{
    return blend(kBackground, QColor(0xB22222), 0.2);
}

// Whether a column shows a dotted grid line somewhere between two rows.
bool columnHasGridLine(const QImage &image, int x, int y0, int y1)
{
    for (int y = y0; y < y1; ++y) {
        if (!colourNear(image, x, y, kBackground, 8)) {
            return true;
        }
    }
    return false;
}

class InstantRCSTest : public ChartFixture {};

TEST_F(InstantRCSTest, ValueToYMapsZeroToFortyDbOntoTheHeight)
{
    ensureApplication();
    C_DataRendererInstantRCS chart(nullptr, QStringLiteral("RCS chart"));
    EXPECT_EQ(chart.valueToY(400, 20), 200);
    EXPECT_EQ(chart.valueToY(400, 40), 0);
    EXPECT_EQ(chart.valueToY(400, 0), 400);
    EXPECT_EQ(chart.valueToY(400, 10), 300);
    // A value no sensor gives is saturated, not overflowed.
    EXPECT_EQ(chart.valueToY(1025, 2000000000), -ns_Charts::kPixelLimit);
    EXPECT_EQ(chart.valueToY(1025, -2147483647 - 1), ns_Charts::kPixelLimit);
}

TEST_F(InstantRCSTest, BarsStandAtTheirRingPositionUpToTheirValue)
{
    C_SampleImage image;
    image.writeIndex = 200;
    image.records[0][(200 + 150) % 600] = C_SampleRecord{100, 0, 30, 1, 1}; // ring position 150
    image.records[0][(200 + 451) % 600] = C_SampleRecord{100, 0, 12, 1, 1}; // ring position 451
    store.assign(image);
    Host<C_DataRendererInstantRCS> host(QSize(600, 400), QStringLiteral("RCS chart"));
    const QImage painted = host.render();

    // A one-pixel line on a pixel edge covers half of each pixel beside it.
    for (const auto &[x, top] : {std::pair{150, 100}, std::pair{451, 280}}) {
        for (int y : {top + 5, 390 - 10}) {
            if (y == 300) {
                continue;
            }
            EXPECT_TRUE(colourNear(painted, x - 1, y, blend(kBackground, kBar, 0.5), 4)) << x << ", " << y;
            EXPECT_TRUE(colourNear(painted, x, y, blend(kBackground, kBar, 0.5), 4)) << x << ", " << y;
        }
        EXPECT_TRUE(colourNear(painted, x, top - 5, kBackground)) << "above the bar at " << x;
    }
    EXPECT_TRUE(colourNear(painted, 300, 150, kBackground));
}

// The title runs down the right edge at 98 % of the width where its letters fit there; on a narrower chart it moves
// in so that every letter stays inside; on a lower one it gets smaller, down to a legible size, and only a chart too
// low even for that shows it elided.
TEST_F(InstantRCSTest, TitleStaysWholeInsideTheChartAtEveryWidth)
{
    const QString title = QStringLiteral("Gefiltertes Diagramm");
    // The darkest pixels of the grey text, not the lighter grid or the background.
    const auto inked = [](const QImage &painted, int x, int y) { return qGray(painted.pixel(x, y)) < 0x78; };
    for (const QSize size : {QSize(180, 400), QSize(262, 500), QSize(335, 600), QSize(699, 400), QSize(1000, 400),
                             QSize(2540, 500), QSize(400, 90), QSize(262, 120), QSize(262, 150), QSize(338, 171)}) {
        SCOPED_TRACE(std::to_string(size.width()) + "x" + std::to_string(size.height()));
        const int w = size.width();
        const int h = size.height();
        const C_DataRendererInstantRCS::TitlePlace place = C_DataRendererInstantRCS::titlePlace(w, h, title);
        EXPECT_TRUE(QRect(1, 1, w - 2, h - 2).contains(place.letters))
            << place.letters.x() << "," << place.letters.y() << " " << place.letters.width() << "x"
            << place.letters.height();
        EXPECT_GE(QFontInfo(place.font).pixelSize(), C_DataRendererInstantRCS::kSmallestTitlePixels);
        EXPECT_GE(C_DataRendererInstantRCS::kSmallestTitlePixels, 9);
        QFont smallest = ns_Charts::labelFont();
        smallest.setPixelSize(C_DataRendererInstantRCS::kSmallestTitlePixels);
        if (QFontMetrics(ns_Charts::labelFont()).horizontalAdvance(title) <= h - 14) {
            EXPECT_EQ(place.text, title);
            EXPECT_EQ(place.font, ns_Charts::labelFont());
        } else if (QFontMetrics(smallest).horizontalAdvance(title) <= h - 14) {
            EXPECT_EQ(place.text, title); // whole, smaller
            EXPECT_LT(QFontInfo(place.font).pixelSize(), QFontInfo(ns_Charts::labelFont()).pixelSize());
            EXPECT_LE(place.letters.bottom(), h - 2);
        } else {
            EXPECT_TRUE(place.text.endsWith(QChar(0x2026))) << place.text.toStdString();
        }
        if (w >= 1000) {
            EXPECT_EQ(place.baseline, QPoint((98 * w) / 100, 12)); // its place, where it fits
        }
        // Painted where the place says, and nothing of it right of its letters.
        Host<C_DataRendererInstantRCS> host(size, title);
        const QImage painted = host.render();
        bool ink = false;
        for (int y = place.letters.top(); y <= place.letters.bottom(); ++y) {
            for (int x = place.letters.left(); x <= place.letters.right(); ++x) {
                ink = ink || inked(painted, x, y);
            }
            for (int x = place.letters.right() + 2; x < w - 1; ++x) {
                EXPECT_FALSE(inked(painted, x, y)) << x << "," << y;
            }
        }
        EXPECT_TRUE(ink);
    }
}

TEST_F(InstantRCSTest, PersistenceAndThresholdShadeTheChart)
{
    settings->samplesPersistence = 300;
    settings->rcsThreshold = 20;
    Host<C_DataRendererInstantRCS> host(QSize(600, 400), QStringLiteral("RCS chart"));
    const QImage painted = host.render();
    // Left half in full height; on the right half the band below 20 dB (y 200 to 400).
    for (int y : {30, 150, 250, 350}) {
        EXPECT_TRUE(colourNear(painted, 60, y, shaded())) << y;
        EXPECT_TRUE(colourNear(painted, 290, y, shaded())) << y;
    }
    EXPECT_TRUE(colourNear(painted, 310, 150, kBackground));
    EXPECT_TRUE(colourNear(painted, 420, 190, kBackground));
    EXPECT_TRUE(colourNear(painted, 420, 210, shaded()));
    EXPECT_TRUE(colourNear(painted, 550, 350, shaded()));

    // Nothing shaded with neither set.
    settings->samplesPersistence = 0;
    settings->rcsThreshold = 0;
    const QImage plain = host.render();
    EXPECT_TRUE(colourNear(plain, 60, 150, kBackground));
    EXPECT_TRUE(colourNear(plain, 420, 350, kBackground));
}

TEST_F(InstantRCSTest, EmptyStoreDrawsOneTimeLineEveryTenthOfTheWidth)
{
    C_RangesStatistics::instance().xAxisBySample = false;
    Host<C_DataRendererInstantRCS> host(QSize(600, 400), QStringLiteral("RCS chart"));
    const QImage painted = host.render();
    for (int k = 1; k < 10; ++k) {
        EXPECT_TRUE(columnHasGridLine(painted, 60 * k, 20, 80)) << k;
        EXPECT_FALSE(columnHasGridLine(painted, 60 * k + 30, 20, 80)) << k;
    }
}

TEST_F(InstantRCSTest, AxesFollowTheTimeSpanAndTheMode)
{
    // The axes are drawn once and kept: a new span, or the other mode, shows at the next paint.
    C_RangesStatistics::instance().xAxisBySample = false;
    Host<C_DataRendererInstantRCS> host(QSize(600, 400), QStringLiteral("RCS chart"));
    QImage painted = host.render();
    EXPECT_TRUE(columnHasGridLine(painted, 60, 20, 80));
    EXPECT_FALSE(columnHasGridLine(painted, 30, 20, 80));

    C_SampleImage image; // 20 s across the ring: one line every 30 pixels
    image.records[0][0].timestamp = 1000;
    image.records[0][599].timestamp = 21000;
    store.assign(image);
    painted = host.render();
    EXPECT_TRUE(columnHasGridLine(painted, 30, 20, 80));
    EXPECT_TRUE(columnHasGridLine(painted, 90, 20, 80));

    C_RangesStatistics::instance().xAxisBySample = true; // one line every 120 pixels
    painted = host.render();
    EXPECT_FALSE(columnHasGridLine(painted, 90, 20, 80));
    EXPECT_TRUE(columnHasGridLine(painted, 120, 20, 80));
}

TEST_F(InstantRCSTest, TimeAxisSpansLongerThan25Minutes)
{
    // 30 minutes across the ring: offsets times 1416 pixels pass 2^31.
    C_RangesStatistics::instance().xAxisBySample = false;
    C_SampleImage image;
    image.writeIndex = 0;
    const std::uint64_t start = 4294000000ull; // the low 32 bits wrap during the ring
    for (int i = 0; i < 600; ++i) {
        image.records[0][static_cast<std::size_t>(i)] = C_SampleRecord{100, 0, 0, start + 3000ull * i, 1};
    }
    image.records[0][550].rcsDb = 30;
    store.assign(image);
    Host<C_DataRendererInstantRCS> host(QSize(1416, 1025), QStringLiteral("RCS chart"));
    const QImage painted = host.render();
    const int x = static_cast<int>(550ll * 3000 * 1416 / (599ll * 3000)); // 1300
    EXPECT_TRUE(colourNear(painted, x - 1, 500, blend(kBackground, kBar, 0.5), 4));
    EXPECT_TRUE(colourNear(painted, x, 500, blend(kBackground, kBar, 0.5), 4));
    EXPECT_TRUE(colourNear(painted, x, 200, kBackground));
}

TEST_F(InstantRCSTest, AverageOfThePositiveValuesOfTarget0)
{
    C_DataRendererInstantRCS chart(nullptr, QStringLiteral("RCS chart"));
    chart.computeAverage();
    EXPECT_EQ(chart.averageDb(), 0);
    C_SampleImage image;
    image.records[0][3].rcsDb = 10;
    image.records[0][4].rcsDb = 21;
    image.records[0][5].rcsDb = -30;
    image.records[1][6].rcsDb = 100;
    store.assign(image);
    chart.computeAverage();
    EXPECT_EQ(chart.averageDb(), 15);
    image.records[0][7].rcsDb = 2147483647;
    image.records[0][8].rcsDb = 2147483647;
    store.assign(image);
    chart.computeAverage();
    EXPECT_GT(chart.averageDb(), 1000000000);
}

class ComparisonChartTest : public ChartFixture {};

TEST_F(ComparisonChartTest, DrawsFromTheFirstPositiveSampleOneStepLeftOfTheEdge)
{
    settings->samplesPersistence = 300; // no shading on this chart
    settings->rcsThreshold = 30;
    C_SampleImage image;
    for (int s = 100; s < 600; ++s) {
        image.records[0][static_cast<std::size_t>(s)] = C_SampleRecord{100, 0, 20, 1, 1};
    }
    Host<C_DataRendererComparisonChart> host(QSize(600, 400));
    host.chart->setSamples(image);
    const QImage painted = host.render();
    // 500 bars at x = -1 .. 498: neighbouring half pixels overlap inside, the last one is half.
    EXPECT_TRUE(colourNear(painted, 250, 250, blend(kBackground, kBar, 0.75), 4));
    EXPECT_TRUE(colourNear(painted, 498, 250, blend(kBackground, kBar, 0.5), 4));
    EXPECT_TRUE(colourNear(painted, 499, 250, kBackground));
    EXPECT_TRUE(colourNear(painted, 550, 250, kBackground));
    EXPECT_TRUE(colourNear(painted, 250, 150, kBackground));

    host.chart->setSamples(C_SampleImage{});
    const QImage empty = host.render();
    EXPECT_TRUE(colourNear(empty, 250, 250, kBackground));
    EXPECT_TRUE(colourNear(empty, 498, 250, kBackground));
}

} // namespace
