// The viewer's model: normalisation of one value beside a bare look-up of its two factors, and the save of a full
// ring as an .rcs file beside a durable write of the same bytes (its load is measured beside a chart's paint, in
// bench_viewer_charts).
#include "BenchRatio.h"
#include "C_RCSNormalization.h"
#include "C_RcsFile.h"
#include "C_SampleStore.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

struct Value {
    std::int32_t distance;
    std::int32_t azimuth;
    std::uint32_t raw;
};

std::vector<Value> makeValues()
{
    std::vector<Value> values(1024);
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = Value{static_cast<std::int32_t>(i * 7 % 1100), static_cast<std::int32_t>(i * 13 % 120) - 60,
                          static_cast<std::uint32_t>(1000 + i * 977)};
    }
    return values;
}

void BM_Normalize(benchmark::State &state)
{
    // The per-value debug line is off, as the viewer runs without a debug consumer.
    QLoggingCategory::setFilterRules(QStringLiteral("vistrel.normalization.debug=false"));
    const std::vector<Value> values = makeValues();
    std::size_t i = 0;
    for (auto _ : state) {
        const Value &v = values[i++ & 1023];
        benchmark::DoNotOptimize(C_RCSNormalization::normalize(v.distance, v.azimuth, v.raw));
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_Normalize);

void BM_NormalizeReferenceTableLookup(benchmark::State &state)
{
    std::array<float, 128> range{};
    std::array<float, 64> azimuth{};
    for (int b = 0; b < 128; ++b) {
        range[static_cast<std::size_t>(b)] =
            C_RCSNormalization::rangeFactor(C_RCSNormalization::Model::R610, C_RCSNormalization::PowerMode::Full, b);
    }
    for (int b = 0; b < 64; ++b) {
        azimuth[static_cast<std::size_t>(b)] = C_RCSNormalization::azimuthFactor(C_RCSNormalization::Model::R610, b);
    }
    const std::vector<Value> values = makeValues();
    std::size_t i = 0;
    for (auto _ : state) {
        const Value &v = values[i++ & 1023];
        benchmark::DoNotOptimize(range[static_cast<std::size_t>(v.distance) & 127] *
                                 azimuth[static_cast<std::size_t>(v.azimuth + 60) & 63]);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_NormalizeReferenceTableLookup);

// A ring that has wrapped, all three targets filled.
C_SampleImage fullRing()
{
    C_SampleImage image;
    image.writeIndex = 150;
    for (std::size_t t = 0; t < 3; ++t) {
        for (std::size_t s = 0; s < 600; ++s) {
            image.records[t][s] =
                C_SampleRecord{static_cast<std::int32_t>(100 + s), static_cast<std::int32_t>(s % 61) - 30,
                               static_cast<std::int32_t>(s % 45), 2200000000ull + s * 40 + t,
                               static_cast<std::int32_t>(100000 + s * 17)};
        }
    }
    return image;
}

void BM_RcsSave(benchmark::State &state)
{
    QTemporaryDir dir;
    C_SampleStore store;
    store.assign(fullRing());
    const C_RcsFile file(dir.filePath(QStringLiteral("ring.rcs")));
    for (auto _ : state) {
        if (!file.write(store)) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * C_RcsFile::encode(fullRing()).size());
}
BENCHMARK(BM_RcsSave)->Unit(benchmark::kMicrosecond);

// The reference takes the same way to the disk as the save (a temporary file beside the target, written and
// synced, renamed over it, the folder synced), so that the ratio shows what the encoding and the checks add.
bool writeDurably(const QByteArray &temporary, const QByteArray &target, const QByteArray &folder,
                  const QByteArray &bytes)
{
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    const bool written =
        ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) == bytes.size() && ::fsync(fd) == 0;
    if (::close(fd) != 0 || !written || ::rename(temporary.constData(), target.constData()) != 0) {
        return false;
    }
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        return false;
    }
    const bool synced = ::fsync(folderFd) == 0;
    ::close(folderFd);
    return synced;
}

void BM_RcsSaveReferenceDurableWrite(benchmark::State &state)
{
    QTemporaryDir dir;
    const QByteArray bytes = C_RcsFile::encode(fullRing());
    const QByteArray target = QFile::encodeName(dir.filePath(QStringLiteral("plain.rcs")));
    const QByteArray temporary = target + ".tmp";
    const QByteArray folder = QFile::encodeName(dir.path());
    for (auto _ : state) {
        if (!writeDurably(temporary, target, folder, bytes)) {
            state.SkipWithError("write failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes.size());
}
BENCHMARK(BM_RcsSaveReferenceDurableWrite)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return Corvane::Bench::runWithRatios(
        argc, argv,
        {
            {"BM_RcsSave", "BM_RcsSaveReferenceDurableWrite", Corvane::Bench::Ratio::Kind::Cost, 3.0},
        });
}
