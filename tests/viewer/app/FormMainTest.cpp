// The main window offscreen: its two modes, the sliders and their buttons, Start and Stop, saving and opening
// .rcs files, and the result each way of closing leaves for the configuration application.
#include "AppTestSupport.h"

#include "C_BrandTheme.h"
#include "C_DataRendererFilteredChart.h"
#include "C_DataRendererInstantRCS.h"
#include "C_RcsFile.h"
#include "C_SampleStore.h"
#include "C_Settings.h"
#include "ViewerStartup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using AppTest::WindowHarness;
using namespace std::chrono_literals;

// Field distances arrive here ten times larger than the centimetres the window logs: 2000 becomes
// 200, and 1234 becomes 123 with its last digit dropped. The expected slider positions and log
// lines in the tests below depend on these numbers, so changing one here changes what they must
// expect.
const std::string kParameters = "protocol:https\nipAddress:10.1.1.1\nsensorId:3\nrcs:40\nsensorModel:R630A-WL\n"
                                "powerMode:2\nfield1_Distance:2000\nfield2_Distance:1234\nfield1_FOVLeft:-45\n";

// Used to show that a click wrote no new log line: a test takes the count, clicks again and
// compares. Searching for the text alone could not tell one occurrence from two.
int countOf(const QString &text, const QString &part)
{
    return static_cast<int>(text.count(part));
}

TEST(FormMainTest, ParameterModeShowsTheDialogBarAndAppliesTheParameters)
{
    WindowHarness h;
    FormMain &w = h.open(kParameters);
    EXPECT_TRUE(w.parameterMode());
    // isVisibleTo asks whether the widget would be seen if the window were shown. The test never
    // shows the window, so plain isVisible would be false for these widgets in both modes and
    // prove nothing.
    EXPECT_TRUE(h.find<QFrame>("frameDialogButtons")->isVisibleTo(&w));
    EXPECT_FALSE(h.find<QPushButton>("buttonClose")->isVisibleTo(&w));
    EXPECT_FALSE(h.find<QFrame>("frameLogArea")->isVisibleTo(&w));
    EXPECT_FALSE(h.find<QPushButton>("buttonStopAcquiring")->isVisibleTo(&w));
    EXPECT_FALSE(h.find<QPushButton>("buttonFilesCompare")->isVisibleTo(&w));
    EXPECT_EQ(h.find<QLabel>("labelSensorId")->text(), QStringLiteral("3"));
    EXPECT_EQ(h.find<QSlider>("sliderThresholdLow")->value(), 40);
    // 323 equals the two field lengths in centimetres added together, 200 + 123, and the distance
    // shown is expected ten higher, at 333.
    EXPECT_EQ(h.find<QSlider>("sliderMaxDistanceAccepted")->value(), 323);
    EXPECT_EQ(h.find<QSlider>("sliderMaxDistanceVisualized")->value(), 333);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Vistrel Tool (ver. 01.09.00)"));
    const QString log = h.log();
    // The received numbers reach the log converted: 1234 appears as 123, power mode 2 as Reduced.
    // The double spaces after some colons are part of the logged text, and the search is literal,
    // so they must stay.
    for (const char *line : {"Sensor model R630", "Sensor power mode Reduced", "Sensor Id:  3",
                             "Field 1 length [cm]:  200", "Field 1 left angle [deg]:  -45", "Field 2 length [cm]:  123",
                             "Max distance accepted for samples set to: 323"}) {
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line;
    }
    // The window waited one second, in virtual time, before deciding its mode.
    EXPECT_EQ(h.clock.clock().sleeps().front(), 1000ms);
    // The statistics labels keep their first texts until a value is counted.
    w.onStatisticsTimer();
    // With nothing counted the label has neither unit nor number. Once a file is opened the same
    // label reads "Min distance [cm]: 0", as the save and open test expects, so a zero there
    // differs from having no value.
    EXPECT_EQ(h.find<QLabel>("labelMinDistance")->text(), QStringLiteral("Min distance"));
}

TEST(FormMainTest, SliderLimitsFollowTheReceivedValues)
{
    struct Row {
        std::string input;
        int threshold;
        int accepted;
        int shown;
    };
    // The first two rows fall outside the threshold's range and are pulled to its ends: 80 becomes
    // 70, -5 becomes 0. Neither names a field, so 800 and 100 are the distances expected without
    // one. In the last, 8950 gives 895; ten more would be 905, but the distance shown stops at
    // 900.
    const Row rows[] = {
        {"rcs:80\n", 70, 800, 100},
        {"rcs:-5\n", 0, 800, 100},
        {"rcs:10\nfield1_Distance:8950\n", 10, 895, 900},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.input);
        // A new window for each row keeps the slider positions of one row from standing in for
        // values the next row does not send.
        WindowHarness h;
        h.open(row.input);
        EXPECT_EQ(h.find<QSlider>("sliderThresholdLow")->value(), row.threshold);
        EXPECT_EQ(h.find<QSlider>("sliderMaxDistanceAccepted")->value(), row.accepted);
        EXPECT_EQ(h.find<QSlider>("sliderMaxDistanceVisualized")->value(), row.shown);
    }
}

// An empty input puts the window in its other mode, where acquisition runs over a serial port. The
// port's init fails here, so Start must answer with a message box and leave the acquisition flag
// down.
TEST(FormMainTest, WithoutParametersTheWindowOffersCloseAndClosesItself)
{
    WindowHarness h;
    FormMain &w = h.open("");
    EXPECT_FALSE(w.parameterMode());
    EXPECT_FALSE(h.find<QFrame>("frameDialogButtons")->isVisibleTo(&w));
    // Close belongs to the log area, which starts hidden.
    EXPECT_FALSE(h.find<QPushButton>("buttonClose")->isHidden());
    EXPECT_TRUE(h.log().contains(QStringLiteral("Initialising COM port , wait please")));
    EXPECT_TRUE(h.log().contains(QStringLiteral(" init failed")));

    // Start needs a serial port here.
    h.find<QPushButton>("buttonStartAcquiring")->click();
    // This check ends the test on failure, unlike the EXPECT ones, because the next lines index
    // the first box and would read past the end of an empty list.
    ASSERT_EQ(h.boxes.size(), 1u);
    EXPECT_EQ(h.boxes[0].title, QStringLiteral("Starting acquisition"));
    EXPECT_EQ(h.boxes[0].text, QStringLiteral("Communication port not set"));
    EXPECT_FALSE(h.statistics.acquiring);

    // The window has to be visible first, otherwise the check after the watchdog would pass
    // without the watchdog closing anything. The slot is called directly, so the test does not
    // wait for a timer.
    w.show();
    w.onParametersWatchdog();
    EXPECT_FALSE(w.isVisible());
    // Outside parameter mode closing leaves no result lines at all, not even a cancel.
    EXPECT_TRUE(h.closeAndResult().empty());
}

TEST(FormMainTest, OkMakesTheThresholdTheResultAfterStopping)
{
    WindowHarness h;
    FormMain &w = h.open(kParameters);
    w.show();
    // Moves the threshold away from the received 40, so the rcs:25 in the result can only come
    // from the slider.
    h.find<QSlider>("sliderThresholdLow")->setValue(25);
    // Opening the window has already slept one second on the virtual clock. Taking the total here
    // leaves just the 500 ms that OK spends while stopping.
    const auto sleptBefore = h.clock.clock().totalSlept();
    h.find<QPushButton>("buttonOk")->click();
    EXPECT_TRUE(h.log().contains(QStringLiteral("Stopped acquiring")));
    EXPECT_EQ(h.clock.clock().totalSlept() - sleptBefore, 500ms);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(h.closeAndResult(), (std::vector<std::string>{"dialogResult:ok", "errorCode:0", "rcs:25", "sensorId:3"}));
}

TEST(FormMainTest, CancelAndTheWindowsCloseButtonKeepTheReceivedThreshold)
{
    for (const bool viaCancel : {true, false}) {
        SCOPED_TRACE(viaCancel ? "Cancel" : "close button");
        WindowHarness h;
        // The unknown parameter is added to show that it does not spoil the rest: it is reported
        // as the first result line, while errorCode stays 0 and the other values are still read.
        FormMain &w = h.open(kParameters + "bogus:1\n");
        w.show();
        // The slider moves to 25, yet both ways of closing must return the received 40. If the
        // threshold were left alone, the test could not tell the received value from the current
        // one.
        h.find<QSlider>("sliderThresholdLow")->setValue(25);
        if (viaCancel) {
            h.find<QPushButton>("buttonCancel")->click();
        } else {
            w.close();
        }
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(h.closeAndResult(),
                  (std::vector<std::string>{"parseIncomingData () unknown parameter: bogus:1", "dialogResult:cancel",
                                            "errorCode:0", "rcs:40", "sensorId:3"}));
    }
}

TEST(FormMainTest, PlusAndMinusMoveTheirSliderWithinItsRange)
{
    WindowHarness h;
    h.open(kParameters);
    auto *threshold = h.find<QSlider>("sliderThresholdLow");
    auto *plus = h.find<QPushButton>("buttonIncrementThreshold");
    auto *minus = h.find<QPushButton>("buttonDecrementThreshold");
    // One below the top, so the first click takes a real step to 70 and the second meets the
    // limit.
    threshold->setValue(69);
    plus->click();
    EXPECT_EQ(threshold->value(), 70);
    EXPECT_EQ(h.find<QLabel>("labelRCSThreshold")->text(), QStringLiteral("70"));
    EXPECT_TRUE(h.log().contains(QStringLiteral("Threshold low set to: 70dB")));
    // Counted after the first click has logged its line. QSlider signals valueChanged only when
    // the value differs, so the click at 70 must leave this count as it is.
    const int lines = countOf(h.log(), QStringLiteral("Threshold low set to"));
    plus->click();
    EXPECT_EQ(threshold->value(), 70);
    EXPECT_EQ(countOf(h.log(), QStringLiteral("Threshold low set to")), lines);
    threshold->setValue(0);
    minus->click();
    EXPECT_EQ(threshold->value(), 0);

    auto *shown = h.find<QSlider>("sliderMaxDistanceVisualized");
    // 900 is the top of this slider: plus leaves it there, and minus then gives 899, which shows
    // that the step is one centimetre.
    shown->setValue(900);
    h.find<QPushButton>("buttonIncrementDistanceVisualized")->click();
    EXPECT_EQ(shown->value(), 900);
    h.find<QPushButton>("buttonDecrementDistanceVisualized")->click();
    EXPECT_EQ(shown->value(), 899);
    EXPECT_EQ(h.find<QLabel>("labelMaxDistanceVisualized")->text(), QStringLiteral("899cm"));

    // The slider runs against the number of samples: position 100 of 600 leaves 600 - 100 = 500
    // displayed.
    h.find<QSlider>("sliderPersistence")->setValue(100);
    EXPECT_TRUE(h.log().contains(QStringLiteral("Number of samples displayed set to: 500")));
}

TEST(FormMainTest, StartAndStopDriveTheAcquisitionFlagAndTheTimers)
{
    WindowHarness h;
    FormMain &w = h.open(kParameters);
    // A stored sample and widened ranges give Start something to clear. Without them the empty
    // record and the default ranges checked below would hold even if Start reset nothing.
    C_SampleStore::current()->storeSample(0, 100, 0, 5, 1, 1);
    h.statistics.widen(1, 2, 3, 4);
    h.find<QPushButton>("buttonStartAcquiring")->click();
    EXPECT_TRUE(h.statistics.acquiring);
    EXPECT_TRUE(C_SampleStore::current()->snapshot().records[0][0].isEmpty());
    EXPECT_EQ(h.statistics.ranges(), C_Ranges{});
    EXPECT_TRUE(w.repaintTimer()->isActive());
    EXPECT_EQ(w.repaintTimer()->interval(), 15);
    EXPECT_TRUE(w.statisticsTimer()->isActive());
    EXPECT_EQ(w.statisticsTimer()->interval(), 200);
    EXPECT_TRUE(h.find<QPushButton>("buttonStopAcquiring")->isVisibleTo(&w));
    EXPECT_FALSE(h.find<QPushButton>("buttonStartAcquiring")->isVisibleTo(&w));
    for (const char *line : {"Charts reset", "Ranges reset", "Started acquiring"}) {
        EXPECT_TRUE(h.log().contains(QLatin1String(line))) << line;
    }

    // Save is refused while acquiring, and nothing is asked or written.
    h.saveNames.push_back(h.dir.filePath(QStringLiteral("refused.rcs")));
    h.find<QPushButton>("buttonSaveToFile")->click();
    ASSERT_EQ(h.boxes.size(), 1u);
    EXPECT_EQ(h.boxes[0].title, QStringLiteral("Store data to file"));
    EXPECT_EQ(h.boxes[0].text, QStringLiteral("You must first stop data acquisition"));
    EXPECT_FALSE(QFile::exists(h.dir.filePath(QStringLiteral("refused.rcs"))));
    // The queued name is still there, so the refusal came before the file dialog asked for one.
    EXPECT_EQ(h.saveNames.size(), 1u);

    h.find<QPushButton>("buttonStopAcquiring")->click();
    EXPECT_FALSE(h.statistics.acquiring);
    EXPECT_FALSE(w.repaintTimer()->isActive());
    // Stop ends only the repainting; the statistics timer goes on running. A change that stops
    // both timers together would fail here.
    EXPECT_TRUE(w.statisticsTimer()->isActive());
    EXPECT_TRUE(h.find<QPushButton>("buttonStartAcquiring")->isVisibleTo(&w));
}

// Three records in two groups, the others left at their defaults. Each call builds a fresh equal
// image, so tests can put one in the store and compare with another. The first two numbers of a
// record are distance and angle, which give the labels checked after opening: largest distance
// 420, angles from -20 to 35.
C_SampleImage fileImage()
{
    C_SampleImage image;
    image.writeIndex = 3;
    image.records[0][0] = {150, -20, 12, 1000, 4000};
    image.records[0][1] = {300, 35, 20, 1100, 9000};
    image.records[1][0] = {420, 5, 30, 1200, 7000};
    return image;
}

TEST(FormMainTest, SaveAndOpenRoundTripThroughAnRcsFile)
{
    WindowHarness h;
    h.open(kParameters);
    C_SampleStore::current()->assign(fileImage());
    const QString path = h.dir.filePath(QStringLiteral("saved.rcs"));
    h.saveNames.push_back(path);
    h.find<QPushButton>("buttonSaveToFile")->click();
    EXPECT_TRUE(h.boxes.empty());
    EXPECT_EQ(h.find<QLabel>("labelFileName")->text(), QStringLiteral("saved.rcs"));
    EXPECT_TRUE(h.log().contains(QStringLiteral("Data saved to file: ") + QFileInfo(path).absoluteFilePath()));
    // Reads the file back through an object of its own, so the check rests on what is on disk and
    // not on the window or the store.
    C_RcsFile written(path);
    ASSERT_TRUE(written.read());
    EXPECT_EQ(written.image().records, fileImage().records);

    // Empties the store and the file label, so that matching values after the open must have come
    // from the file and not from the save before it.
    C_SampleStore::current()->reset();
    h.find<QLabel>("labelFileName")->clear();
    h.openNames.push_back(path);
    h.find<QPushButton>("buttonOpenFile")->click();
    EXPECT_EQ(C_SampleStore::current()->snapshot().records, fileImage().records);
    EXPECT_EQ(h.find<QLabel>("labelFileName")->text(), QStringLiteral("saved.rcs"));
    // The ranges of the file, empty records counted as zero, are shown at once.
    EXPECT_EQ(h.find<QLabel>("labelMinAngle")->text(), QStringLiteral("Min angle [deg]: -20"));
    EXPECT_EQ(h.find<QLabel>("labelMaxAngle")->text(), QStringLiteral("Max angle [deg]: 35"));
    EXPECT_EQ(h.find<QLabel>("labelMinDistance")->text(), QStringLiteral("Min distance [cm]: 0"));
    EXPECT_EQ(h.find<QLabel>("labelMaxDistance")->text(), QStringLiteral("Max distance [cm]: 420"));
    // Opening a file fills the labels but leaves the raw RCS minimum at its empty start value.
    EXPECT_EQ(h.statistics.ranges().minRcsRaw, C_Ranges::kEmptyMin);
}

TEST(FormMainTest, AFailedSaveSaysWhyInTheWindowsLanguage)
{
    const struct {
        int error; // 0: a folder that is not there, on the real file system
        const char *english;
        const char *german;
        const char *japanese;
    } causes[] = {
        {ENOSPC, "There is no space left on the drive.", "Auf dem Laufwerk ist kein Platz mehr frei.",
         "ドライブに空き容量がありません。"},
        {EROFS, "The drive is read-only.", "Das Laufwerk ist schreibgeschützt.", "ドライブは読み取り専用です。"},
        {EACCES, "You have no permission to write there.", "Sie haben keine Berechtigung, dort zu schreiben.",
         "そこに書き込む権限がありません。"},
        {0, "The folder does not exist.", "Der Ordner existiert nicht.", "フォルダーが存在しません。"},
    };
    for (const char *code : {"en", "de", "ja"}) {
        QTranslator translator;
        ASSERT_TRUE(translator.load(ns_Startup::translationPath(QLatin1String(code))));
        // Installed before the window is built, so its texts are made in this language, and
        // removed only after the inner loop has destroyed each window.
        QApplication::installTranslator(&translator);
        for (const auto &cause : causes) {
            SCOPED_TRACE(std::string(code) + " " + cause.english);
            WindowHarness h;
            if (cause.error != 0) {
                h.writeFile = [error = cause.error](const QString &, QByteArrayView) { return error; };
            }
            h.open(kParameters);
            C_SampleStore::current()->assign(fileImage());
            const QString path = cause.error != 0 ? h.dir.filePath(QStringLiteral("x.rcs"))
                                                  : h.dir.filePath(QStringLiteral("gone/x.rcs"));
            h.saveNames.push_back(path);
            h.find<QPushButton>("buttonSaveToFile")->click();
            ASSERT_EQ(h.boxes.size(), 1u);
            const QStringList lines = h.boxes[0].text.split(QLatin1Char('\n'));
            ASSERT_EQ(lines.size(), 3) << h.boxes[0].text.toStdString();
            // The heading is looked up through the installed translator, while the reason is
            // compared with the text written out in the table, so a missing translation of a
            // reason is noticed.
            EXPECT_EQ(lines[0], QApplication::translate("FormMain", "Writing error"));
            EXPECT_EQ(lines[1], QDir::toNativeSeparators(path));
            const std::string language(code);
            EXPECT_EQ(lines[2], QString::fromUtf8(language == "en"   ? cause.english
                                                  : language == "de" ? cause.german
                                                                     : cause.japanese));
            EXPECT_FALSE(QFile::exists(path));
            EXPECT_EQ(C_SampleStore::current()->snapshot().records, fileImage().records);
        }
        QApplication::removeTranslator(&translator);
    }
}

TEST(FormMainTest, FailedSaveOrOpenIsReportedAndKeepsTheStore)
{
    WindowHarness h;
    h.open(kParameters);
    C_SampleStore::current()->assign(fileImage());
    // A name already in the label shows that a failed save or open leaves it alone; an empty label
    // could not.
    h.find<QLabel>("labelFileName")->setText(QStringLiteral("before.rcs"));

    const QString unwritable = h.dir.filePath(QStringLiteral("missing-folder/x.rcs"));
    h.saveNames.push_back(unwritable);
    h.find<QPushButton>("buttonSaveToFile")->click();
    ASSERT_EQ(h.boxes.size(), 1u);
    // The box names the file and the system's reason.
    const QStringList written = h.boxes[0].text.split(QLatin1Char('\n'));
    ASSERT_EQ(written.size(), 3) << h.boxes[0].text.toStdString();
    EXPECT_EQ(written[0], QStringLiteral("Writing error"));
    EXPECT_EQ(written[1], QDir::toNativeSeparators(unwritable));
    EXPECT_EQ(written[2], QStringLiteral("The folder does not exist."));
    EXPECT_EQ(h.find<QLabel>("labelFileName")->text(), QStringLiteral("before.rcs"));
    EXPECT_FALSE(h.log().contains(QStringLiteral("Data saved to file")));

    QFile junk(h.dir.filePath(QStringLiteral("junk.rcs")));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an rcs file\n");
    // Closing flushes the text to disk before the window opens the same file.
    junk.close();
    QFile large(h.dir.filePath(QStringLiteral("large.rcs")));
    ASSERT_TRUE(large.open(QIODevice::WriteOnly));
    // One byte above the limit, the smallest size that must be refused. resize sets the length
    // without the test having to write the content.
    ASSERT_TRUE(large.resize(C_RcsFile::kMaxFileSize + 1));
    large.close();
    const QString absent = h.dir.filePath(QStringLiteral("absent.rcs"));
    const struct {
        QString path;
        QString reason; // empty: the system's words, whatever they are
    } unreadable[] = {
        {junk.fileName(), QStringLiteral("The file holds no RCS data.")},
        {absent, {}},
        {large.fileName(), QStringLiteral("The file is too large to hold RCS data.")},
        {h.dir.path(), QStringLiteral("This is not a file.")},
    };
    for (const auto &file : unreadable) {
        // Drops the box of the previous case, so the count of one below belongs to this file
        // alone.
        h.boxes.clear();
        h.openNames.push_back(file.path);
        h.find<QPushButton>("buttonOpenFile")->click();
        ASSERT_EQ(h.boxes.size(), 1u) << file.path.toStdString();
        const QStringList lines = h.boxes[0].text.split(QLatin1Char('\n'));
        ASSERT_EQ(lines.size(), 3) << h.boxes[0].text.toStdString();
        EXPECT_EQ(lines[0], QStringLiteral("Reading error"));
        EXPECT_EQ(lines[1], QDir::toNativeSeparators(QFileInfo(file.path).absoluteFilePath()));
        if (file.reason.isEmpty()) {
            EXPECT_FALSE(lines[2].isEmpty());
        } else {
            EXPECT_EQ(lines[2], file.reason);
        }
    }
    // Compares the whole image, write index included, where other tests compare only the records:
    // none of the failed opens may have changed any part of the store.
    EXPECT_EQ(C_SampleStore::current()->snapshot(), fileImage());
    EXPECT_EQ(h.find<QLabel>("labelFileName")->text(), QStringLiteral("before.rcs"));

    // No name chosen: nothing happens.
    h.find<QPushButton>("buttonOpenFile")->click();
    h.find<QPushButton>("buttonSaveToFile")->click();
    // The one box is left from the last case of the loop, the folder; neither click with no name
    // added another.
    EXPECT_EQ(h.boxes.size(), 1u);
}

// The suggested range belongs to the values on the charts: a file without any, or a new acquisition, clears it.
TEST(FormMainTest, SuggestedRangeIsResetWithTheCharts)
{
    WindowHarness h;
    FormMain &w = h.open(kParameters);
    const QString values = h.dir.filePath(QStringLiteral("values.rcs"));
    ASSERT_TRUE(C_RcsFile(values).write(fileImage()));
    const QString headerOnly = h.dir.filePath(QStringLiteral("header-only.rcs"));
    {
        QFile file(headerOnly);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Two comment lines and no record. The file is accepted without a message box but leaves
        // the store empty. The block around it closes the file before the window reads it.
        file.write("//;Vistrel Tool;01.09.00\n//;Target 0 : target#;sample#\n");
    }
    auto *min = h.find<QLabel>("labelSuggestedRangeMin");
    auto *max = h.find<QLabel>("labelSuggestedRangeMax");
    const auto openFile = [&](const QString &path) {
        h.openNames.push_back(path);
        h.find<QPushButton>("buttonOpenFile")->click();
        EXPECT_TRUE(h.boxes.empty());
    };
    // Each round opens the file with values first, so the labels hold a range again before the
    // second way of clearing it is tried.
    for (const std::string reset : {"open", "start"}) {
        SCOPED_TRACE(reset);
        openFile(values);
        ASSERT_TRUE(min->text().startsWith(QStringLiteral("Min: "))) << min->text().toStdString();
        ASSERT_TRUE(max->text().startsWith(QStringLiteral("Max: "))) << max->text().toStdString();
        if (reset == "open") {
            openFile(headerOnly);
            EXPECT_EQ(C_SampleStore::current()->snapshot().records, C_SampleImage().records);
        } else {
            h.find<QPushButton>("buttonStartAcquiring")->click();
            // Called by hand so the labels are refreshed during the acquisition, without waiting
            // for the 200 ms timer.
            w.onStatisticsTimer();
            h.find<QPushButton>("buttonStopAcquiring")->click();
        }
        EXPECT_EQ(min->text(), QStringLiteral("Min"));
        EXPECT_EQ(max->text(), QStringLiteral("Max"));
    }
}

TEST(FormMainTest, SmallButtonsAndKeys)
{
    WindowHarness h;
    FormMain &w = h.open(kParameters);
    h.find<QPushButton>("buttonShowLog")->click();
    EXPECT_TRUE(h.find<QFrame>("frameLogArea")->isVisibleTo(&w));
    EXPECT_TRUE(h.find<QPushButton>("buttonHideLog")->isVisibleTo(&w));
    EXPECT_FALSE(h.find<QPushButton>("buttonShowLog")->isVisibleTo(&w));
    h.find<QPushButton>("buttonHideLog")->click();
    EXPECT_FALSE(h.find<QFrame>("frameLogArea")->isVisibleTo(&w));

    // sendEvent delivers the key straight to the window before it returns, so the window needs no
    // focus, and the event can live on the stack.
    QKeyEvent one(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QApplication::sendEvent(&w, &one);
    EXPECT_TRUE(h.log().contains(QStringLiteral("Key 1 pressed")));

    auto *advanced = h.find<QPushButton>("buttonShowAdvancedInfo");
    advanced->click();
    EXPECT_EQ(advanced->text(), QStringLiteral("Hide advanced charts"));
    EXPECT_TRUE(h.find<QLabel>("labelMinRCSNormalized")->isVisibleTo(&w));
    // A whole-number division: a window 1000 wide would give 333.
    EXPECT_EQ(h.find<QFrame>("framePlaceHolderRightTop")->minimumWidth(), w.width() / 3);
    advanced->click();
    EXPECT_EQ(advanced->text(), QStringLiteral("Show advanced charts"));
    EXPECT_EQ(h.find<QFrame>("framePlaceHolderRightTop")->minimumWidth(), 200); // the chart's own minimum

    h.find<QPushButton>("buttonSamplesBelow")->click();
    EXPECT_FALSE(h.statistics.showSamplesAbove);
    h.find<QPushButton>("buttonSamplesAbove")->click();
    EXPECT_TRUE(h.statistics.showSamplesAbove);

    h.find<QPushButton>("pushButtonClearLog")->click();
    EXPECT_TRUE(h.log().isEmpty());
}

TEST(FormMainTest, SettingsAreSavedWhenTheWindowCloses)
{
    WindowHarness h;
    h.open(kParameters);
    h.find<QSlider>("sliderThresholdLow")->setValue(33);
    h.find<QSlider>("sliderPersistence")->setValue(120);
    const QString path = h.dir.filePath(QStringLiteral("Corvane Vistrel"));
    h.closeAndResult();
    // A second settings object on the same path reads what closing wrote, not values still held in
    // memory.
    C_Settings reloaded(path);
    EXPECT_EQ(reloaded.rcsThreshold, 33);
    // The stored number is the slider's position, 120, not the 600 - 120 = 480 samples it stands
    // for.
    EXPECT_EQ(reloaded.samplesPersistence, 120);
    // The test never moves this slider: 323 came from the received field lengths and is saved
    // along with the rest.
    EXPECT_EQ(reloaded.maxDistanceAccepted, 323);
}

} // namespace
