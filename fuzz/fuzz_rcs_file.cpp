// Feeds arbitrary bytes to the .rcs reader. Whatever it accepts must keep its write index inside the ring, write
// back to a text that reads as the same records (times counted from target 0's oldest sample), and that text
// must save again byte for byte.
#include "C_RcsFile.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const auto image = C_RcsFile::decode(QByteArrayView(data, static_cast<qsizetype>(size)));
    if (!image) {
        return 0;
    }
    if (image->writeIndex < 0 || image->writeIndex >= C_SampleImage::kSlots) {
        std::abort();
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
