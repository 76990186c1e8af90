// The main window as a user drives it offscreen: the name a saved file gets, the keys of the dialog and where the
// focus goes, what a screen reader learns of the sliders, and the place the window keeps from one start to the
// next.
#include "AppTestSupport.h"

#include "C_SampleStore.h"
#include "C_Settings.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using AppTest::WindowHarness;

const std::string kParameters = "protocol:usb\nsensorId:5\nrcs:12\n";

TEST(FormMainUseTest, SaveGivesANameWithoutExtensionTheRcsOne)
{
    const struct {
        const char *chosen;
        const char *written;
    } names[] = {
        {"walk", "walk.rcs"},
        {"walk.", "walk.rcs"},
        {"walk.rcs", "walk.rcs"},
        {"walk.RCS", "walk.RCS"},
        {"walk.dat", "walk.dat"},
        {"sub.dir/walk", "sub.dir/walk.rcs"},
    };
    WindowHarness h;
    h.open(kParameters);
    ASSERT_TRUE(QDir(h.dir.path()).mkdir(QStringLiteral("sub.dir")));
    for (const auto &name : names) {
        SCOPED_TRACE(name.chosen);
        const QString written = h.dir.filePath(QLatin1String(name.written));
        h.saveNames.push_back(h.dir.filePath(QLatin1String(name.chosen)));
        h.find<QPushButton>("buttonSaveToFile")->click();
        EXPECT_TRUE(h.boxes.empty());
        EXPECT_TRUE(QFileInfo(written).isFile());
        EXPECT_EQ(h.find<QLabel>("labelFileName")->text(), QFileInfo(written).fileName());
        EXPECT_TRUE(h.log().endsWith(QStringLiteral("Data saved to file: ") + QFileInfo(written).absoluteFilePath()));
    }
    // Nothing was written under a name that Open's "*.rcs" filter would not list by mistake.
    EXPECT_FALSE(QFileInfo::exists(h.dir.filePath(QStringLiteral("walk"))));
    EXPECT_FALSE(QFileInfo::exists(h.dir.filePath(QStringLiteral("walk."))));
}

// The window shown and active, so that keys and focus behave as on a desktop.
FormMain &showActive(WindowHarness &h, const std::string &input)
{
    FormMain &w = h.open(input);
    w.show();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    return w;
}

TEST(FormMainUseTest, ButtonsThatHideThemselvesHandTheFocusToTheirCounterpartNeverToCancel)
{
    WindowHarness h;
    showActive(h, kParameters);
    const struct {
        const char *pressed;
        const char *focused;
    } steps[] = {
        {"buttonShowLog", "buttonHideLog"},
        {"buttonHideLog", "buttonShowLog"},
        {"buttonStartAcquiring", "buttonStopAcquiring"},
        {"buttonStopAcquiring", "buttonStartAcquiring"},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.pressed);
        auto *button = h.find<QPushButton>(step.pressed);
        button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Space);
        EXPECT_FALSE(button->isVisible());
        EXPECT_EQ(QApplication::focusWidget(), h.find<QPushButton>(step.focused));
    }
    // Still open: no key of these landed on Cancel.
    EXPECT_TRUE(h.window->isVisible());
    EXPECT_EQ(h.closeAndResult(), (std::vector<std::string>{"dialogResult:cancel", "errorCode:0", "rcs:12",
                                                            "sensorId:5"}));
}

struct KeyCase {
    const char *name;
    Qt::Key key;
    const char *focused;  // the widget that has the focus when the key is pressed
    const char *dialogResult;
    const char *rcs;
};

class DialogKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(DialogKeyTest, ClosesTheWindowWithItsResult)
{
    WindowHarness h;
    showActive(h, kParameters);
    h.find<QSlider>("sliderThresholdLow")->setValue(25);
    auto *focused = h.window->findChild<QWidget *>(QLatin1String(GetParam().focused));
    focused->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(focused->hasFocus());
    QTest::keyClick(focused, GetParam().key);
    EXPECT_FALSE(h.window->isVisible());
    // OK and Cancel both stop first.
    EXPECT_TRUE(h.log().contains(QStringLiteral("Stopped acquiring")));
    EXPECT_EQ(h.closeAndResult(), (std::vector<std::string>{GetParam().dialogResult, "errorCode:0", GetParam().rcs,
                                                            "sensorId:5"}));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeyTest,
    ::testing::Values(KeyCase{"EscapeCancels", Qt::Key_Escape, "sliderThresholdLow", "dialogResult:cancel", "rcs:12"},
                      KeyCase{"EscapeOnOkStillCancels", Qt::Key_Escape, "buttonOk", "dialogResult:cancel", "rcs:12"},
                      KeyCase{"EnterConfirms", Qt::Key_Return, "sliderThresholdLow", "dialogResult:ok", "rcs:25"},
                      KeyCase{"KeypadEnterConfirms", Qt::Key_Enter, "sliderPersistence", "dialogResult:ok", "rcs:25"},
                      KeyCase{"EnterOnCancelPressesCancel", Qt::Key_Return, "buttonCancel", "dialogResult:cancel",
                              "rcs:12"}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

TEST(FormMainUseTest, EnterOnAnotherButtonPressesThatButtonOnly)
{
    WindowHarness h;
    FormMain &w = showActive(h, kParameters);
    auto *showLog = h.find<QPushButton>("buttonShowLog");
    showLog->setFocus(Qt::TabFocusReason);
    QTest::keyClick(showLog, Qt::Key_Return);
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(h.find<QWidget>("frameLogArea")->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), h.find<QPushButton>("buttonHideLog"));
}

TEST(FormMainUseTest, WithoutParametersEscapeAndEnterCloseNothing)
{
    WindowHarness h;
    FormMain &w = showActive(h, "");
    ASSERT_FALSE(w.parameterMode());
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        QTest::keyClick(h.find<QSlider>("sliderThresholdLow"), key);
    }
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(h.closeAndResult().empty());
}

TEST(FormMainUseTest, SlidersTellAScreenReaderTheirNameAndPersistenceShowsItsValue)
{
    WindowHarness h;
    h.open(kParameters);
    const struct {
        const char *slider;
        const char *name;
    } sliders[] = {
        {"sliderMaxDistanceAccepted", "Distance accepted"},
        {"sliderMaxDistanceVisualized", "Distance shown"},
        {"sliderThresholdLow", "RCS Value for Xun App"},
        {"sliderPersistence", "Data persistence"},
    };
    for (const auto &slider : sliders) {
        SCOPED_TRACE(slider.slider);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(h.find<QSlider>(slider.slider));
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), QLatin1String(slider.name));
        ASSERT_NE(accessible->valueInterface(), nullptr);
        EXPECT_EQ(accessible->valueInterface()->currentValue().toInt(), h.find<QSlider>(slider.slider)->value());
    }
    // The persistence slider shows how many samples the charts keep.
    auto *value = h.find<QLabel>("labelPersistenceValue");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->text(), QStringLiteral("600 samples"));
    h.find<QSlider>("sliderPersistence")->setValue(100);
    EXPECT_EQ(value->text(), QStringLiteral("500 samples"));
    h.find<QSlider>("sliderPersistence")->setValue(600);
    EXPECT_EQ(value->text(), QStringLiteral("0 samples"));
}

TEST(FormMainUseTest, PersistenceValueFollowsTheStoredSetting)
{
    WindowHarness h;
    {
        C_Settings stored(h.dir.filePath(QStringLiteral("Corvane Vistrel")));
        stored.samplesPersistence = 250;
    }  // saved
    h.open(kParameters);
    EXPECT_EQ(h.find<QLabel>("labelPersistenceValue")->text(), QStringLiteral("350 samples"));
}

// The window frame moves nothing: the place and size saved at closing are those restored at the next start.
TEST(FormMainUseTest, TheWindowOpensWhereItWasClosed)
{
    WindowHarness h;
    FormMain &first = h.open(kParameters);
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    first.setGeometry(100, 120, 1000, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.geometry() == QRect(100, 120, 1000, 700); }));
    const QRect frame = first.frameGeometry();
    h.window.reset();  // saves

    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        FormMain &again = h.open("");
        ASSERT_TRUE(again.parameterMode());
        again.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
        EXPECT_EQ(again.geometry(), QRect(100, 120, 1000, 700));
        EXPECT_EQ(again.frameGeometry(), frame);
        h.window.reset();
    }
    C_Settings saved(h.dir.filePath(QStringLiteral("Corvane Vistrel")), {QGuiApplication::primaryScreen()->geometry()});
    EXPECT_EQ(QRect(saved.formMainLeft, saved.formMainTop, saved.formMainWidth, saved.formMainHeight),
              QRect(100, 120, 1000, 700));
}

} // namespace
