#include "C_DataRendererBubbles.h"

#include "ChartTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using namespace ChartTest;

constexpr int kSize = 800; // with 100 cm shown: 8 pixels per cm
const QColor kBubbleColour(0x4682B4);

class BubblesTest : public ChartFixture {
protected:
    void SetUp() override
    {
        ChartFixture::SetUp();
        settings->maxDistanceDisplayed = 100;
        settings->maxDistanceAccepted = 800;
    }

    static C_SampleRecord sample(int distance, int azimuth, int db)
    {
        return C_SampleRecord{distance, azimuth, db, 1, 1};
    }

    // Grid lines and their distance labels, which a probe must not land on.
    static bool onGridOrLabel(int x, int y)
    {
        const float step = kSize / 10.0f;
        for (int i = -10; i <= 9; ++i) {
            if (std::abs(x - static_cast<int>(i * step + kSize / 2)) <= 1) {
                return true;
            }
        }
        for (int i = 1; i <= 9; ++i) {
            const int gridY = static_cast<int>(kSize - i * step);
            if (std::abs(y - gridY) <= 1) {
                return true;
            }
            if (x >= kSize / 2 - 1 && x <= kSize / 2 + 60 && y >= gridY - 20 && y <= gridY) {
                return true;
            }
        }
        return y >= kSize - 60; // the labels along the bottom edge
    }

    // Probes just inside and just outside the bubble's edge in eight directions off the axes (away from its
    // cross and guide lines): inside blends the target colour at 0.3 over `under`, outside shows `under`.
    static void expectBubble(const QImage &image, int cx, int cy, int r, QColor under)
    {
        int probes = 0;
        for (int k = 0; k < 8; ++k) {
            const double angle = (22.5 + 45.0 * k) * 3.14159265358979 / 180.0;
            for (const auto &[distance, expected] :
                 {std::pair{r - 2.5, blend(under, kBubbleColour, 0.3)}, std::pair{r + 2.5, under}}) {
                const int x = static_cast<int>(std::floor(cx + distance * std::cos(angle)));
                const int y = static_cast<int>(std::floor(cy + distance * std::sin(angle)));
                if (onGridOrLabel(x, y)) {
                    continue;
                }
                ++probes;
                EXPECT_TRUE(colourNear(image, x, y, expected)) << "bubble at (" << cx << ", " << cy << ") r " << r;
            }
        }
        EXPECT_GE(probes, 8);
    }

    static void expectNoBubble(const QImage &image, int cx, int cy, int r, QColor under)
    {
        for (int k = 0; k < 8; ++k) {
            const double angle = (22.5 + 45.0 * k) * 3.14159265358979 / 180.0;
            const int x = static_cast<int>(std::floor(cx + (r - 2.5) * std::cos(angle)));
            const int y = static_cast<int>(std::floor(cy + (r - 2.5) * std::sin(angle)));
            if (!onGridOrLabel(x, y)) {
                EXPECT_TRUE(colourNear(image, x, y, under)) << "no bubble at (" << cx << ", " << cy << ")";
            }
        }
    }
};

TEST_F(BubblesTest, BubblesStandAtTheirDistanceAndAzimuthSizedByTheirRcs)
{
    C_SampleImage image;
    image.records[0][10] = sample(50, 0, 20);   // (400, 400), r = trunc(20 x 4.5 x 800 / 2000) = 36
    image.records[0][11] = sample(50, 30, 10);  // left of the centre line: (200, 456), r 18
    image.records[0][12] = sample(50, -30, 10); // (600, 456)
    store.assign(image);
    Host<C_DataRendererBubbles> host(QSize(kSize, kSize), false);
    const QImage painted = host.render();

    const QColor under(0xDCDCDC); // the accepted area covers the whole chart
    expectBubble(painted, 400, 400, 36, under);
    expectBubble(painted, 200, 456, 18, under);
    expectBubble(painted, 600, 456, 18, under);
    // The cross marks the centre.
    EXPECT_FALSE(colourNear(painted, 203, 456, under, 20));
    EXPECT_FALSE(colourNear(painted, 200, 459, under, 20));
}

TEST_F(BubblesTest, ATwentyDbBubbleIsAsWideAsTheLegendBar)
{
    const int h = 1000; // radius 45, half the legend bar
    settings->maxDistanceDisplayed = 200;
    C_SampleImage image;
    image.records[0][0] = sample(60, 15, 20);
    store.assign(image);
    Host<C_DataRendererBubbles> host(QSize(h, h), false);
    const QImage painted = host.render();

    const double theta = 15 / 180.0 * 3.1415927410125732;
    const float s = h / 200.0f;
    const int x = static_cast<int>(static_cast<float>(static_cast<int>(static_cast<float>(std::sin(theta) * -60))) * s +
                                   static_cast<float>(h / 2));
    const int y = static_cast<int>(static_cast<float>(h) -
                                   static_cast<float>(static_cast<int>(static_cast<float>(std::cos(theta) * 60))) * s);
    const QColor under(0xDCDCDC);
    for (int k = 0; k < 4; ++k) {
        const double angle = (22.5 + 90.0 * k) * 3.14159265358979 / 180.0;
        EXPECT_TRUE(colourNear(painted, static_cast<int>(std::floor(x + 42.5 * std::cos(angle))),
                               static_cast<int>(std::floor(y + 42.5 * std::sin(angle))),
                               blend(under, kBubbleColour, 0.3)));
        EXPECT_TRUE(colourNear(painted, static_cast<int>(std::floor(x + 47.5 * std::cos(angle))),
                               static_cast<int>(std::floor(y + 47.5 * std::sin(angle))), under));
    }
    // The legend bar runs from x1 - 2 x 45 to x1 = 900 at y = 50 + 10.
    EXPECT_FALSE(colourNear(painted, 850, 60, under, 20));
    EXPECT_TRUE(colourNear(painted, 805, 60, under));
}

// "RCS 20 dB" starts at the bar's left end where it fits; on the narrow charts of small screens it ends inside the
// chart instead of running over its right edge, and on low ones it comes down from the top edge. No distance label
// covers it.
TEST_F(BubblesTest, TheLegendStaysWholeInsideTheChart)
{
    const QFontMetrics metrics(ns_Charts::labelFont());
    const int textWidth = metrics.horizontalAdvance(QStringLiteral("RCS 20 dB"));
    for (const QSize size :
         {QSize(1000, 1000), QSize(420, 700), QSize(318, 400), QSize(262, 300), QSize(212, 170), QSize(200, 120)}) {
        const int w = size.width();
        const int h = size.height();
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const C_DataRendererBubbles::Legend legend = C_DataRendererBubbles::legend(w, h);
        const int x1 = (9 * w) / 10;
        const int x0 = x1 - 2 * static_cast<int>(h / 2000.0 * 90.0);
        EXPECT_EQ(legend.barLeft, x0);
        EXPECT_EQ(legend.barRight, x1);
        EXPECT_EQ(legend.barY, legend.baseline.y() + 10);
        EXPECT_EQ(legend.letters.width(), textWidth);
        EXPECT_TRUE(QRect(1, 1, w - 2, h - 2).contains(legend.letters));
        if (x0 + textWidth <= w - 3 && (5 * h) / 100 >= metrics.ascent() + 2) {
            EXPECT_EQ(legend.baseline, QPoint(x0, (5 * h) / 100)); // its own place where it fits
        }
        for (const auto &label : C_DataRendererBubbles::gridLabels(w, h, 930)) {
            EXPECT_FALSE(label.letters.intersects(legend.letters)) << label.text.toStdString();
        }
        // Painted there.
        Host<C_DataRendererBubbles> host(size, false);
        const QImage painted = host.render();
        const auto inked = [&painted](int x, int y) { return colourNear(painted, x, y, QColor(0x808080), 24); };
        bool ink = false;
        for (int y = legend.letters.top(); y < legend.baseline.y(); ++y) {
            for (int x = legend.letters.left(); x <= legend.letters.right(); ++x) {
                ink = ink || inked(x, y);
            }
        }
        EXPECT_TRUE(ink);
    }
}

TEST_F(BubblesTest, ThresholdFilterShowsOneSideOfTheThreshold)
{
    settings->rcsThreshold = 20;
    C_SampleImage image;
    image.records[0][0] = sample(50, 0, 20);  // (400, 400), r 36
    image.records[0][1] = sample(50, 30, 21); // (200, 456), r 37
    store.assign(image);
    const QColor under(0xDCDCDC);

    Host<C_DataRendererBubbles> host(QSize(kSize, kSize), false);
    QImage painted = host.render();
    expectNoBubble(painted, 400, 400, 36, under);
    expectBubble(painted, 200, 456, 37, under);

    C_RangesStatistics::instance().showSamplesAbove = false;
    painted = host.render();
    expectBubble(painted, 400, 400, 36, under);
    expectNoBubble(painted, 200, 456, 37, under);
}

TEST_F(BubblesTest, RecordsWithoutDistanceOrPositiveRcsDrawNothing)
{
    C_SampleImage image;
    image.records[0][0] = sample(0, 0, 20);
    image.records[0][1] = sample(50, 0, 0);
    image.records[0][2] = sample(50, 0, -4);
    store.assign(image);
    Host<C_DataRendererBubbles> host(QSize(kSize, kSize), false);
    const QImage painted = host.render();
    expectNoBubble(painted, 400, 400, 36, QColor(0xDCDCDC));
    // Nor a bubble at the sensor for the sample without distance.
    EXPECT_TRUE(colourNear(painted, 420, 780, QColor(0xDCDCDC)));
    EXPECT_TRUE(colourNear(painted, 380, 780, QColor(0xDCDCDC)));
}

TEST_F(BubblesTest, PersistenceHidesTheOldestLivePositionsOnly)
{
    settings->samplesPersistence = 300;
    C_SampleImage image;
    image.writeIndex = 0;
    image.records[0][100] = sample(50, 0, 20);  // ring position 100: hidden
    image.records[0][400] = sample(50, 30, 10); // ring position 400: shown
    store.assign(image);
    const QColor under(0xDCDCDC);

    Host<C_DataRendererBubbles> live(QSize(kSize, kSize), false);
    QImage painted = live.render();
    expectNoBubble(painted, 400, 400, 36, under);
    expectBubble(painted, 200, 456, 18, under);

    settings->samplesPersistence = 600;
    painted = live.render();
    expectNoBubble(painted, 200, 456, 18, under);

    // The comparison chart draws its own copy whole.
    store.reset();
    Host<C_DataRendererBubbles> comparison(QSize(kSize, kSize), true);
    comparison.chart->setSamples(image);
    painted = comparison.render();
    expectBubble(painted, 400, 400, 36, under);
    expectBubble(painted, 200, 456, 18, under);
}

TEST_F(BubblesTest, AcceptedAreaIsACircleAroundTheSensor)
{
    settings->maxDistanceAccepted = 50; // 400 pixels
    Host<C_DataRendererBubbles> host(QSize(kSize, kSize), false);
    const QImage painted = host.render();
    EXPECT_TRUE(colourNear(painted, 420, 620, QColor(0xDCDCDC)));
    EXPECT_TRUE(colourNear(painted, 60, 420, blend(QColor(kUnder), QColor(0xB22222), 0.2)));
    EXPECT_TRUE(colourNear(painted, 700, 420, blend(QColor(kUnder), QColor(0xB22222), 0.2)));
}

TEST_F(BubblesTest, FieldsAreSectorsInTheirBrandColours)
{
    C_BrandTheme::setCurrent(C_BrandTheme::Teskel);
    C_FieldSet fields;
    fields.received = true;
    fields.fields[0] = C_FieldGeometry{50, 50, 30, 30, 10, 10}; // 400 px, corridor 80 px each side
    fields.fields[1] = C_FieldGeometry{20, 70, 30, 30, 0, 0};   // out to 560 px
    fields.fields[2] = C_FieldGeometry{20, 90, 30, 30, 0, 0};   // out to 720 px
    fields.fields[3] = C_FieldGeometry{};                       // skipped
    Host<C_DataRendererBubbles> host(QSize(kSize, kSize), false);
    host.chart->setFieldSource([&fields] { return fields; });
    QImage painted = host.render();

    const C_BrandTheme teskel(C_BrandTheme::Teskel);
    const QColor under = teskel.backgroundColor();
    auto at = [](double radius, double degrees) {
        const double rad = degrees * 3.14159265358979 / 180.0;
        return QPoint(static_cast<int>(std::floor(400 + radius * std::sin(rad))),
                      static_cast<int>(std::floor(800 - radius * std::cos(rad))));
    };
    struct Probe {
        const char *what;
        QPoint point;
        QColor expected;
    };
    const Probe probes[] = {
        {"field 1 beside its corridor", at(300, 20), blend(under, teskel.chartColor(0), 0.2)},
        {"field 1 in its corridor", QPoint(440, 600),
         blend(blend(under, teskel.chartColor(0), 0.2), teskel.chartColor(0), 0.9)},
        {"field 2", at(480, 20), blend(under, teskel.chartColor(1), 0.2)},
        {"field 3", at(640, -10), blend(under, teskel.chartColor(2), 0.2)},
        {"beyond the last field", at(760, -10), under},
        {"outside the field of view", at(300, 45), under},
    };
    for (const Probe &probe : probes) {
        EXPECT_TRUE(colourNear(painted, probe.point.x(), probe.point.y(), probe.expected)) << probe.what;
    }

    // Without parameters there are no fields.
    fields.received = false;
    painted = host.render();
    for (const Probe &probe : probes) {
        EXPECT_TRUE(colourNear(painted, probe.point.x(), probe.point.y(), under)) << probe.what;
    }
}

TEST_F(BubblesTest, BackgroundFollowsTheRangesTheFieldsTheThemeAndTheSize)
{
    // What lies under the bubbles is drawn once and kept: each of its inputs must still show at the next paint.
    const QColor under(0xDCDCDC);
    const QColor shade = blend(QColor(kUnder), QColor(0xB22222), 0.2);
    auto field = [&under](int brand) { return blend(under, C_BrandTheme(brand).chartColor(0), 0.2); };
    C_FieldSet fields;
    fields.received = true;
    fields.fields[0] = C_FieldGeometry{50, 50, 30, 30, 0, 0}; // out to 400 px
    Host<C_DataRendererBubbles> host(QSize(kSize, kSize), false);
    host.chart->setFieldSource([&fields] { return fields; });
    QImage painted = host.render();
    EXPECT_TRUE(colourNear(painted, 60, 420, under));
    EXPECT_TRUE(colourNear(painted, 440, 690, field(C_BrandTheme::Corvane)));

    settings->maxDistanceAccepted = 50; // the accepted area shrinks to 400 px
    painted = host.render();
    EXPECT_TRUE(colourNear(painted, 60, 420, shade));

    settings->maxDistanceAccepted = 800;
    settings->maxDistanceDisplayed = 200; // 4 px per cm: the field ends at 200 px
    painted = host.render();
    EXPECT_TRUE(colourNear(painted, 60, 420, under));
    EXPECT_TRUE(colourNear(painted, 440, 690, field(C_BrandTheme::Corvane)));
    EXPECT_TRUE(colourNear(painted, 430, 570, under));

    fields.fields[0].cumulativeEnd = 100; // out to 400 px again
    painted = host.render();
    EXPECT_TRUE(colourNear(painted, 430, 570, field(C_BrandTheme::Corvane)));

    C_BrandTheme::setCurrent(C_BrandTheme::Teskel);
    painted = host.render();
    EXPECT_TRUE(colourNear(painted, 430, 570, field(C_BrandTheme::Teskel)));

    host.parent.resize(400, 400); // 2 px per cm: the field ends at 200 px
    painted = host.render();
    ASSERT_EQ(painted.size(), QSize(400, 400));
    EXPECT_TRUE(colourNear(painted, 212, 296, field(C_BrandTheme::Teskel)));
    EXPECT_TRUE(colourNear(painted, 212, 150, under));
}

// The distance labels keep their places, but each one lies whole inside the chart and clear of the others: those
// by the edges move in, those without room are left out.
TEST_F(BubblesTest, DistanceLabelsStayWholeInsideTheChartAndApart)
{
    const struct {
        QSize size;
        int maxDistanceDisplayed;
    } charts[] = {
        {{262, 700}, 930}, {{335, 600}, 930}, {{800, 800}, 100},  {{1416, 700}, 930},
        {{250, 420}, 900}, {{300, 150}, 900}, {{1200, 300}, 100},
    };
    for (const auto &chart : charts) {
        const int w = chart.size.width();
        const int h = chart.size.height();
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        const std::vector<C_DataRendererBubbles::GridLabel> labels =
            C_DataRendererBubbles::gridLabels(w, h, chart.maxDistanceDisplayed);
        int across = 0;
        for (std::size_t a = 0; a < labels.size(); ++a) {
            EXPECT_TRUE(QRect(1, 1, w - 2, h - 2).contains(labels[a].letters)) << labels[a].text.toStdString();
            for (std::size_t b = a + 1; b < labels.size(); ++b) {
                EXPECT_FALSE(labels[a].letters.intersects(labels[b].letters))
                    << labels[a].text.toStdString() << " and " << labels[b].text.toStdString();
            }
            across += labels[a].upwards ? 0 : 1;
        }
        if (h >= 400) {
            EXPECT_EQ(across, 9); // every line across the chart keeps its label
        }
        // The outermost lines inside the chart keep their labels, moved in from the edge where they must be.
        const float step = static_cast<float>(h) / 10.0f;
        int first = 10;
        int last = -11;
        for (int i = -10; i <= 9; ++i) {
            const int line = static_cast<int>(static_cast<float>(i) * step + static_cast<float>(w / 2));
            if (line >= 0 && line < w) {
                first = std::min(first, i);
                last = std::max(last, i);
            }
        }
        for (const int i : {first, last}) {
            if (step < 30) {
                break; // lines closer than a label is thick: some go without
            }
            const QString text =
                QString::number(static_cast<float>(i) * static_cast<float>(chart.maxDistanceDisplayed) / 10.0f, 'g',
                                6) +
                QStringLiteral("cm");
            EXPECT_TRUE(std::any_of(labels.begin(), labels.end(), [&](const auto &label) {
                return label.upwards && label.text == text;
            })) << text.toStdString();
        }
    }
    // Painted where they are placed: the text's grey in each label's box.
    settings->maxDistanceDisplayed = 930;
    Host<C_DataRendererBubbles> host(QSize(262, 700), false);
    const QImage painted = host.render();
    for (const C_DataRendererBubbles::GridLabel &label : C_DataRendererBubbles::gridLabels(262, 700, 930)) {
        bool ink = false;
        for (int y = label.letters.top(); y <= label.letters.bottom() && !ink; ++y) {
            for (int x = label.letters.left(); x <= label.letters.right() && !ink; ++x) {
                ink = colourNear(painted, x, y, QColor(0x696969), 12);
            }
        }
        EXPECT_TRUE(ink) << label.text.toStdString();
    }
}

TEST_F(BubblesTest, ExtremeValuesAreSaturatedBeforeTheyBecomePixels)
{
    // Values that no slider gives: the chart still draws, without overflow or division by zero.
    settings->maxDistanceDisplayed = 0;
    settings->maxDistanceAccepted = 2147483647;
    settings->samplesPersistence = -5;
    C_SampleImage image;
    image.records[0][0] = C_SampleRecord{2147483647, -2147483647 - 1, 2000000000, 1, 1};
    image.records[0][1] = C_SampleRecord{-2147483647 - 1, 2147483647, 2147483647, 1, 1};
    store.assign(image);
    C_FieldSet fields;
    fields.received = true;
    fields.fields[0] =
        C_FieldGeometry{2147483647, 2147483647, -2147483647 - 1, 2147483647, 2147483647, -2147483647 - 1};
    Host<C_DataRendererBubbles> host(QSize(kSize, kSize), false);
    host.chart->setFieldSource([&fields] { return fields; });
    const QImage painted = host.render();
    EXPECT_EQ(painted.size(), QSize(kSize, kSize));
}

} // namespace
