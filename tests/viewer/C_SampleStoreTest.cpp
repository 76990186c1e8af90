/*
 * Checks the sample store: which slot a sample lands in, what the accepted distance lets through,
 * how ring positions map to slots, and how whole images replace the contents. Storing and
 * advancing the write index are separate calls, so a test that fills the ring alternates them.
 * sampleAt counts from the oldest sample, while the records of a snapshot are indexed by target
 * and slot.
 */
#include "C_SampleStore.h"

#include "C_RcsFile.h"
#include "C_Settings.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The store reads the accepted distance from the current settings; each test installs its own.
class SampleStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<C_Settings>(dir.filePath(QStringLiteral("settings.ini")));
        C_Settings::setCurrent(settings.get());
    }
    void TearDown() override { C_Settings::setCurrent(nullptr); }

    // Members are destroyed in reverse order, so the settings, which save to their file on
    // destruction, go before the folder that holds it.
    QTemporaryDir dir;
    std::unique_ptr<C_Settings> settings;
    C_SampleStore store;
};

TEST_F(SampleStoreTest, StoresAtTheWriteIndexWithTheAzimuthNegated)
{
    store.storeSample(1, 150, -7, 23, 0xFFFFFFF0u, 123456);
    const C_SampleRecord record = store.sampleAt(1, 0);
    EXPECT_EQ(record, (C_SampleRecord{150, 7, 23, 0xFFFFFFF0ull, 123456}));
    EXPECT_EQ(store.writeIndex(), 0);
    EXPECT_TRUE(store.sampleAt(0, 0).isEmpty());
    EXPECT_TRUE(store.sampleAt(2, 0).isEmpty());
}

TEST_F(SampleStoreTest, DistanceFilterKeepsTheSlotButTheIndexMoves)
{
    settings->maxDistanceAccepted = 800;
    store.storeSample(0, 100, 0, 10, 1, 1);
    store.advanceWriteIndex();
    store.storeSample(0, 200, 0, 20, 2, 2);
    // Back on slot 0 after a full turn: a sample at the accepted distance leaves the old record there.
    for (int i = 0; i < 599; ++i) {
        store.advanceWriteIndex();
    }
    ASSERT_EQ(store.writeIndex(), 0);
    // The limit is exclusive: with 800 accepted, 800 is dropped, while 799 below replaces the
    // value 10 with 30.
    store.storeSample(0, 800, 0, 30, 3, 3);
    EXPECT_EQ(store.snapshot().records[0][0].rcsDb, 10);
    store.storeSample(0, 799, 0, 30, 3, 3);
    EXPECT_EQ(store.snapshot().records[0][0].rcsDb, 30);

    // Without settings the default accepted distance applies.
    C_Settings::setCurrent(nullptr);
    store.storeSample(0, 800, 0, 40, 4, 4);
    EXPECT_EQ(store.snapshot().records[0][0].rcsDb, 30);
}

TEST_F(SampleStoreTest, RingPositionsRunFromOldestToNewest)
{
    for (int i = 1; i <= 650; ++i) {
        store.storeSample(0, i, 0, i, static_cast<std::uint32_t>(i), i);
        store.advanceWriteIndex();
    }
    // 650 samples in 600 slots leave the index at 650 - 600 = 50, the slot of the oldest survivor,
    // sample 51. Position 300 is slot 350, which holds sample 351; position 599 wraps to slot 49,
    // which holds sample 650.
    EXPECT_EQ(store.writeIndex(), 50);
    EXPECT_EQ(store.sampleAt(0, 0).distanceCm, 51);
    EXPECT_EQ(store.sampleAt(0, 599).distanceCm, 650);
    EXPECT_EQ(store.sampleAt(0, 300).distanceCm, 351);
    // Outside the ring there is nothing to read.
    EXPECT_TRUE(store.sampleAt(0, 600).isEmpty());
    EXPECT_TRUE(store.sampleAt(0, -1).isEmpty());
    EXPECT_TRUE(store.sampleAt(3, 0).isEmpty());
    EXPECT_TRUE(store.sampleAt(-1, 0).isEmpty());

    store.reset();
    EXPECT_EQ(store.snapshot(), C_SampleImage{});
}

TEST_F(SampleStoreTest, TargetsOutsideTheRingAreIgnored)
{
    store.storeSample(3, 100, 0, 10, 1, 1);
    store.storeSample(-1, 100, 0, 10, 1, 1);
    EXPECT_EQ(store.snapshot(), C_SampleImage{});
}

TEST_F(SampleStoreTest, AssignedImagesKeepTheWriteIndexInsideTheRing)
{
    C_SampleImage image;
    image.writeIndex = 600;
    image.records[2][5].rcsDb = 9;
    store.assign(image);
    EXPECT_EQ(store.writeIndex(), 0);
    EXPECT_EQ(store.snapshot().records[2][5].rcsDb, 9);
    // A negative index also becomes 0; it is not wrapped round to 597.
    image.writeIndex = -3;
    store.assign(image);
    EXPECT_EQ(store.writeIndex(), 0);
}

TEST_F(SampleStoreTest, LoadReplacesTheContentsOnlyWhenTheFileReads)
{
    store.storeSample(0, 100, 5, 10, 77, 1000);
    store.advanceWriteIndex();
    const C_SampleImage before = store.snapshot();

    EXPECT_FALSE(store.loadFromFile(dir.filePath(QStringLiteral("missing.rcs"))));
    EXPECT_EQ(store.snapshot(), before);

    C_SampleImage image;
    image.writeIndex = 17;
    image.records[1][3] = C_SampleRecord{300, -20, 15, 40, 5000};
    const QString path = dir.filePath(QStringLiteral("one.rcs"));
    ASSERT_TRUE(C_RcsFile(path).write(image));
    EXPECT_TRUE(store.loadFromFile(path));
    // Equality with the image shows that the earlier sample of target 0 is gone, not merged, and
    // that loading keeps the azimuth of -20 without the negation storeSample applies.
    EXPECT_EQ(store.snapshot(), image);
}

} // namespace
