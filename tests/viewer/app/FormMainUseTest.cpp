// The main window as a user drives it offscreen: the name a saved file gets, the keys of the dialog (Enter presses a
// focused button and confirms elsewhere but in the log) and where the focus goes, and the place the window keeps from
// one start to the next.
#include "AppTestSupport.h"
#include "HangGuard.h"

#include "C_SampleStore.h"
#include "C_Settings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QKeySequence>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using AppTest::WindowHarness;

const std::string kParameters = "protocol:usb\nsensorId:5\nrcs:12\n";

TEST(FormMainUseTest, SaveGivesEveryNameNotEndingInRcsTheRcsExtension)
{
    const struct {
        const char *chosen;
        const char *written;
    } names[] = {
        {"walk", "walk.rcs"},
        {"walk.", "walk.rcs"},
        {"walk.rcs", "walk.rcs"},
        {"walk.RCS", "walk.RCS"},
        {"walk.Rcs", "walk.Rcs"},
        {"walk.dat", "walk.dat.rcs"},
        {"run 2024.05.01", "run 2024.05.01.rcs"},
        {"run4.txt", "run4.txt.rcs"},
        {"walk.rcs.bak", "walk.rcs.bak.rcs"},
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
    // Nothing was written under a name that Open's "*.rcs" filter would not list.
    QStringList unlisted;
    for (const QString &file : QDir(h.dir.path()).entryList(QDir::Files)) {
        if (!file.endsWith(QLatin1String(".rcs"), Qt::CaseInsensitive)) {
            unlisted.append(file);
        }
    }
    EXPECT_TRUE(unlisted.isEmpty()) << unlisted.join(QLatin1Char(' ')).toStdString();
}

// The save dialog itself: the name gets its ".rcs" before the dialog accepts it, so that the replace prompt is about
// the file that would be replaced.
TEST(FormMainUseTest, SaveDialogAsksBeforeReplacingTheFileThatGetsWritten)
{
    WindowHarness h;
    h.realSaveDialog = true;
    h.open(kParameters);
    const QString kept = h.dir.filePath(QStringLiteral("run4.txt.rcs"));
    {
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
    }
    bool prompted = false;
    int rounds = 0;
    // Types the name into the dialog, refuses the replace prompt, then leaves the dialog.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        ++rounds;
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            prompted = box->text().contains(QStringLiteral("run4.txt.rcs"));
            box->button(QMessageBox::No)->click();
        } else if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            // The rounds only guard against a hang: a loaded machine may take many before the prompt shows.
            if (!prompted && rounds < Corvane::Testing::kHangGuardMs / 20) {
                dialog->selectFile(h.dir.filePath(QStringLiteral("run4.txt")));
                // Queued: the prompt runs its own event loop, in which this timer must tick again.
                QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
            } else {
                dialog->reject();
            }
        }
    });
    driver.start(20);
    h.find<QPushButton>("buttonSaveToFile")->click();
    driver.stop();
    EXPECT_TRUE(prompted);
    QFile file(kept);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("kept"));
    EXPECT_FALSE(QFileInfo::exists(h.dir.filePath(QStringLiteral("run4.txt"))));
    EXPECT_TRUE(h.boxes.empty());
}

// The window shown and active, so that keys and focus behave as on a desktop.
FormMain &showActive(WindowHarness &h, const std::string &input)
{
    FormMain &w = h.open(input);
    w.show();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w, Corvane::Testing::kHangGuardMs));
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
    EXPECT_EQ(h.closeAndResult(),
              (std::vector<std::string>{"dialogResult:cancel", "errorCode:0", "rcs:12", "sensorId:5"}));
}

struct KeyCase {
    const char *name;
    Qt::Key key;
    const char *focused; // the widget that has the focus when the key is pressed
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
    EXPECT_EQ(h.closeAndResult(),
              (std::vector<std::string>{GetParam().dialogResult, "errorCode:0", GetParam().rcs, "sensorId:5"}));
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeyTest,
    ::testing::Values(KeyCase{"EscapeCancels", Qt::Key_Escape, "sliderThresholdLow", "dialogResult:cancel", "rcs:12"},
                      KeyCase{"EscapeOnOkStillCancels", Qt::Key_Escape, "buttonOk", "dialogResult:cancel", "rcs:12"},
                      KeyCase{"EnterConfirms", Qt::Key_Return, "sliderThresholdLow", "dialogResult:ok", "rcs:25"},
                      KeyCase{"KeypadEnterConfirms", Qt::Key_Enter, "sliderPersistence", "dialogResult:ok", "rcs:25"},
                      // Enter on a focused button presses that button, as on every desktop.
                      KeyCase{"EnterOnCancelCancels", Qt::Key_Return, "buttonCancel", "dialogResult:cancel", "rcs:12"},
                      KeyCase{"KeypadEnterOnCancelCancels", Qt::Key_Enter, "buttonCancel", "dialogResult:cancel",
                              "rcs:12"},
                      KeyCase{"EnterOnOkConfirms", Qt::Key_Return, "buttonOk", "dialogResult:ok", "rcs:25"}),
    [](const ::testing::TestParamInfo<KeyCase> &info) { return std::string(info.param.name); });

// The customer's path to a button: the threshold raised on the slider, which has the focus at start, then Tab until
// the button has the focus, then Return. Return presses that button: Cancel cancels, OK confirms, Save opens the save
// dialog and Show Log shows the log (held down, Return presses it once); Return on the slider still confirms.
struct TabReturnCase {
    const char *name;
    const char *button; // Tab until it has the focus; none: Return on the slider
    bool closes;
    const char *dialogResult; // at closing, after Escape where Return left the window open
    const char *rcs;
};

class TabReturnTest : public ::testing::TestWithParam<TabReturnCase> {};

TEST_P(TabReturnTest, ReturnDoesWhatTheFocusedButtonDoes)
{
    const TabReturnCase &c = GetParam();
    WindowHarness h;
    FormMain &w = showActive(h, kParameters);
    auto *slider = h.find<QSlider>("sliderThresholdLow");
    ASSERT_EQ(QApplication::focusWidget(), slider);
    QTest::keyClick(slider, Qt::Key_Up);
    ASSERT_EQ(slider->value(), 13);
    if (c.button != nullptr) {
        auto *target = h.find<QPushButton>(c.button);
        for (int tabs = 0; tabs < 40 && QApplication::focusWidget() != target; ++tabs) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        ASSERT_EQ(QApplication::focusWidget(), target) << "not reached by Tab";
    }
    const QString saved = h.dir.filePath(QStringLiteral("pressed.rcs"));
    h.saveNames.push_back(saved);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);

    EXPECT_EQ(w.isVisible(), !c.closes);
    // Only Save asks for a name, and writes the file under it.
    const bool save = c.button != nullptr && std::string(c.button) == "buttonSaveToFile";
    EXPECT_EQ(h.saveNames.empty(), save);
    EXPECT_EQ(QFileInfo::exists(saved), save);
    if (c.button != nullptr && std::string(c.button) == "buttonShowLog") {
        EXPECT_TRUE(h.find<QWidget>("frameLogArea")->isVisible());
        // The focus went on to Hide Log; Return held down there presses it no more.
        auto *hide = h.find<QPushButton>("buttonHideLog");
        ASSERT_EQ(QApplication::focusWidget(), hide);
        QKeyEvent repeated(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(hide, &repeated);
        EXPECT_TRUE(h.find<QWidget>("frameLogArea")->isVisible());
    }
    if (!c.closes) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
    }
    EXPECT_EQ(h.closeAndResult(), (std::vector<std::string>{c.dialogResult, "errorCode:0", c.rcs, "sensorId:5"}));
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, TabReturnTest,
    ::testing::Values(TabReturnCase{"OnCancel", "buttonCancel", true, "dialogResult:cancel", "rcs:12"},
                      TabReturnCase{"OnOk", "buttonOk", true, "dialogResult:ok", "rcs:13"},
                      TabReturnCase{"OnSave", "buttonSaveToFile", false, "dialogResult:cancel", "rcs:12"},
                      TabReturnCase{"OnShowLog", "buttonShowLog", false, "dialogResult:cancel", "rcs:12"},
                      TabReturnCase{"OnTheSlider", nullptr, true, "dialogResult:ok", "rcs:13"}),
    [](const ::testing::TestParamInfo<TabReturnCase> &info) { return std::string(info.param.name); });

// The log is for reading: with the focus there, no key but those it takes itself (the caret's) does anything but 1,
// which the window logs. Return, Enter and Escape close nothing there, whatever else they do elsewhere.
TEST(FormMainUseTest, InTheLogNoKeyButOneDoesAnything)
{
    WindowHarness h;
    FormMain &w = showActive(h, kParameters);
    h.find<QSlider>("sliderThresholdLow")->setValue(25);
    h.find<QPushButton>("buttonShowLog")->click();
    auto *pane = h.find<QPlainTextEdit>("plainTextEditRawData");
    pane->setFocus(Qt::TabFocusReason);
    h.saveNames.push_back(h.dir.filePath(QStringLiteral("never.rcs")));
    const QString before = h.log();
    for (const QKeyCombination key :
         {QKeyCombination(Qt::Key_Return), QKeyCombination(Qt::Key_Enter), QKeyCombination(Qt::Key_Escape),
          QKeyCombination(Qt::Key_Space), QKeyCombination(Qt::Key_A), QKeyCombination(Qt::Key_Plus),
          QKeyCombination(Qt::Key_Delete), QKeyCombination(Qt::Key_Backspace), QKeyCombination(Qt::Key_F1),
          QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter), QKeyCombination(Qt::ControlModifier, Qt::Key_Return)}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        QTest::keyClick(pane, key.key(), key.keyboardModifiers());
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(pane->hasFocus());
        EXPECT_EQ(h.log().toStdString(), before.toStdString());
    }
    EXPECT_FALSE(h.statistics.acquiring);
    EXPECT_EQ(h.saveNames.size(), 1u);
    QTest::keyClick(pane, Qt::Key_1);
    EXPECT_TRUE(h.log().startsWith(before));
    EXPECT_TRUE(h.log().endsWith(QStringLiteral(":   Key 1 pressed")));
    EXPECT_EQ(h.closeAndResult(),
              (std::vector<std::string>{"dialogResult:cancel", "errorCode:0", "rcs:12", "sensorId:5"}));
}

// The customer's path: the window opens and Enter is pressed where the focus is, on the threshold slider: it
// confirms. During an acquisition STOP has the focus: Enter stops, as Space does, and asks for no file; START takes
// the focus, and Enter back on the slider confirms.
TEST(FormMainUseTest, EnterAtStartConfirmsAndOnTheFocusedStopStops)
{
    for (const bool acquiring : {false, true}) {
        SCOPED_TRACE(acquiring ? "acquiring" : "at start");
        WindowHarness h;
        FormMain &w = showActive(h, kParameters);
        QWidget *focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused, h.find<QSlider>("sliderThresholdLow"));
        EXPECT_FALSE(h.find<QWidget>("frameToolbar")->isAncestorOf(focused));
        h.saveNames.push_back(h.dir.filePath(QStringLiteral("never.rcs")));
        if (acquiring) {
            auto *start = h.find<QPushButton>("buttonStartAcquiring");
            start->setFocus(Qt::TabFocusReason);
            QTest::keyClick(start, Qt::Key_Space); // Space presses the focused button
            ASSERT_TRUE(h.statistics.acquiring);
            auto *stop = h.find<QPushButton>("buttonStopAcquiring");
            ASSERT_EQ(QApplication::focusWidget(), stop);
            QTest::keyClick(stop, Qt::Key_Return);
            EXPECT_FALSE(h.statistics.acquiring);
            EXPECT_TRUE(w.isVisible());
            EXPECT_EQ(QApplication::focusWidget(), start);
            focused = h.find<QSlider>("sliderThresholdLow");
            focused->setFocus(Qt::TabFocusReason);
        }
        QTest::keyClick(focused, Qt::Key_Return);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(h.saveNames.size(), 1u); // no Save dialog was asked for
        EXPECT_FALSE(h.statistics.acquiring);
        EXPECT_EQ(h.closeAndResult(),
                  (std::vector<std::string>{"dialogResult:ok", "errorCode:0", "rcs:12", "sensorId:5"}));
    }
}

TEST(FormMainUseTest, WithoutParametersEscapeAndEnterCloseNothingAndEnterPressesAFocusedButton)
{
    WindowHarness h;
    FormMain &w = showActive(h, "");
    ASSERT_FALSE(w.parameterMode());
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
        QTest::keyClick(h.find<QSlider>("sliderThresholdLow"), key);
    }
    EXPECT_TRUE(w.isVisible());
    // Enter on a focused button still presses it.
    auto *advanced = h.find<QPushButton>("buttonShowAdvancedInfo");
    advanced->setFocus(Qt::TabFocusReason);
    QTest::keyClick(advanced, Qt::Key_Return);
    EXPECT_EQ(advanced->text(), QStringLiteral("Hide advanced charts"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(h.closeAndResult().empty());
}

// Page Up and Page Down move a slider by its page: the threshold by 1 dB, as its arrow keys, the distances and the
// persistence by 10.
TEST(FormMainUseTest, PageUpAndPageDownMoveASliderByItsPage)
{
    WindowHarness h;
    showActive(h, kParameters);
    const struct {
        const char *slider;
        int page;
    } cases[] = {{"sliderThresholdLow", 1},
                 {"sliderMaxDistanceVisualized", 10},
                 {"sliderMaxDistanceAccepted", 10},
                 {"sliderPersistence", 10}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.slider);
        auto *slider = h.find<QSlider>(c.slider);
        slider->setValue((slider->minimum() + slider->maximum()) / 2);
        const int before = slider->value();
        slider->setFocus(Qt::TabFocusReason);
        QTest::keyClick(slider, Qt::Key_PageUp);
        EXPECT_EQ(slider->value(), before + c.page);
        QTest::keyClick(slider, Qt::Key_PageDown);
        QTest::keyClick(slider, Qt::Key_PageDown);
        EXPECT_EQ(slider->value(), before - c.page);
    }
}

TEST(FormMainUseTest, PersistenceValueFollowsTheStoredSetting)
{
    WindowHarness h;
    {
        C_Settings stored(h.dir.filePath(QStringLiteral("Corvane Vistrel")));
        stored.samplesPersistence = 250;
    } // saved
    h.open(kParameters);
    EXPECT_EQ(h.find<QLabel>("labelPersistenceValue")->text(), QStringLiteral("350 samples"));
}

// The window frame moves nothing: the place and size saved at closing are those restored at the next start.
TEST(FormMainUseTest, TheWindowOpensWhereItWasClosed)
{
    WindowHarness h;
    FormMain &first = h.open(kParameters);
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first, Corvane::Testing::kHangGuardMs));
    first.setGeometry(100, 120, 1000, 700);
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.geometry() == QRect(100, 120, 1000, 700); },
                                Corvane::Testing::kHangGuardMs));
    const QRect frame = first.frameGeometry();
    h.window.reset(); // saves

    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        FormMain &again = h.open("");
        ASSERT_TRUE(again.parameterMode());
        again.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&again, Corvane::Testing::kHangGuardMs));
        EXPECT_EQ(again.geometry(), QRect(100, 120, 1000, 700));
        EXPECT_EQ(again.frameGeometry(), frame);
        h.window.reset();
    }
    C_Settings saved(h.dir.filePath(QStringLiteral("Corvane Vistrel")), {QGuiApplication::primaryScreen()->geometry()});
    EXPECT_EQ(QRect(saved.formMainLeft, saved.formMainTop, saved.formMainWidth, saved.formMainHeight),
              QRect(100, 120, 1000, 700));
}

} // namespace
