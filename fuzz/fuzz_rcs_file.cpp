// Feeds arbitrary bytes to the .rcs reader. Whatever it accepts must keep its write index inside the ring, write
// back to a text that reads as the same records (times counted from target 0's oldest sample), and that text
// must save again byte for byte.
#include "C_RcsFile.h"

#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

// A digest of all an image holds. Most mutated inputs read as an image already checked (a change in a header
// or in bytes the reader skips), and the checks below depend on the image alone.
std::uint64_t digestOf(const C_SampleImage &image)
{
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15ull;
    std::uint64_t digest = static_cast<std::uint32_t>(image.writeIndex);
    const auto mix = [&digest](std::uint64_t word) {
        word *= kMultiplier;
        word ^= word >> 29;
        digest = (digest ^ word) * 0xBF58476D1CE4E5B9ull;
        digest ^= digest >> 31;
    };
    for (const auto &target : image.records) {
        for (const C_SampleRecord &record : target) {
            mix(static_cast<std::uint32_t>(record.distanceCm) |
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(record.azimuthDeg)) << 32);
            mix(static_cast<std::uint32_t>(record.rcsDb) |
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(record.rcsRaw)) << 32);
            mix(record.timestamp);
        }
    }
    return digest;
}

// The digests of recently checked images, one per place; a new digest takes the place of the one there. Its
// size bounds what the memory costs, not what is found: a digest pushed out is only checked again.
bool checkedBefore(std::uint64_t digest)
{
    static std::array<std::uint64_t, 4096> checked{};
    static std::array<bool, 4096> used{};
    const std::size_t place = digest % checked.size();
    if (used[place] && checked[place] == digest) {
        return true;
    }
    checked[place] = digest;
    used[place] = true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto image = C_RcsFile::decode(QByteArrayView(data, static_cast<qsizetype>(size)));
    if (!image) {
        return 0;
    }
    if (image->writeIndex < 0 || image->writeIndex >= C_SampleImage::kSlots) {
        std::abort();
    }
    // The round trip of an image already checked would check the same again.
    if (checkedBefore(digestOf(*image))) {
        return 0;
    }
    // The texts are saved into buffers kept from input to input: under the sanitizers each fresh block of a
    // text's size costs more in page faults than forming the text.
    static QByteArray saved;
    static QByteArray again;
    C_RcsFile::encode(*image, saved);
    const auto reread = C_RcsFile::decode(saved);
    if (!reread || reread->writeIndex != image->writeIndex) {
        std::abort();
    }
    const std::uint64_t reference = image->atRing(0, 0).timestamp;
    bool wrapped = false;
    for (std::size_t t = 0; t < image->records.size(); ++t) {
        for (std::size_t s = 0; s < image->records[t].size(); ++s) {
            C_SampleRecord expected = image->records[t][s];
            expected.timestamp -= reference;
            if (expected.timestamp >= (std::uint64_t{1} << 63)) {
                expected.timestamp = 0;
                wrapped = true;
            }
            if (!(reread->records[t][s] == expected)) {
                std::abort();
            }
        }
    }
    // The text read back saves to the same bytes; comparing the texts costs less than reading a third ring,
    // which with each save and read of a whole ring is most of what a run costs. A time older than the reference
    // is saved as its unsigned difference and reads back as 0, so then only the records can match: they are read
    // a third time and compared.
    C_RcsFile::encode(*reread, again);
    if (!wrapped) {
        if (again != saved) {
            std::abort();
        }
        return 0;
    }
    const auto third = C_RcsFile::decode(again);
    if (!third || third->writeIndex != reread->writeIndex || third->records != reread->records) {
        std::abort();
    }
    return 0;
}
