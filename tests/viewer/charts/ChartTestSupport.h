// Offscreen rendering of the charts and the colour arithmetic the pixel probes expect.
#pragma once

#include "C_BrandTheme.h"
#include "C_RangesStatistics.h"
#include "C_SampleStore.h"
#include "C_Settings.h"

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace ChartTest {

// One application object for the whole test program, created on first use; it lives until the process ends.
inline void ensureApplication()
{
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "test_viewer_charts";
        static char *argv[] = {name, nullptr};
        static QApplication *application = new QApplication(argc, argv);
        (void)application;
    }
}

// `over` drawn at `alpha` on `under`.
inline QColor blend(QColor under, QColor over, double alpha)
{
    auto channel = [alpha](int u, int o) { return static_cast<int>(std::lround(u * (1.0 - alpha) + o * alpha)); };
    return QColor(channel(under.red(), over.red()), channel(under.green(), over.green()),
                  channel(under.blue(), over.blue()));
}

inline std::string describe(QColor colour)
{
    return colour.name().toStdString();
}

inline ::testing::AssertionResult colourNear(const QImage &image, int x, int y, QColor expected, int tolerance = 3)
{
    const QColor actual = image.pixelColor(x, y);
    const int difference =
        std::max({std::abs(actual.red() - expected.red()), std::abs(actual.green() - expected.green()),
                  std::abs(actual.blue() - expected.blue())});
    if (difference <= tolerance) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is " << describe(actual) << ", expected "
                                         << describe(expected);
}

constexpr QRgb kUnder = 0xFFFFFF; // what the test image holds before a chart paints

// A chart filling a parent of a fixed size, painted into an image that starts white.
template <typename Chart>
struct Host {
    template <typename... Args>
    explicit Host(QSize size, Args &&...args)
    {
        parent.resize(size);
        chart = new Chart(&parent, std::forward<Args>(args)...);
    }

    QImage render()
    {
        QImage image(parent.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(kUnder));
        chart->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    }

    QWidget parent;
    Chart *chart = nullptr;
};

// The process-wide state a chart reads, set to the start-up values and installed for one test.
class ChartFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureApplication();
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<C_Settings>(dir.filePath(QStringLiteral("settings.ini")));
        C_Settings::setCurrent(settings.get());
        C_SampleStore::setCurrent(&store);
        C_BrandTheme::setCurrent(C_BrandTheme::Corvane);
        C_RangesStatistics::instance().xAxisBySample = true;
        C_RangesStatistics::instance().showSamplesAbove = true;
    }

    void TearDown() override
    {
        C_Settings::setCurrent(nullptr);
        C_SampleStore::setCurrent(nullptr);
        C_BrandTheme::setCurrent(C_BrandTheme::Corvane);
        C_RangesStatistics::instance().xAxisBySample = true;
        C_RangesStatistics::instance().showSamplesAbove = true;
    }

    QTemporaryDir dir;
    std::unique_ptr<C_Settings> settings;
    C_SampleStore store;
};

} // namespace ChartTest
