/*
 * Checks the text format that stores a ring of samples, three targets with 600 slots each, and the
 * reading and writing of its files. Encoding turns an image into lines, with times counted from
 * target 0's oldest sample; decoding accepts lines one by one and turns malformed values into 0. A
 * store takes over a loaded image only when the read succeeds, so a refused file leaves it
 * unchanged. Writes go through a temporary file that replaces the target, and the tests force
 * failures with permissions, a file size limit and an injected writer. Each test works in a
 * temporary folder of its own.
 */
#include "C_RcsFile.h"

#include "C_SampleStore.h"
#include "C_Settings.h"
#include "ScopedFileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstdint>
#include <string>

namespace {

// Encoded text ends its lines in the platform's way, so expectations about the bytes need the same
// choice.
QByteArray lineEnd()
{
#ifdef Q_OS_WIN
    return QByteArrayLiteral("\r\n");
#else
    return QByteArrayLiteral("\n");
#endif
}

QList<QByteArray> linesOf(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    // Text that ends in a line feed splits into one empty piece too many; dropping it makes the
    // size the true number of lines.
    if (!lines.isEmpty() && lines.back().isEmpty()) {
        lines.pop_back();
    }
    for (QByteArray &line : lines) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
    }
    return lines;
}

class RcsFileTest : public ::testing::Test {
protected:
    // An ASSERT in SetUp keeps the test body from running when there is no folder to work in.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    QByteArray readBytes(const QString &file) const
    {
        QFile in(file);
        EXPECT_TRUE(in.open(QIODevice::ReadOnly));
        return in.readAll();
    }

    void writeBytes(const QString &file, const QByteArray &bytes) const
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        ASSERT_EQ(out.write(bytes), bytes.size());
    }

    // Deletes the folder and what the test left in it when the fixture goes.
    QTemporaryDir dir;
};

TEST_F(RcsFileTest, WritesTheLayoutOfTheFormat)
{
    C_SampleImage image;
    image.writeIndex = 17;
    // The fields are distance, azimuth, decibels, time and raw value. A line of the file orders
    // them differently: time, decibels, distance, azimuth, raw.
    image.records[0][42] = C_SampleRecord{150, -5, 23, 1234, 123456};
    image.records[2][599] = C_SampleRecord{-3, 100, -12, 4000000000ull, -7};
    const QList<QByteArray> lines = linesOf(C_RcsFile::encode(image));

    // Two lines at the top, then for each of three targets one heading and 600 records: 2 + 3 *
    // 601 = 1805.
    ASSERT_EQ(lines.size(), 1805);
    EXPECT_EQ(lines[0], "//;Vistrel Tool;01.09.00");
    EXPECT_EQ(lines[1], "WI;17");
    for (int t = 0; t < 3; ++t) {
        // The degree sign is written as its two UTF-8 bytes, so the heading does not depend on the
        // source file's encoding.
        EXPECT_EQ(lines[2 + t * 601], "//;Target " + QByteArray::number(t) +
                                          " : target#;sample#;timeStamp[ms];rcs compens;distance[cm];azimuth[\xC2\xB0];"
                                          " rcs raw");
    }
    // Slot order, not ring order; the reference (target 0 at slot 17) is empty, so times are the device's own.
    EXPECT_EQ(lines[3], "SM;0;0000;     0;     0;  0;  0;       0");
    EXPECT_EQ(lines[3 + 42], "SM;0;0042;  1234;    23;150; -5;  123456");
    EXPECT_EQ(lines[1804], "SM;2;0599;4000000000;   -12; -3;100;      -7");
    EXPECT_TRUE(C_RcsFile::encode(image).endsWith(lineEnd()));
}

TEST_F(RcsFileTest, TimesCountFromTheOldestSampleOfTarget0)
{
    C_SampleImage image;
    // The write index names the slot to be overwritten next, which in a full ring is the oldest:
    // slot 5, with time 1000, becomes the reference.
    image.writeIndex = 5;
    image.records[0][5].timestamp = 1000;
    image.records[0][6].timestamp = 1250;
    image.records[1][6].timestamp = 999;
    const QList<QByteArray> lines = linesOf(C_RcsFile::encode(image));
    EXPECT_EQ(lines[3 + 5], "SM;0;0005;     0;     0;  0;  0;       0");
    EXPECT_EQ(lines[3 + 6], "SM;0;0006;   250;     0;  0;  0;       0");
    // Earlier than the reference, and every empty record: the wrapped 64-bit difference, whole.
    EXPECT_EQ(lines[604 + 6], "SM;1;0006;18446744073709551615;     0;  0;  0;       0");
    // The empty record has time 0, and 0 - 1000 wraps to 2^64 - 1000.
    EXPECT_EQ(lines[604 + 7], "SM;1;0007;18446744073709550616;     0;  0;  0;       0");
}

TEST_F(RcsFileTest, NumbersFillTheirFieldsOrWidenThem)
{
    struct Case {
        C_SampleRecord record;
        const char *line;
    };
    // Fields of 6, 6, 3, 3 and 8 characters: numbers that fit are filled with blanks on the left, wider ones and
    // their signs are written whole.
    const Case cases[] = {
        {{0, 0, 0, 0, 0}, "SM;0;0001;     0;     0;  0;  0;       0"},
        {{-9, -99, -99999, 999999, -9999999}, "SM;0;0001;999999;-99999; -9;-99;-9999999"},
        {{1000, -100, 1000000, 1000000, 99999999}, "SM;0;0001;1000000;1000000;1000;-100;99999999"},
        {{-1000000, 10000000, -10000000, 99999999, 100000000},
         "SM;0;0001;99999999;-10000000;-1000000;10000000;100000000"},
        {{INT32_MIN, INT32_MAX, INT32_MIN, 100000000, INT32_MAX},
         "SM;0;0001;100000000;-2147483648;-2147483648;2147483647;2147483647"},
        {{12, -3, 7, 18446744073709551615ull, -12345678}, "SM;0;0001;18446744073709551615;     7; 12; -3;-12345678"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        C_SampleImage image;
        image.records[0][1] = c.record;
        EXPECT_EQ(linesOf(C_RcsFile::encode(image))[4], c.line);
    }
    // The buffer form writes the same text and keeps its storage for the next.
    C_SampleImage image;
    // The widest numbers go first, so the shorter text of the empty image is sure to fit in the
    // storage already there.
    image.records[1][2] = cases[4].record;
    QByteArray buffer("left from before");
    C_RcsFile::encode(image, buffer);
    EXPECT_EQ(buffer, C_RcsFile::encode(image));
    const char *const storage = buffer.constData();
    C_RcsFile::encode(C_SampleImage{}, buffer);
    EXPECT_EQ(buffer, C_RcsFile::encode(C_SampleImage{}));
    // An equal address shows that the second encoding allocated nothing, which matters to a caller
    // that saves repeatedly with one buffer.
    EXPECT_EQ(buffer.constData(), storage);
}

TEST_F(RcsFileTest, SavedStoreReadsBackAndSavesAgainByteForByte)
{
    C_Settings::setCurrent(nullptr);
    C_SampleStore store;
    // 750 samples of target 0 wrap the ring; device times past 24.8 days of uptime exceed 31 bits.
    const std::uint32_t start = 2200000000u;
    for (int i = 0; i < 750; ++i) {
        store.storeSample(0, 100 + i % 600, 30 - i % 61, i % 45 - 5, start + static_cast<std::uint32_t>(i) * 40,
                          1000 + i);
        // Storing does not move the ring on; without this step all samples would land in the same
        // slot.
        store.advanceWriteIndex();
    }
    // Targets 1 and 2 as a loaded file may hold them, later than the reference.
    C_SampleImage image = store.snapshot();
    for (int s = 0; s < 600; ++s) {
        image.records[1][static_cast<std::size_t>(s)] =
            C_SampleRecord{s, -s % 50, s % 30, start + 100000ull + s, s * 3};
        image.records[2][static_cast<std::size_t>(s)] = C_SampleRecord{600 - s, s % 7 - 3, -s, start + 7000ull, -s};
    }
    store.assign(image);
    // 750 samples in 600 slots leave the index at 750 - 600 = 150.
    ASSERT_EQ(store.writeIndex(), 150);

    const QString first = path("first.rcs");
    ASSERT_TRUE(C_RcsFile(first).write(store));
    C_SampleStore loaded;
    ASSERT_TRUE(loaded.loadFromFile(first));

    // The same records, with the times counted from target 0's oldest sample.
    C_SampleImage expected = image;
    const std::uint64_t reference = image.atRing(0, 0).timestamp;
    // Slots 0 to 149 were overwritten by samples 600 to 749, so slot 150 still holds sample 150,
    // the oldest, taken 6000 ms after the start. Targets 1 and 2 lie later than that, at 7000 ms
    // or more, so none of their differences wraps and gets lost on reading.
    ASSERT_EQ(reference, start + 150ull * 40);
    for (auto &target : expected.records) {
        for (C_SampleRecord &record : target) {
            record.timestamp -= reference;
        }
    }
    EXPECT_EQ(loaded.snapshot(), expected);

    const QString second = path("second.rcs");
    ASSERT_TRUE(C_RcsFile(second).write(loaded));
    // After loading, the oldest sample has time 0, so the second save subtracts nothing and must
    // repeat the first file exactly.
    EXPECT_EQ(readBytes(second), readBytes(first));
}

TEST_F(RcsFileTest, ATwentyDigitTimeReadsAsZeroAndTheSecondSaveIsStable)
{
    C_SampleImage image;
    image.writeIndex = 3;
    for (int s = 0; s < 600; ++s) {
        image.records[0][static_cast<std::size_t>(s)] =
            C_SampleRecord{200, -40, 12, 5000ull + static_cast<std::uint64_t>((s + 597) % 600), 77};
    }
    image.records[1][9] = C_SampleRecord{321, -59, 33, 4000, 88}; // earlier than the reference
    const QByteArray first = C_RcsFile::encode(image);
    ASSERT_TRUE(first.contains("SM;1;0009;18446744073709550616;    33;321;-59;      88"));
    // An empty record becomes 0 - 5000, wrapped: a twenty-digit number in a slot that holds
    // nothing.
    ASSERT_TRUE(first.contains("SM;1;0000;18446744073709546616;"));

    const auto reread = C_RcsFile::decode(first);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->records[1][9], (C_SampleRecord{321, -59, 33, 0, 88}));
    // A time of 2^63 or more reads as 0, which is what turns the wrapped time of an empty slot
    // back into an empty record.
    EXPECT_TRUE(reread->records[1][0].isEmpty());
    EXPECT_EQ(reread->records[0][3].timestamp, 0u);
    EXPECT_EQ(reread->records[0][2].timestamp, 599u);

    const QByteArray second = C_RcsFile::encode(*reread);
    const auto again = C_RcsFile::decode(second);
    ASSERT_TRUE(again);
    // The first round trip loses the time of the early record; from then on the reference is 0 and
    // nothing changes any more.
    EXPECT_EQ(*again, *reread);
    EXPECT_EQ(C_RcsFile::encode(*again), second);
}

TEST_F(RcsFileTest, ReadsLineByLine)
{
    struct Case {
        const char *what;
        const char *text;
        int target;
        int slot;
        C_SampleRecord record;
        int writeIndex;
    };
    // clang-format off
    const Case cases[] = {
        {"seven fields: no raw", "SM;2;0599;10;20;300;4", 2, 599, {300, 4, 20, 10, 0}, 0},
        {"eight fields", "SM;1;0007;  1234;    23;150; -5;  123456", 1, 7, {150, -5, 23, 1234, 123456}, 0},
        {"nine fields: no raw", "SM;1;7;1;2;3;4;5;6", 1, 7, {3, 4, 2, 1, 0}, 0},
        {"blanks and signs", "SM; 0 ;\t12\t;+5; -3 ;+4;-0; 9 ", 0, 12, {4, 0, -3, 5, 9}, 0},
        {"malformed numbers read 0", "SM;0;1;abc;1.5;99999999999;-2147483648;2147483648", 0, 1,
         {0, INT32_MIN, 0, 0, 0}, 0},
        {"numbers at the edges of their widths",
         "SM;0;5;18446744073709551615;2147483648;-2147483649;-2147483648;2147483647", 0, 5,
         {0, INT32_MIN, 0, 0, INT32_MAX}, 0},
        {"doubled signs read 0", "SM;0;4;+-5;++6;-+7;--8; +9", 0, 4, {0, 0, 0, 0, 9}, 0},
        {"largest time kept", "SM;0;2;9223372036854775807;1;1;1;1", 0, 2, {1, 1, 1, 9223372036854775807ull, 1}, 0},
        {"time of 2^63", "SM;0;2;9223372036854775808;1;1;1;1", 0, 2, {1, 1, 1, 0, 1}, 0},
        {"time beyond 64 bits", "SM;0;2;18446744073709551616;1;1;1;1", 0, 2, {1, 1, 1, 0, 1}, 0},
        {"negative time", "SM;0;2;-5;1;1;1;1", 0, 2, {1, 1, 1, 0, 1}, 0},
        {"CR LF line end", "SM;0;3;7;8;9;10;11\r", 0, 3, {9, 10, 8, 7, 11}, 0},
        {"write index", "WI;17", 0, 0, {}, 17},
        {"write index with blanks", "WI; 599 ;x", 0, 0, {}, 599},
        {"write index not a number", "WI;abc", 0, 0, {}, 0},
        {"write index past the ring", "WI;600", 0, 0, {}, 0},
        {"negative write index", "WI;-1", 0, 0, {}, 0},
        {"huge write index", "WI;99999999999999999999", 0, 0, {}, 0},
        {"a sign on zero", "SM;-0;-0000;5;-6;-7;-8;-9", 0, 0, {-7, -8, -6, 5, -9}, 0},
        {"eight and nine digits", "SM;2;0003;123456789;12345678;-12345678;123456789;-123456789", 2, 3,
         {-12345678, 123456789, 12345678, 123456789, -123456789}, 0},
        {"leading zeros", "SM;0000000000000000000001;000000000000000000000000005;00000000000000000000042;"
                          "0000000007;-00000000008;9;-0000000000010",
         1, 5, {-8, 9, 7, 42, -10}, 0},
        {"a time of sixteen digits", "SM;1;1;1234567890123456;1;1;1;1", 1, 1, {1, 1, 1, 1234567890123456ull, 1}, 0},
        {"six fields, CR LF", "SM;2;0010;   77;   -5;321; 17\r", 2, 10, {321, 17, -5, 77, 0}, 0},
        {"trailing blank", "SM;0;0011;  1;  2;  3;  4;  5 ", 0, 11, {3, 4, 2, 1, 5}, 0},
        {"tab", "SM;0;0012;\t1;2;3;4;5", 0, 12, {3, 4, 2, 1, 5}, 0},
        {"sign in the time", "SM;0;0013;-1;2;3;4;5", 0, 13, {3, 4, 2, 0, 5}, 0},
        {"blank between sign and digits", "SM;0;0014;1;- 2;3;4;5", 0, 14, {3, 4, 0, 1, 5}, 0},
        {"two CRs", "SM;0;0015;1;2;3;4;5\r\r", 0, 15, {3, 4, 2, 1, 0}, 0},
    };
    // clang-format on
    // Each line is read alone at the end of the text, and again followed by a long line.
    const QByteArray following = "\n//" + QByteArray(80, '/') + "\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        C_SampleImage expected;
        // The text begins with WI;250. A record line must leave that index alone, while a bad
        // index line must overwrite it with 0, not fall back to 250.
        expected.writeIndex = std::string(c.text).starts_with("WI") ? c.writeIndex : 250;
        expected.records[static_cast<std::size_t>(c.target)][static_cast<std::size_t>(c.slot)] = c.record;
        for (const QByteArray &after : {QByteArray(), following}) {
            const auto image = C_RcsFile::decode(QByteArray("WI;250\n//;some words\n") + c.text + after);
            ASSERT_TRUE(image);
            EXPECT_EQ(*image, expected);
        }
    }
}

// A saved ring of numbers of every width reads back as its records, with LF and with CR LF line ends.
TEST_F(RcsFileTest, ARingOfEveryWidthReadsBack)
{
    C_SampleImage image;
    image.writeIndex = 77;
    for (int t = 0; t < C_SampleImage::kTargets; ++t) {
        for (int s = 0; s < C_SampleImage::kSlots; ++s) {
            const int i = t * C_SampleImage::kSlots + s;
            // The shift stops at 30, so both signs and the negation below stay within 32 bits.
            const std::int32_t wide = (i % 3 == 0 ? -1 : 1) * (1 << (i % 31));
            // Slot 77 of target 0, the reference, gets 2^13 + 77 = 8269. The powers run up to
            // 2^63, which covers times of up to nineteen digits.
            const std::uint64_t time = (std::uint64_t{1} << (i % 64)) + static_cast<std::uint64_t>(i);
            image.records[static_cast<std::size_t>(t)][static_cast<std::size_t>(s)] =
                C_SampleRecord{wide / 7, i % 200 - 100, -wide, time, wide};
        }
    }
    const QByteArray text = C_RcsFile::encode(image);
    // Going through plain line feeds first avoids a doubled carriage return where the encoder
    // already wrote CR LF.
    const QByteArray crLfText = QByteArray(text).replace("\r\n", "\n").replace("\n", "\r\n");
    // Times count from target 0's oldest sample; one older than it reads as 0.
    C_SampleImage expected = image;
    const std::uint64_t reference = image.atRing(0, 0).timestamp;
    for (auto &target : expected.records) {
        for (C_SampleRecord &record : target) {
            record.timestamp -= reference;
            // Differences of 2^63 or more come from wrapping alone here: even the largest times,
            // 2^63 plus at most 1799, drop below that bound once 8269 is subtracted.
            record.timestamp = record.timestamp >= (std::uint64_t{1} << 63) ? 0 : record.timestamp;
        }
    }
    for (const QByteArray &saved : {text, crLfText}) {
        const auto read = C_RcsFile::decode(saved);
        ASSERT_TRUE(read);
        EXPECT_EQ(*read, expected);
    }
}

TEST_F(RcsFileTest, LinesThatNameNoRecordAreSkipped)
{
    // clang-format off
    const char *skipped[] = {
        "SM;3;0001;1;2;3;4;5",        "SM;-1;0001;1;2;3;4;5",       "SM;0;0600;1;2;3;4;5",
        "SM;0;-1;1;2;3;4;5",          "SM;x;0001;1;2;3;4;5",        "SM;0;;1;2;3;4;5",
        "SM;99999999999;1;1;2;3;4;5", "SM;0;99999999999;1;2;3;4;5", "SM;0;1;2;3;4",
        "SM",                          " SM;0;1;1;2;3;4;5",          "sm;0;1;1;2;3;4;5",
        "WI",                          "// comment;0",               "",
    };
    // clang-format on
    for (const char *line : skipped) {
        // The target or slot must be a number within its range, or the whole line is dropped,
        // unlike a bad value, which reads 0. The index line behind it shows that reading goes on.
        const auto image = C_RcsFile::decode(QByteArray("//\n") + line + "\nWI;4");
        ASSERT_TRUE(image) << line;
        C_SampleImage expected;
        expected.writeIndex = 4;
        EXPECT_EQ(*image, expected) << line;
    }
    // A later line for the same record replaces the earlier one.
    const auto image = C_RcsFile::decode("SM;0;1;1;1;1;1;1\nSM;0;0001;2;2;2;2;2\n");
    // Slots 1 and 0001 are the same number, so the second line meets the first one's record.
    ASSERT_TRUE(image);
    EXPECT_EQ(image->records[0][1], (C_SampleRecord{2, 2, 2, 2, 2}));
}

TEST_F(RcsFileTest, HeaderLinesAloneLoadAsAnEmptyStore)
{
    C_SampleImage full;
    full.writeIndex = 0;
    const QByteArray written = C_RcsFile::encode(full);
    QByteArray headers;
    for (const QByteArray &line : linesOf(written)) {
        // Drops the index line and all records, leaving the title and the three target headings.
        if (line.startsWith("//")) {
            headers += line + lineEnd();
        }
    }
    const QString file = path("headers.rcs");
    writeBytes(file, headers);

    C_SampleStore store;
    C_SampleImage before;
    before.writeIndex = 9;
    before.records[0][0].rcsDb = 4;
    store.assign(before);
    EXPECT_TRUE(store.loadFromFile(file));
    // Comment lines are enough for a file to count as valid. Loading replaces the whole store, so
    // the old index 9 and the old record are gone and not merged.
    EXPECT_EQ(store.snapshot(), C_SampleImage{});
}

TEST_F(RcsFileTest, HostileFilesLeaveTheStoreAsItWas)
{
    C_SampleStore store;
    C_SampleImage before;
    before.writeIndex = 321;
    before.records[0][321] = C_SampleRecord{123, -4, 17, 99, 4567};
    before.records[2][0] = C_SampleRecord{1, 2, 3, 4, 5};
    store.assign(before);

    std::string binary;
    for (int i = 0; i < 4096; ++i) {
        // 37 is odd, so the multiples run through all 256 byte values, zero bytes and line feeds
        // included, 16 times over.
        binary.push_back(static_cast<char>((i * 37) & 0xFF));
    }
    // These files hold no line that counts, except the last. That one ends in a valid index line,
    // so its size alone can be what refuses it.
    const std::pair<const char *, QByteArray> files[] = {
        {"empty.rcs", QByteArray()},
        {"binary.rcs", QByteArray::fromStdString(binary)},
        {"short.rcs", QByteArray("SM;0;1\nWI\nSM\nSM;0;0001;2;3\n;;;\n")},
        {"huge.rcs", QByteArray("SM;99999999999999999999;0001;1;2;3;4;5\nSM;0;18446744073709551616;1;2;3;4;5\n")},
        {"no-sections.rcs", QByteArray("Vistrel Tool\nTarget 0\nsample;1;2;3\n")},
        {"separators.rcs", QByteArray(100000, ';')},
        {"too-large.rcs", QByteArray(C_RcsFile::kMaxFileSize, '\n').append("WI;5\n")},
    };
    for (const auto &[name, bytes] : files) {
        const QString file = path(name);
        writeBytes(file, bytes);
        EXPECT_FALSE(store.loadFromFile(file)) << name;
        // The comparison covers the entire image, so a load that wrote some records before it
        // failed would show.
        EXPECT_EQ(store.snapshot(), before) << name;
    }
    EXPECT_FALSE(store.loadFromFile(path("missing.rcs")));
    EXPECT_FALSE(store.loadFromFile(dir.path()));
    EXPECT_EQ(store.snapshot(), before);

    C_RcsFile file(path("binary.rcs"));
    EXPECT_FALSE(file.read());
    // The file object, unlike the store, has no earlier content to keep and offers an empty image
    // after a failed read.
    EXPECT_EQ(file.image(), C_SampleImage{});
}

TEST_F(RcsFileTest, OnlyPlainFilesAreOpenedAndFailuresAreInTheSystemsWords)
{
    C_RcsFile missing(path("missing.rcs"));
    EXPECT_FALSE(missing.read());
    EXPECT_EQ(missing.failure(), C_RcsFile::Failure::CannotOpen);
    QFile qtMissing(path("missing.rcs"));
    EXPECT_FALSE(qtMissing.open(QIODevice::ReadOnly));
    // The expected words come from a QFile that fails on the same path, which keeps the test
    // independent of platform and language.
    EXPECT_EQ(missing.systemError(), qtMissing.errorString());

    C_RcsFile directory(dir.path());
    EXPECT_FALSE(directory.read());
    EXPECT_EQ(directory.failure(), C_RcsFile::Failure::NotAFile);
#ifdef Q_OS_UNIX
    // A pipe without a writer would block an open: it is refused before.
    const QString pipe = path("pipe.rcs");
    // Opening a pipe for reading waits for a writer, so a missing check would hang this test
    // instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    C_RcsFile fifo(pipe);
    EXPECT_FALSE(fifo.read());
    EXPECT_EQ(fifo.failure(), C_RcsFile::Failure::NotAFile);
#endif
    // A name of Qt's resources is left to Qt.
    C_RcsFile resource(QStringLiteral(":/no/such.rcs"));
    EXPECT_FALSE(resource.read());
    EXPECT_EQ(resource.failure(), C_RcsFile::Failure::CannotOpen);
    EXPECT_FALSE(resource.systemError().isEmpty());
}

TEST_F(RcsFileTest, ASecondReadStartsFromAnEmptyImage)
{
    const QString name = path("again.rcs");
    writeBytes(name, "WI;7\nSM;0;0001;5;6;7;8;9\nSM;2;0599;1;2;3;4;5\n");
    C_RcsFile file(name);
    ASSERT_TRUE(file.read());
    EXPECT_EQ(file.image().records[2][599], (C_SampleRecord{3, 4, 2, 1, 5}));

    // The new text says nothing of slot 599 of target 2. Since the same object reads again, a
    // record kept from the first read would break the comparison with the whole image.
    writeBytes(name, "WI;9\nSM;0;0001;1;1;1;1;1\n");
    ASSERT_TRUE(file.read());
    C_SampleImage expected;
    expected.writeIndex = 9;
    expected.records[0][1] = C_SampleRecord{1, 1, 1, 1, 1};
    EXPECT_EQ(file.image(), expected);
}

TEST_F(RcsFileTest, AFileOfTheLimitIsReadAndOneByteMoreIsTooLarge)
{
    // The record line at the end: a file cut short would read as no record.
    const QByteArray line("SM;1;0002;7;-3;40;5;6\n");
    for (const qint64 size : {C_RcsFile::kMaxFileSize, C_RcsFile::kMaxFileSize + 1}) {
        const QString name = dir.filePath(QStringLiteral("limit-%1.rcs").arg(size));
        // Line feeds fill the file up to exactly the wanted size; empty lines are skipped, so the
        // record is all that decoding can find.
        writeBytes(name, QByteArray(size - line.size(), '\n').append(line));
        C_RcsFile file(name);
        const bool fits = size <= C_RcsFile::kMaxFileSize;
        EXPECT_EQ(file.read(), fits) << size;
        EXPECT_EQ(file.failure(), fits ? C_RcsFile::Failure::None : C_RcsFile::Failure::TooLarge) << size;
        // The too large file must leave the record empty, so it is refused and not read up to the
        // limit.
        EXPECT_EQ(file.image().records[1][2], fits ? (C_SampleRecord{40, 5, -3, 7, 6}) : C_SampleRecord{}) << size;
    }
}

TEST_F(RcsFileTest, FailedWritesAreReportedAndLeaveNoTemporaryFile)
{
    C_SampleImage image;
    image.records[0][0].rcsDb = 5;
    C_RcsFile noFolder(dir.filePath(QStringLiteral("no-such-folder/a.rcs")));
    EXPECT_FALSE(noFolder.write(image));
    EXPECT_EQ(noFolder.failure(), C_RcsFile::Failure::CannotWrite);
    // The cause is a coarser reading of the system's error, while systemError keeps its words.
    EXPECT_EQ(noFolder.cause(), C_RcsFile::Cause::FolderMissing);
    // A folder in the way of the file cannot be replaced.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("taken.rcs")));
    C_RcsFile taken(path("taken.rcs"));
    EXPECT_FALSE(taken.write(image));
    // The folder exists and is writable, so none of the specific causes fits.
    EXPECT_EQ(taken.cause(), C_RcsFile::Cause::Other);
    EXPECT_FALSE(taken.systemError().isEmpty());

    const QString kept = path("kept.rcs");
    ASSERT_TRUE(C_RcsFile(kept).write(image));
    const QByteArray old = readBytes(kept);
    // A file where the folder should be: the folder is missing too.
    C_RcsFile underFile(kept + QStringLiteral("/a.rcs"));
    EXPECT_FALSE(underFile.write(image));
    // Here the system reports "not a directory" instead of "no such file", and both must lead to
    // the same cause.
    EXPECT_EQ(underFile.cause(), C_RcsFile::Cause::FolderMissing);
    image.records[0][0].rcsDb = 6;
    ASSERT_TRUE(C_RcsFile(kept).write(image));
    EXPECT_NE(readBytes(kept), old);
    // Nothing but the files themselves is left beside them.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("kept.rcs")});
}

#ifdef Q_OS_UNIX
TEST_F(RcsFileTest, AWriteThatFailsHalfWayLeavesTheOldFileWhole)
{
    C_SampleImage image;
    image.records[0][0].rcsDb = 5;
    const QString kept = path("kept.rcs");
    ASSERT_TRUE(C_RcsFile(kept).write(image));
    const QByteArray old = readBytes(kept);
    // The test relies on this size: text that fits in 4096 bytes would be written whole and the
    // limit would never bite.
    ASSERT_GT(old.size(), 4096);
    image.records[0][0].rcsDb = 6;
    C_RcsFile file(kept);
    {
        // The new text gets 4 KiB into the temporary file, then the system refuses more.
        Corvane::Testing::ScopedFileSizeLimit limit(4096);
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(file.write(image));
    }
    EXPECT_EQ(file.failure(), C_RcsFile::Failure::CannotWrite);
    // EFBIG is the system's error for a write beyond the file size limit, so this shows that the
    // write failed there and not earlier.
    EXPECT_EQ(file.systemError(), qt_error_string(EFBIG));
    EXPECT_EQ(readBytes(kept), old);
    // Hidden files are listed too, since a temporary file could carry a name that an ordinary
    // listing leaves out.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("kept.rcs")});
}

TEST_F(RcsFileTest, AReplacedFileKeepsItsPermissionsAndAReadOnlyOneIsKept)
{
    C_SampleImage image;
    const QString name = path("mode.rcs");
    const QByteArray native = QFile::encodeName(name);
    ASSERT_TRUE(C_RcsFile(name).write(image));
    // 0640 is set by hand after the first write, so that the second write has to carry it over to
    // the file it puts in place.
    ASSERT_EQ(::chmod(native.constData(), 0640), 0);
    image.records[0][0].rcsDb = 7;
    ASSERT_TRUE(C_RcsFile(name).write(image));
    struct stat status {};
    ASSERT_EQ(::stat(native.constData(), &status), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    // Whoever may ignore permissions cannot see them refuse anything.
    if (::geteuid() == 0) {
        // The skip ends the test here, so the part above, which holds for root as well, has
        // already been checked.
        GTEST_SKIP() << "permissions do not bind this user";
    }
    // Replacing a file by renaming needs write permission on the folder, not on the file. The
    // read-only mode therefore protects the file only if the write looks at it first.
    ASSERT_EQ(::chmod(native.constData(), 0440), 0);
    const QByteArray before = readBytes(name);
    image.records[0][0].rcsDb = 8;
    C_RcsFile readOnly(name);
    EXPECT_FALSE(readOnly.write(image));
    EXPECT_EQ(readOnly.cause(), C_RcsFile::Cause::NoPermission);
    EXPECT_EQ(readBytes(name), before);

    const QString folder = path("locked");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("locked")));
    // Without write permission on the folder the temporary file cannot be created, so the failure
    // comes before there is anything to clean up.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    C_RcsFile inLocked(folder + QStringLiteral("/a.rcs"));
    EXPECT_FALSE(inLocked.write(image));
    EXPECT_EQ(inLocked.cause(), C_RcsFile::Cause::NoPermission);
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
}
#endif

TEST_F(RcsFileTest, EachSystemErrorOfAWriteNamesItsCause)
{
    // Errors that a test can hardly provoke for real, such as a full disk, are returned by an
    // injected writer. EDQUOT is not defined on every platform, hence its condition.
    const struct {
        int error;
        C_RcsFile::Cause cause;
    } cases[] = {
        {ENOSPC, C_RcsFile::Cause::NoSpace},
#ifdef EDQUOT
        {EDQUOT, C_RcsFile::Cause::NoSpace},
#endif
        {EROFS, C_RcsFile::Cause::ReadOnly},        {EACCES, C_RcsFile::Cause::NoPermission},
        {EPERM, C_RcsFile::Cause::NoPermission},    {ENOENT, C_RcsFile::Cause::FolderMissing},
        {ENOTDIR, C_RcsFile::Cause::FolderMissing}, {EIO, C_RcsFile::Cause::Other},
        {EISDIR, C_RcsFile::Cause::Other},
    };
    C_SampleImage image;
    // One filled record makes the text differ from that of an empty image, so the comparison of
    // the bytes below can notice a wrong image.
    image.records[2][9].rcsDb = 11;
    const QString name = path("seam.rcs");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.error);
        QString writtenPath;
        QByteArray writtenBytes;
        C_RcsFile file(name);
        // The writer receives the target path and the complete text, and returns 0 or a system
        // error number. The bytes are copied because a view does not own them.
        EXPECT_FALSE(file.write(image, [&](const QString &to, QByteArrayView bytes) {
            writtenPath = to;
            writtenBytes = bytes.toByteArray();
            return c.error;
        }));
        EXPECT_EQ(writtenPath, name);
        EXPECT_EQ(writtenBytes, C_RcsFile::encode(image));
        EXPECT_EQ(file.failure(), C_RcsFile::Failure::CannotWrite);
        EXPECT_EQ(file.cause(), c.cause);
        EXPECT_EQ(file.systemError(), qt_error_string(c.error));
        // A read that follows starts afresh.
        EXPECT_FALSE(file.read());
        // The injected writer created no file, so this read fails as well, but the cause of the
        // earlier write must not linger.
        EXPECT_EQ(file.cause(), C_RcsFile::Cause::Other);
    }
    // A writer that fails without a number still fails.
    C_RcsFile file(name);
    EXPECT_FALSE(file.write(image, [](const QString &, QByteArrayView) { return -1; }));
    // A negative result is no error number, so it is reported as the general input/output error.
    EXPECT_EQ(file.systemError(), qt_error_string(EIO));
    EXPECT_TRUE(C_RcsFile(name).write(image, [](const QString &, QByteArrayView) { return 0; }));
    // Success rests on the writer's answer alone: it returned 0 and wrote nothing, and no file
    // appears by another way.
    EXPECT_FALSE(QFile::exists(name));
}

} // namespace
