/*
 * Checks that settings survive a round trip through an INI file and that stored values outside
 * their limits are corrected on loading. The constructor loads the file and fits window positions
 * to the screens given to it; the destructor writes the values back, so a test ends one object's
 * scope before reading what it saved. Tables of cases drive the range and window checks, and the
 * last test covers the process-wide current settings.
 */
#include "C_Settings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Covers x 0 to 1919 and y 0 to 1079, both ends included, as QRect counts them. Passing the
// screens in keeps the results independent of the real display.
const QList<QRect> kOneScreen = {QRect(0, 0, 1920, 1080)};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString file() const { return dir.filePath(QString::fromLatin1(C_Settings::kFileName)); }

    void writeIni(const QList<std::pair<QString, QVariant>> &values) const
    {
        // The entries reach the disk when this object is destroyed at the end of the function,
        // before a test constructs its C_Settings.
        QSettings ini(file(), QSettings::IniFormat);
        for (const auto &[key, value] : values) {
            ini.setValue(key, value);
        }
    }

    QTemporaryDir dir;
};

TEST_F(SettingsTest, DefaultsWithoutAFile)
{
    const C_Settings settings(file(), kOneScreen);
    EXPECT_EQ(settings.serialPortName, QString());
    EXPECT_EQ(settings.maxDistanceDisplayed, 100);
    EXPECT_EQ(settings.maxDistanceAccepted, 800);
    EXPECT_EQ(settings.rcsThreshold, 0);
    EXPECT_EQ(settings.samplesPersistence, 0);
    for (const auto *window :
         {&settings.formMainLeft, &settings.formMainTop, &settings.formComparisonLeft, &settings.formComparisonTop}) {
        EXPECT_EQ(*window, 10);
    }
    EXPECT_EQ(settings.formMainWidth, 1200);
    EXPECT_EQ(settings.formMainHeight, 1000);
    EXPECT_EQ(settings.formComparisonWidth, 1200);
    EXPECT_EQ(settings.formComparisonHeight, 1000);
}

TEST_F(SettingsTest, SavedOnDestructionAndLoadedBack)
{
    {
        C_Settings settings(file(), kOneScreen);
        settings.maxDistanceDisplayed = 250;
        settings.maxDistanceAccepted = 640;
        settings.rcsThreshold = 25;
        settings.samplesPersistence = 300;
        settings.formMainLeft = 100;
        settings.formMainTop = 50;
        settings.formMainWidth = 1416;
        settings.formMainHeight = 1025;
        settings.formComparisonLeft = 200;
        settings.formComparisonTop = 70;
        settings.formComparisonWidth = 1800;
        settings.formComparisonHeight = 1080;
    }
    const QSettings ini(file(), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("RCSThreshold")).toString(), QStringLiteral("25"));
    // One port name, four chart values and four numbers for each of the two windows: 1 + 4 + 8 =
    // 13.
    EXPECT_EQ(ini.childKeys().size(), 13);

    const C_Settings settings(file(), kOneScreen);
    EXPECT_EQ(settings.maxDistanceDisplayed, 250);
    EXPECT_EQ(settings.maxDistanceAccepted, 640);
    EXPECT_EQ(settings.rcsThreshold, 25);
    EXPECT_EQ(settings.samplesPersistence, 300);
    EXPECT_EQ(settings.formMainLeft, 100);
    EXPECT_EQ(settings.formMainTop, 50);
    EXPECT_EQ(settings.formMainWidth, 1416);
    EXPECT_EQ(settings.formMainHeight, 1025);
    EXPECT_EQ(settings.formComparisonLeft, 200);
    EXPECT_EQ(settings.formComparisonTop, 70);
    EXPECT_EQ(settings.formComparisonWidth, 1800);
    EXPECT_EQ(settings.formComparisonHeight, 1080);
}

TEST_F(SettingsTest, SerialPortNameIsKeptAsLoaded)
{
    writeIni({{QStringLiteral("SerialPortName"), QStringLiteral("/dev/ttyUSB0")}});
    {
        // Loading and destroying at once rewrites the file, so the check below sees the name after
        // a save as well as a load.
        const C_Settings settings(file(), kOneScreen);
    }
    const C_Settings settings(file(), kOneScreen);
    EXPECT_EQ(settings.serialPortName, QStringLiteral("/dev/ttyUSB0"));
}

TEST_F(SettingsTest, ChartValuesAreHeldToTheirSliderRanges)
{
    struct Case {
        const char *key;
        QVariant stored;
        int expected;
        std::atomic<int> C_Settings::*field;
    };
    // A number outside the range goes to the nearer end, not to the default: an accepted distance
    // of 0 gives 100, although the default is 800. Text that is no number gives the lower end,
    // which for the two keys tried here is also the default. The upper end itself is allowed, as
    // the persistence of 600 shows.
    const Case cases[] = {
        {"MaxDistanceDisplayed", 0, 100, &C_Settings::maxDistanceDisplayed},
        {"MaxDistanceDisplayed", -40, 100, &C_Settings::maxDistanceDisplayed},
        {"MaxDistanceDisplayed", 5000, 900, &C_Settings::maxDistanceDisplayed},
        {"MaxDistanceDisplayed", QStringLiteral("abc"), 100, &C_Settings::maxDistanceDisplayed},
        {"MaxDistanceDisplayed", 450, 450, &C_Settings::maxDistanceDisplayed},
        {"MaxDistanceAccepted", 0, 100, &C_Settings::maxDistanceAccepted},
        {"MaxDistanceAccepted", 2000000000, 900, &C_Settings::maxDistanceAccepted},
        {"RCSThreshold", 80, 70, &C_Settings::rcsThreshold},
        {"RCSThreshold", -3, 0, &C_Settings::rcsThreshold},
        {"RCSThreshold", QStringLiteral("x"), 0, &C_Settings::rcsThreshold},
        {"SamplesPersistence", -5, 0, &C_Settings::samplesPersistence},
        {"SamplesPersistence", 700, 600, &C_Settings::samplesPersistence},
        {"SamplesPersistence", 600, 600, &C_Settings::samplesPersistence},
    };
    for (const Case &c : cases) {
        // The previous case's settings saved all their keys on destruction; removing the file
        // leaves just the key under test.
        QFile::remove(file());
        writeIni({{QString::fromLatin1(c.key), c.stored}});
        const C_Settings settings(file(), kOneScreen);
        EXPECT_EQ(settings.*c.field, c.expected) << c.key << " " << c.stored.toString().toStdString();
    }
}

TEST_F(SettingsTest, WindowsOutsideTheScreensComeBack)
{
    struct Case {
        const char *what;
        QList<QRect> screens;
        int left, top, width, height;
        int expectedLeft, expectedTop, expectedWidth, expectedHeight;
    };
    const QList<QRect> twoScreens = {QRect(0, 0, 1920, 1080), QRect(1920, -200, 1280, 1024)};
    // Only the top left corner decides, and each axis is corrected on its own: a left outside
    // gives left 0 and width 1280, a top outside gives top 0 and height 800. With two screens x
    // runs to 1920 + 1280 - 1 = 3199, so 3200 is reset, while a top of 824, just below the second
    // screen, still lies within the first one's rows and stays. A window may reach past the edge:
    // left 3000 with width 1300 is kept.
    const Case cases[] = {
        {"inside", kOneScreen, 100, 50, 1300, 900, 100, 50, 1300, 900},
        {"right of the screen", kOneScreen, 2500, 500, 1300, 900, 0, 500, 1280, 900},
        {"left of the screen", kOneScreen, -5, 500, 1300, 900, 0, 500, 1280, 900},
        {"on the last column", kOneScreen, 1919, 1079, 1300, 900, 1919, 1079, 1300, 900},
        {"below the screen", kOneScreen, 10, 1080, 1300, 900, 10, 0, 1300, 800},
        {"above the screen", kOneScreen, 10, -1, 1300, 900, 10, 0, 1300, 800},
        {"on the second screen", twoScreens, 3000, -150, 1300, 900, 3000, -150, 1300, 900},
        {"past both screens", twoScreens, 3200, 824, 1300, 900, 0, 824, 1280, 900},
        {"no screen at all", {}, 10, 10, 1300, 900, 0, 0, 1280, 800},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(file());
        writeIni({{QStringLiteral("FormMainLeft"), c.left},
                  {QStringLiteral("FormMainTop"), c.top},
                  {QStringLiteral("FormMainWidth"), c.width},
                  {QStringLiteral("FormMainHeight"), c.height},
                  {QStringLiteral("FormComparisonLeft"), c.left},
                  {QStringLiteral("FormComparisonTop"), c.top},
                  {QStringLiteral("FormComparisonWidth"), c.width},
                  {QStringLiteral("FormComparisonHeight"), c.height}});
        const C_Settings settings(file(), c.screens);
        EXPECT_EQ(settings.formMainLeft, c.expectedLeft);
        EXPECT_EQ(settings.formMainTop, c.expectedTop);
        EXPECT_EQ(settings.formMainWidth, c.expectedWidth);
        EXPECT_EQ(settings.formMainHeight, c.expectedHeight);
        EXPECT_EQ(settings.formComparisonLeft, c.expectedLeft);
        EXPECT_EQ(settings.formComparisonTop, c.expectedTop);
        EXPECT_EQ(settings.formComparisonWidth, c.expectedWidth);
        EXPECT_EQ(settings.formComparisonHeight, c.expectedHeight);
    }
}

TEST_F(SettingsTest, CurrentSettingsGiveTheAcceptedDistance)
{
    // The current pointer is shared by the whole process, so the test starts from a known state;
    // with none set, the default applies.
    C_Settings::setCurrent(nullptr);
    EXPECT_EQ(C_Settings::acceptedDistance(), 800);
    C_Settings settings(file(), kOneScreen);
    settings.maxDistanceAccepted = 333;
    C_Settings::setCurrent(&settings);
    EXPECT_EQ(C_Settings::acceptedDistance(), 333);
    // Cleared while the local object still exists, so that the pointer does not outlive it.
    C_Settings::setCurrent(nullptr);
}

} // namespace
