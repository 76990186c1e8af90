/*
 * Keeps the sample ring behind a mutex that each member function touching the ring takes for
 * itself, so none may call another while holding it. Samples stored between two calls of
 * advanceWriteIndex share one slot across the targets. Readers receive copies, which later samples
 * do not change.
 */
#include "C_SampleStore.h"

#include "C_RcsFile.h"
#include "C_Settings.h"

#include <atomic>
#include <limits>

namespace {

std::atomic<C_SampleStore *> g_currentStore{nullptr};

} // namespace

void C_SampleStore::reset()
{
    const std::lock_guard lock(_mutex);
    _image = C_SampleImage{};
}

void C_SampleStore::storeSample(int target, std::int32_t distanceCm, std::int32_t azimuthDeg, std::int32_t rcsDb,
                                std::uint32_t timestamp, std::int32_t rcsRaw)
{
    if (target < 0 || target >= C_SampleImage::kTargets) {
        return;
    }
    // A distance equal to the limit is refused as well, and the slot then keeps whatever record it
    // held for this target.
    if (distanceCm >= C_Settings::acceptedDistance()) {
        return;
    }
    const std::lock_guard lock(_mutex);
    C_SampleRecord &record =
        _image.records[static_cast<std::size_t>(target)][static_cast<std::size_t>(_image.writeIndex)];
    record.distanceCm = distanceCm;
    // The device thread hands over the azimuth negated for the normalisation; the store keeps the device's own.
    record.azimuthDeg =
        azimuthDeg == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max() : -azimuthDeg;
    record.rcsDb = rcsDb;
    record.timestamp = timestamp;
    record.rcsRaw = rcsRaw;
}

void C_SampleStore::advanceWriteIndex()
{
    const std::lock_guard lock(_mutex);
    // Slot 599 is followed by slot 0, which keeps the index valid for storeSample.
    _image.writeIndex = (_image.writeIndex + 1) % C_SampleImage::kSlots;
}

C_SampleRecord C_SampleStore::sampleAt(int target, int position) const
{
    const std::lock_guard lock(_mutex);
    return _image.atRing(target, position);
}

int C_SampleStore::writeIndex() const
{
    const std::lock_guard lock(_mutex);
    return _image.writeIndex;
}

C_SampleImage C_SampleStore::snapshot() const
{
    const std::lock_guard lock(_mutex);
    return _image;
}

void C_SampleStore::assign(const C_SampleImage &image)
{
    const std::lock_guard lock(_mutex);
    _image = image;
    // storeSample indexes the records with this value unchecked, so 600 or -1 must not get in.
    if (_image.writeIndex < 0 || _image.writeIndex >= C_SampleImage::kSlots) {
        _image.writeIndex = 0;
    }
}

bool C_SampleStore::loadFromFile(const QString &fileName)
{
    // The file is read and parsed before assign takes the lock, so a slow disk does not hold up
    // storeSample.
    C_RcsFile file(fileName);
    if (!file.read()) {
        return false;
    }
    assign(file.image());
    return true;
}

C_SampleStore *C_SampleStore::current()
{
    return g_currentStore.load();
}

void C_SampleStore::setCurrent(C_SampleStore *store)
{
    g_currentStore.store(store);
}
