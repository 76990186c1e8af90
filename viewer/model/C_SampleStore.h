// The live ring of the last 600 samples of three targets. The device thread stores samples while the window
// thread resets, loads and draws: one mutex guards every access, and paints work on a snapshot.
#pragma once

#include "C_SampleImage.h"

#include <QString>

#include <cstdint>
#include <mutex>

class C_SampleStore {
public:
    C_SampleStore() = default;
    C_SampleStore(const C_SampleStore &) = delete;
    C_SampleStore &operator=(const C_SampleStore &) = delete;

    // All records empty, write index 0.
    void reset();

    // Writes the target's record at the write index when the distance lies below the accepted maximum of the
    // settings; the azimuth is stored negated. Never moves the write index.
    void storeSample(int target, std::int32_t distanceCm, std::int32_t azimuthDeg, std::int32_t rcsDb,
                     std::uint32_t timestamp, std::int32_t rcsRaw);
    void advanceWriteIndex();

    C_SampleRecord sampleAt(int target, int position) const;
    int writeIndex() const;
    C_SampleImage snapshot() const;
    void assign(const C_SampleImage &image);

    // Replaces the contents with those of an .rcs file; a file that cannot be read leaves the store as it was
    // and answers false.
    bool loadFromFile(const QString &fileName);

    // The store of the main window, reached by the device thread and the charts; null while there is none.
    static C_SampleStore *current();
    static void setCurrent(C_SampleStore *store);

private:
    mutable std::mutex _mutex;
    C_SampleImage _image;
};
