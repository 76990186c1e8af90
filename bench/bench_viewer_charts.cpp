// Paint time of each chart at the main window's size (1416 x 1025) with a full ring, beside its goal of 2 ms per
// paint, beside the 15 ms repaint tick (the counter tick_share is the paint time as a share of it) and beside a bare
// fill of an image of the same size; and the load of a full ring's .rcs file beside the bubble chart's paint: a
// click on "Open" should cost the user no more than one repaint does.
#include "BenchRatio.h"
#include "C_DataRendererBubbles.h"
#include "C_DataRendererComparisonChart.h"
#include "C_DataRendererFilteredChart.h"
#include "C_DataRendererInstantRCS.h"
#include "C_RcsFile.h"
#include "C_SampleStore.h"
#include "C_Settings.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

const QSize kWindowSize(1416, 1025);
constexpr double kRepaintTickSeconds = 0.015;

// A wrapped ring of target 0 with values spread over the chart, most of them above the threshold.
C_SampleImage fullRing()
{
    C_SampleImage image;
    image.writeIndex = 321;
    for (std::size_t s = 0; s < 600; ++s) {
        image.records[0][s] = C_SampleRecord{
            static_cast<std::int32_t>(40 + s * 7 % 700), static_cast<std::int32_t>(s * 13 % 100) - 50,
            static_cast<std::int32_t>(5 + s * 11 % 30), 1000000ull + s * 25, static_cast<std::int32_t>(100000 + s)};
    }
    return image;
}

struct LiveState {
    LiveState() : settings(std::make_unique<C_Settings>(dir.filePath(QStringLiteral("settings.ini"))))
    {
        settings->maxDistanceDisplayed = 800;
        settings->rcsThreshold = 10;
        store.assign(fullRing());
        C_Settings::setCurrent(settings.get());
        C_SampleStore::setCurrent(&store);
    }
    ~LiveState()
    {
        C_Settings::setCurrent(nullptr);
        C_SampleStore::setCurrent(nullptr);
    }

    QTemporaryDir dir;
    std::unique_ptr<C_Settings> settings;
    C_SampleStore store;
};

// The mean time of one iteration as a share of the repaint tick.
void setTickShare(benchmark::State &state, std::chrono::steady_clock::time_point start)
{
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    if (state.iterations() > 0) {
        state.counters["tick_share"] = elapsed.count() / static_cast<double>(state.iterations()) / kRepaintTickSeconds;
    }
}

template <typename Chart, typename... Args>
void paintChart(benchmark::State &state, Args... args)
{
    LiveState live;
    QWidget parent;
    parent.resize(kWindowSize);
    Chart chart(&parent, args...);
    if constexpr (requires { chart.setSamples(fullRing()); }) {
        chart.setSamples(fullRing());
    }
    QImage image(kWindowSize, QImage::Format_ARGB32_Premultiplied);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        chart.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        benchmark::DoNotOptimize(image.constBits());
    }
    setTickShare(state, start);
}

void BM_PaintBubbles(benchmark::State &state)
{
    paintChart<C_DataRendererBubbles>(state, false);
}
BENCHMARK(BM_PaintBubbles)->Unit(benchmark::kMillisecond);

void BM_PaintInstantRCS(benchmark::State &state)
{
    paintChart<C_DataRendererInstantRCS>(state, QStringLiteral("RCS chart"));
}
BENCHMARK(BM_PaintInstantRCS)->Unit(benchmark::kMillisecond);

void BM_PaintFilteredChart(benchmark::State &state)
{
    paintChart<C_DataRendererFilteredChart>(state);
}
BENCHMARK(BM_PaintFilteredChart)->Unit(benchmark::kMillisecond);

void BM_PaintComparisonChart(benchmark::State &state)
{
    paintChart<C_DataRendererComparisonChart>(state);
}
BENCHMARK(BM_PaintComparisonChart)->Unit(benchmark::kMillisecond);

void BM_ReferenceImageFill(benchmark::State &state)
{
    QImage image(kWindowSize, QImage::Format_ARGB32_Premultiplied);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        image.fill(QColor(0xDCDCDC));
        benchmark::DoNotOptimize(image.constBits());
    }
    setTickShare(state, start);
}
BENCHMARK(BM_ReferenceImageFill)->Unit(benchmark::kMillisecond);

void BM_RcsLoad(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ring.rcs"));
    // All three targets filled, as a file saved after a long acquisition holds them.
    C_SampleImage image = fullRing();
    image.records[1] = image.records[0];
    image.records[2] = image.records[0];
    if (!C_RcsFile(path).write(image)) {
        state.SkipWithError("write failed");
        return;
    }
    C_SampleStore store;
    for (auto _ : state) {
        if (!store.loadFromFile(path)) {
            state.SkipWithError("load failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * QFile(path).size());
}
BENCHMARK(BM_RcsLoad)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    // Painting needs an application object; without a display it runs on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    using Corvane::Bench::Ratio;
    return Corvane::Bench::runWithRatios(argc, argv,
                                         {{"BM_PaintBubbles", nullptr, Ratio::Kind::TimeLimitMs, 2.0},
                                          {"BM_PaintInstantRCS", nullptr, Ratio::Kind::TimeLimitMs, 2.0},
                                          {"BM_PaintFilteredChart", nullptr, Ratio::Kind::TimeLimitMs, 2.0},
                                          {"BM_PaintComparisonChart", nullptr, Ratio::Kind::TimeLimitMs, 2.0},
                                          {"BM_RcsLoad", "BM_PaintBubbles", Ratio::Kind::Cost, 1.0}});
}
