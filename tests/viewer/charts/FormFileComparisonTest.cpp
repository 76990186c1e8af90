/*
 * Drives the file comparison window through its widgets and checks what its lists offer, what a
 * row's labels say after a click, and where the window opens. The main test writes recordings into
 * a temporary working folder, then builds the window, clicks one file per row and compares the
 * label texts with those expectedFor computes from the same files. Widgets are looked up by object
 * name with the row number at the end, so renaming one breaks these tests.
 */
#include "FormFileComparison.h"

#include "C_RcsFile.h"
#include "ChartTestSupport.h"
#include "HangGuard.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using namespace ChartTest;

// Runs each test in a folder of its own, as the window lists the working folder.
class FileComparisonTest : public ChartFixture {
protected:
    void SetUp() override
    {
        // The base comes first: it checks that the temporary folder exists before the process
        // moves into it.
        ChartFixture::SetUp();
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }
    void TearDown() override
    {
        // Leaves the folder before the fixture's QTemporaryDir deletes it; some platforms refuse
        // to remove a process's working folder.
        QDir::setCurrent(previous);
        ChartFixture::TearDown();
    }

    // Returns void because ASSERT_TRUE needs it. A failed write ends only this helper, and the
    // calling test runs on.
    static void write(const char *name, const C_SampleImage &image)
    {
        ASSERT_TRUE(C_RcsFile(QString::fromLatin1(name)).write(image));
    }

    // A missing label yields a marker text with its name, so the comparison fails readably instead
    // of following a null pointer.
    static QString label(const QWidget &window, const QString &name)
    {
        const auto *found = window.findChild<QLabel *>(name);
        return found != nullptr ? found->text() : QStringLiteral("<no label ") + name + QStringLiteral(">");
    }

    static void click(QListWidget *list, const QString &name)
    {
        const QList<QListWidgetItem *> items = list->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << name.toStdString();
        // An item's rectangle is in viewport coordinates, so the item has to be scrolled into view
        // before its centre can be clicked.
        list->scrollToItem(items.front());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
    }

    // The working folder belongs to the whole process, so the old one is kept for TearDown to
    // restore.
    QString previous;
};

struct Expected {
    QString minRcs, maxRcs, average, minDistance, maxDistance;
};

// The row's labels computed from the file's records as they read back.
Expected expectedFor(const char *name)
{
    C_RcsFile file(QString::fromLatin1(name));
    EXPECT_TRUE(file.read());
    // Each range starts at the opposite extreme, so the first record sets both ends. Empty records
    // count too, which pulls a minimum down to 0.
    std::int32_t minDb = INT32_MAX, maxDb = INT32_MIN, minCm = INT32_MAX, maxCm = INT32_MIN;
    // Sorted from high to low with duplicates dropped, so the first ten entries are the ten
    // highest different values.
    std::set<std::int32_t, std::greater<>> distinct;
    for (const auto &target : file.image().records) {
        for (const C_SampleRecord &r : target) {
            minDb = std::min(minDb, r.rcsDb);
            maxDb = std::max(maxDb, r.rcsDb);
            minCm = std::min(minCm, r.distanceCm);
            maxCm = std::max(maxCm, r.distanceCm);
            // INT32_MAX is kept out of the average only; the maximum above still takes it.
            if (r.rcsDb != INT32_MAX) {
                distinct.insert(r.rcsDb);
            }
        }
    }
    // The float matters for full.rcs: near 2000000000 floats are 128 apart, so adding 51, 50 and
    // so on down to 43 changes nothing and the average is 200000000. An integer sum would give
    // 200000042.
    float sum = 0;
    int count = 0;
    for (auto it = distinct.begin(); it != distinct.end() && count < 10; ++it, ++count) {
        sum += static_cast<float>(*it);
    }
    // Divides by the number of values found, which may be below ten, and cuts the fraction:
    // live.rcs has 33 down to 24, sum 285, so 28.5 becomes 28. An empty ring still leaves one
    // value, 0, so the count is 1.
    const int average = static_cast<int>(sum / static_cast<float>(count));
    return Expected{QStringLiteral("Min RCS: %1dB").arg(minDb), QStringLiteral("Max RCS: %1dB").arg(maxDb),
                    QStringLiteral("Average highest %1 db").arg(average),
                    QStringLiteral("Min distance: %1cm").arg(minCm), QStringLiteral("Max distance: %1cm").arg(maxCm)};
}

TEST_F(FileComparisonTest, EachRowShowsTheRangesOfItsFile)
{
    // A live recording: target 0 only, a wrapped ring.
    C_SampleImage live;
    live.writeIndex = 250;
    for (int s = 0; s < 600; ++s) {
        live.records[0][static_cast<std::size_t>(s)] =
            C_SampleRecord{120 + s % 300, s % 41 - 20, s % 37 - 3, 1000ull + s, 5000 + s};
    }
    write("live.rcs", live);
    // Few distinct values: 30, 30, 29 and 28 among empty records.
    C_SampleImage few;
    few.records[0][5] = C_SampleRecord{200, 3, 30, 1, 1};
    few.records[0][6] = C_SampleRecord{210, 3, 30, 1, 1};
    few.records[1][7] = C_SampleRecord{220, 3, 29, 1, 1};
    few.records[2][8] = C_SampleRecord{230, 3, 28, 1, 1};
    write("few.rcs", few);
    // All three targets filled, negative values and large numbers.
    C_SampleImage full;
    for (std::size_t t = 0; t < 3; ++t) {
        for (int s = 0; s < 600; ++s) {
            full.records[t][static_cast<std::size_t>(s)] =
                C_SampleRecord{50 + s + static_cast<int>(t) * 1000, -s % 60, s % 70 - 20 + static_cast<int>(t), 7, -s};
        }
    }
    // Placed in the last slot of the last target, so a scan that stops early misses the maximum.
    full.records[2][599].rcsDb = 2000000000;
    write("full.rcs", full);
    // An empty ring.
    write("empty.RCS", C_SampleImage{});
    // Not listed: another extension, a folder named like a file.
    QFile other(QStringLiteral("notes.txt"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    ASSERT_TRUE(QDir().mkdir(QStringLiteral("folder.rcs")));

    FormFileComparison window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, Corvane::Testing::kHangGuardMs));

    // One file per row; a larger kRows needs more names here, or the added entries are null.
    const char *files[FormFileComparison::kRows] = {"live.rcs", "few.rcs", "full.rcs", "empty.RCS"};
    for (int k = 0; k < FormFileComparison::kRows; ++k) {
        auto *list = window.findChild<QListWidget *>(QStringLiteral("listFiles%1").arg(k));
        ASSERT_NE(list, nullptr);
        QStringList listed;
        for (int i = 0; i < list->count(); ++i) {
            listed << list->item(i)->text();
        }
        // Sorted so that the test does not depend on the order in which the window lists the
        // files.
        listed.sort();
        EXPECT_EQ(listed, (QStringList{QStringLiteral("empty.RCS"), QStringLiteral("few.rcs"),
                                       QStringLiteral("full.rcs"), QStringLiteral("live.rcs")}));
        click(list, QString::fromLatin1(files[k]));
    }
    // Labels are read only after all rows have been clicked, so a click that also changed another
    // row would show up here.
    for (int k = 0; k < FormFileComparison::kRows; ++k) {
        SCOPED_TRACE(files[k]);
        const Expected expected = expectedFor(files[k]);
        EXPECT_EQ(label(window, QStringLiteral("labelMinRcs%1").arg(k)), expected.minRcs);
        EXPECT_EQ(label(window, QStringLiteral("labelMaxRcs%1").arg(k)), expected.maxRcs);
        EXPECT_EQ(label(window, QStringLiteral("labelAverageHighest%1").arg(k)), expected.average);
        EXPECT_EQ(label(window, QStringLiteral("labelMinDistance%1").arg(k)), expected.minDistance);
        EXPECT_EQ(label(window, QStringLiteral("labelMaxDistance%1").arg(k)), expected.maxDistance);
    }
    // The cases the labels are known for: a live file has empty records, the few values average as themselves.
    EXPECT_EQ(label(window, QStringLiteral("labelMinDistance0")), QStringLiteral("Min distance: 0cm"));
    // 30, 29, 28 and the 0 of the empty records make 87 over 4, or 21.75, cut to 21. Counting the
    // second 30 would give 23.
    EXPECT_EQ(label(window, QStringLiteral("labelAverageHighest1")), QStringLiteral("Average highest 21 db"));
    EXPECT_EQ(label(window, QStringLiteral("labelMaxRcs2")), QStringLiteral("Max RCS: 2000000000dB"));
    EXPECT_EQ(label(window, QStringLiteral("labelMaxRcs3")), QStringLiteral("Max RCS: 0dB"));

    // Another file in the same row replaces its contents.
    click(window.findChild<QListWidget *>(QStringLiteral("listFiles0")), QStringLiteral("few.rcs"));
    // The row showed live.rcs before, with distances up to 419, so a range carried over from it
    // would not give 230.
    EXPECT_EQ(label(window, QStringLiteral("labelMaxDistance0")), QStringLiteral("Max distance: 230cm"));
}

TEST_F(FileComparisonTest, AFolderWithoutFilesGivesEmptyListsAndLabels)
{
    FormFileComparison window;
    for (int k = 0; k < FormFileComparison::kRows; ++k) {
        auto *list = window.findChild<QListWidget *>(QStringLiteral("listFiles%1").arg(k));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->count(), 0);
        // With no file chosen, the labels show captions instead of values.
        EXPECT_EQ(label(window, QStringLiteral("labelMinRcs%1").arg(k)), QStringLiteral("Min RCS [dB]"));
        EXPECT_EQ(label(window, QStringLiteral("labelAverageHighest%1").arg(k)),
                  QStringLiteral("Average highest RCS [dB]"));
        EXPECT_EQ(window.findChild<QLabel *>(QStringLiteral("labelAverageHighest%1").arg(k))->toolTip(),
                  QStringLiteral("Average of the 10 highest samples"));
    }
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Files comparison"));
}

TEST_F(FileComparisonTest, WindowTakesItsPlaceFromTheSettingsAndKeepsItThere)
{
    // Set before the window is built, as its geometry is checked even before it is shown.
    settings->formComparisonLeft = 40;
    settings->formComparisonTop = 60;
    settings->formComparisonWidth = 1000;
    settings->formComparisonHeight = 700;
    FormFileComparison window;
    EXPECT_EQ(window.geometry(), QRect(40, 60, 1000, 700));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, Corvane::Testing::kHangGuardMs));
    // Shown where the settings say, frame outside: showing moves nothing.
    EXPECT_EQ(window.geometry(), QRect(40, 60, 1000, 700));
    EXPECT_EQ(settings->formComparisonLeft, 40);
    EXPECT_EQ(settings->formComparisonTop, 60);
    window.setGeometry(120, 90, 900, 650);
    // The new geometry may reach the settings only once events are processed, hence the wait. 120
    // differs from the earlier 40, so the wait cannot end on the old value.
    ASSERT_TRUE(QTest::qWaitFor([&] { return settings->formComparisonLeft == 120; }, Corvane::Testing::kHangGuardMs));
    EXPECT_EQ(settings->formComparisonWidth, 900);
    EXPECT_EQ(settings->formComparisonHeight, 650);
    EXPECT_EQ(settings->formComparisonTop, 90);
    // Moving by the frame records the inner corner, the one the next window is placed at.
    window.move(200, 100);
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry().topLeft() == QPoint(200, 100); },
                                Corvane::Testing::kHangGuardMs));
    // move() places the frame while geometry() leaves it out. Were the frame's corner stored, each
    // new window would open shifted by the frame's thickness.
    EXPECT_EQ(QPoint(settings->formComparisonLeft, settings->formComparisonTop), window.geometry().topLeft());
    const QRect inner = window.geometry();
    const QRect frame = window.frameGeometry();
    FormFileComparison next;
    next.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&next, Corvane::Testing::kHangGuardMs));
    EXPECT_EQ(next.geometry(), inner);
    EXPECT_EQ(next.frameGeometry(), frame);

    // Close hides the window.
    QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("buttonClose")), Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
}

} // namespace
