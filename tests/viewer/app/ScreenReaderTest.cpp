// The main window as a screen reader presents it, in each of the seven languages: where the focus goes when a button
// trades places with its counterpart, the number the persistence slider says, which threshold view is in force, and
// the whole name of a loaded file that the tool bar cuts; the threshold views as radio buttons that Tab reaches, the
// advanced charts button's state, the log pane's caret, the containers as panels, the file name said after a save or
// an open, the value a plus or minus button sets, the threshold view that Return or an arrow key puts in force, and
// the log that the focus comes back to, unsaid nowhere and at its newest line.
#include "AppTestSupport.h"
#include "ScreenReaderRecord.h"

#include "C_ChartNotice.h"
#include "C_ElidingLabel.h"
#include "C_LogPane.h"
#include "C_RcsFile.h"
#include "C_Settings.h"
#include "TextBreaks.h"
#include "ViewerStartup.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleTextInterface>
#include <QAccessibleValueInterface>
#include <QHelpEvent>
#include <QKeySequence>
#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QTest>
#include <QTextBlock>
#include <QToolTip>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

namespace {

using AppTest::ScreenReaderRecord;
using AppTest::WindowHarness;

const std::string kParameters = "protocol:usb\nsensorId:5\nrcs:12\n";
const char *const kLanguages[] = {"fr", "es", "de", "it", "zh", "ja", "en"};

// The window's texts in one language for the lifetime of the object.
class Language {
public:
    explicit Language(const char *code)
    {
        loaded = _translator.load(ns_Startup::translationPath(QLatin1String(code)));
        QApplication::installTranslator(&_translator);
    }
    ~Language() { QApplication::removeTranslator(&_translator); }
    Language(const Language &) = delete;
    Language &operator=(const Language &) = delete;

    bool loaded = false;

private:
    QTranslator _translator;
};

QString tr(const char *source)
{
    return ns_TextBreaks::asOneLine(QCoreApplication::translate("FormMain", source));
}

QString lastLinesOf(const QPlainTextEdit *pane, int count)
{
    return pane->toPlainText().split(QLatin1Char('\n')).mid(pane->blockCount() - count).join(QLatin1Char('\n'));
}

// The window shown and active, so that keys and focus behave as on a desktop.
FormMain &showActive(WindowHarness &h)
{
    FormMain &w = h.open(kParameters);
    w.show();
    w.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
    return w;
}

// The window at its smallest size: the narrower, the higher its minimum, so a second try settles it.
void shrinkToMinimum(FormMain &w)
{
    for (int tries = 0; tries < 2; ++tries) {
        w.resize(w.minimumSize());
        QApplication::processEvents();
    }
}

// `check` on a window of its own, shown and active, in each language.
template <typename Check>
void inEachLanguage(Check check)
{
    for (const char *code : kLanguages) {
        SCOPED_TRACE(code);
        Language language(code);
        ASSERT_TRUE(language.loaded);
        WindowHarness h;
        check(h, showActive(h));
    }
}

QString namesOf(const std::vector<ScreenReaderRecord::Entry> &entries)
{
    QStringList names;
    for (const auto &entry : entries) {
        names.append(entry.name);
    }
    return names.join(QStringLiteral(" | "));
}

// Return on a button that gives way to its counterpart (START and STOP, Show Log and Hide Log): the focus goes to the
// counterpart and to nothing on the way, so a screen reader names the counterpart alone. At the window's minimum
// size, where START and STOP side by side for a moment would widen the window for good, it keeps its width.
TEST(ScreenReaderTest, ASwappedButtonHandsTheFocusStraightToItsCounterpart)
{
    const struct {
        const char *pressed;
        const char *counterpart;
        const char *name; // the counterpart's text
    } swaps[] = {
        {"buttonStartAcquiring", "buttonStopAcquiring", "STOP acquiring"},
        {"buttonStopAcquiring", "buttonStartAcquiring", "START acquiring"},
        {"buttonShowLog", "buttonHideLog", "Hide Log"},
        {"buttonHideLog", "buttonShowLog", "Show Log"},
    };
    inEachLanguage([&](WindowHarness &h, FormMain &w) {
        shrinkToMinimum(w);
        const int width = w.width();
        ScreenReaderRecord said;
        for (const auto &swap : swaps) {
            SCOPED_TRACE(swap.pressed);
            auto *pressed = h.find<QPushButton>(swap.pressed);
            auto *counterpart = h.find<QPushButton>(swap.counterpart);
            pressed->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(pressed->hasFocus());
            said.clear();
            QTest::keyClick(pressed, Qt::Key_Return);
            const auto focus = said.of(ScreenReaderRecord::Kind::Focus);
            ASSERT_EQ(focus.size(), 1u) << namesOf(focus).toStdString();
            EXPECT_EQ(focus[0].object, counterpart);
            EXPECT_EQ(focus[0].role, QAccessible::Button);
            EXPECT_EQ(focus[0].name, tr(swap.name));
            EXPECT_TRUE(focus[0].state.focused);
            EXPECT_FALSE(focus[0].state.invisible);
            EXPECT_FALSE(pressed->isVisible());
            QApplication::processEvents();
            if (std::string(swap.pressed).find("Acquiring") != std::string::npos) {
                EXPECT_EQ(w.width(), width);
            }
        }
        EXPECT_EQ(h.closeAndResult(),
                  (std::vector<std::string>{"dialogResult:cancel", "errorCode:0", "rcs:12", "sensorId:5"}));
    });
}

// The persistence slider says the number of samples its caption shows ("597 samples"), not its position, as it
// moves by keys and when a screen reader sets it; the setting keeps the position, as before.
TEST(ScreenReaderTest, ThePersistenceSliderSaysTheNumberItsCaptionShows)
{
    inEachLanguage([](WindowHarness &h, FormMain &) {
        auto *slider = h.find<QSlider>("sliderPersistence");
        auto *caption = h.find<QLabel>("labelPersistenceValue");
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(slider);
        ASSERT_NE(accessible, nullptr);
        QAccessibleValueInterface *value = accessible->valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Slider);
        EXPECT_EQ(accessible->text(QAccessible::Name), tr("Data persistence"));
        EXPECT_EQ(value->minimumValue().toInt(), 0);
        EXPECT_EQ(value->maximumValue().toInt(), C_Settings::kMaxPersistence);
        const auto expectSays = [&](int samples) {
            const QString shown =
                ns_TextBreaks::asOneLine(QCoreApplication::translate("FormMain", "%1 samples")).arg(samples);
            EXPECT_EQ(caption->text(), shown);
            EXPECT_EQ(value->currentValue().toInt(), samples);
            EXPECT_EQ(accessible->text(QAccessible::Value), shown);
        };
        expectSays(600);
        slider->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(slider, Qt::Key_Up);
        }
        expectSays(597);
        QTest::keyClick(slider, Qt::Key_End);
        expectSays(0);
        value->setCurrentValue(450);
        expectSays(450);
        EXPECT_EQ(slider->value(), 150);
        EXPECT_TRUE(h.log().endsWith(ns_TextBreaks::withoutMarks(QCoreApplication::translate(
                                         "FormMain", "Number of samples displayed set to: ")) +
                                     QStringLiteral("450")));
        EXPECT_EQ(h.closeAndResult(),
                  (std::vector<std::string>{"dialogResult:cancel", "errorCode:0", "rcs:12", "sensorId:5"}));
        C_Settings stored(h.dir.filePath(QStringLiteral("Corvane Vistrel")));
        EXPECT_EQ(stored.samplesPersistence.load(), 150);
    });
}

// The two threshold views: the one in force is checked, by a key, a click or a screen reader's action alike, and
// acting on it again leaves it so.
TEST(ScreenReaderTest, TheThresholdViewInForceIsChecked)
{
    inEachLanguage([](WindowHarness &h, FormMain &) {
        auto *above = h.find<QPushButton>("buttonSamplesAbove");
        auto *below = h.find<QPushButton>("buttonSamplesBelow");
        QAccessibleInterface *aboveSaid = QAccessible::queryAccessibleInterface(above);
        QAccessibleInterface *belowSaid = QAccessible::queryAccessibleInterface(below);
        ASSERT_NE(aboveSaid, nullptr);
        ASSERT_NE(belowSaid, nullptr);
        EXPECT_EQ(aboveSaid->text(QAccessible::Name), tr("Show samples above threshold"));
        EXPECT_EQ(belowSaid->text(QAccessible::Name), tr("Show samples below threshold"));
        const auto expectInForce = [&](bool showAbove) {
            EXPECT_TRUE(aboveSaid->state().checkable);
            EXPECT_TRUE(belowSaid->state().checkable);
            EXPECT_EQ(aboveSaid->state().checked, showAbove);
            EXPECT_EQ(belowSaid->state().checked, !showAbove);
            EXPECT_EQ(h.statistics.showSamplesAbove.load(), showAbove);
            EXPECT_EQ(QAccessible::queryAccessibleInterface(h.find<QLabel>("labelBubbleShowingMode"))
                          ->text(QAccessible::Name),
                      tr(showAbove ? "Samples above the threshold shown" : "Samples below the threshold shown"));
        };
        expectInForce(true);
        below->setFocus(Qt::TabFocusReason);
        QTest::keyClick(below, Qt::Key_Space);
        expectInForce(false);
        QTest::keyClick(below, Qt::Key_Space); // the view in force stays in force
        expectInForce(false);
        ASSERT_NE(aboveSaid->actionInterface(), nullptr);
        EXPECT_TRUE(aboveSaid->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        aboveSaid->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        expectInForce(true);
        aboveSaid->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        expectInForce(true);
        below->click();
        expectInForce(false);
    });
}

// A loaded file's name that the tool bar cuts (the smallest German window) shows whole as a tool tip, and a screen
// reader reads it whole; a name shown whole has no tool tip.
TEST(ScreenReaderTest, ACutFileNameShowsWholeAsAToolTip)
{
    Language language("de");
    ASSERT_TRUE(language.loaded);
    WindowHarness h;
    shrinkToMinimum(showActive(h));
    auto *name = h.find<C_ElidingLabel>("labelFileName");
    ASSERT_NE(name, nullptr);
    // What the mouse resting on the name shows: nothing when the window lets the request pass on unanswered.
    const auto toolTip = [&]() -> QString {
        QHelpEvent ask(QEvent::ToolTip, name->rect().center(), name->mapToGlobal(name->rect().center()));
        QApplication::sendEvent(name, &ask);
        return ask.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    for (const char *file : {"Messung_Linie4_Tor_links_2026-12-14.rcs", "a.rcs"}) {
        SCOPED_TRACE(file);
        const QString fileName = QLatin1String(file);
        h.saveNames.push_back(h.dir.filePath(fileName));
        h.find<QPushButton>("buttonSaveToFile")->click();
        ASSERT_TRUE(h.boxes.empty());
        QApplication::processEvents();
        ASSERT_EQ(name->text(), fileName);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(name)->text(QAccessible::Name), fileName);
        const bool cut = name->shownText() != fileName;
        EXPECT_EQ(cut, fileName.size() > 5);
        EXPECT_EQ(toolTip(), cut ? fileName : QString());
        QToolTip::hideText();
    }
}

// The widgets that Tab reaches from `start`, in order, until it comes back to `start` (at most 60 stops).
std::vector<QWidget *> tabCycle(QWidget *start)
{
    std::vector<QWidget *> stops;
    start->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 60; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *now = QApplication::focusWidget();
        if (now == start || now == nullptr) {
            break;
        }
        stops.push_back(now);
    }
    stops.insert(stops.begin(), start);
    return stops;
}

// The two threshold views are stops of the Tab cycle, the one in force as the other, and Tab lands on each as on a
// radio button, whose state a screen reader says ("selected", "not selected"). Space on the other view puts it in
// force, and both stay in the cycle. The window's other buttons stay push buttons.
TEST(ScreenReaderTest, TheThresholdViewsAreRadioButtonsThatTabReaches)
{
    inEachLanguage([](WindowHarness &h, FormMain &) {
        auto *above = h.find<QPushButton>("buttonSamplesAbove");
        auto *below = h.find<QPushButton>("buttonSamplesBelow");
        auto *start = h.find<QPushButton>("buttonStartAcquiring");
        const auto expectTabbedTo = [&](bool showAbove) {
            ScreenReaderRecord said;
            const std::vector<QWidget *> stops = tabCycle(start);
            int seen = 0;
            for (const auto &entry : said.of(ScreenReaderRecord::Kind::Focus)) {
                const bool isAbove = entry.object == above;
                if (!isAbove && entry.object != below) {
                    continue;
                }
                ++seen;
                SCOPED_TRACE(isAbove ? "above" : "below");
                EXPECT_EQ(entry.role, QAccessible::RadioButton);
                EXPECT_EQ(entry.name, tr(isAbove ? "Show samples above threshold" : "Show samples below threshold"));
                EXPECT_TRUE(entry.state.checkable);
                EXPECT_EQ(entry.state.checked, isAbove == showAbove);
                EXPECT_TRUE(entry.state.focused);
            }
            EXPECT_EQ(seen, 2) << stops.size() << " stops";
            EXPECT_EQ(std::count(stops.begin(), stops.end(), above), 1);
            EXPECT_EQ(std::count(stops.begin(), stops.end(), below), 1);
        };
        expectTabbedTo(true);
        // Pressing the view in force leaves it in force, without a moment out of force that a screen reader would say.
        int toggles = 0;
        const auto counting = QObject::connect(above, &QAbstractButton::toggled, [&toggles] { ++toggles; });
        above->setFocus(Qt::TabFocusReason);
        QTest::keyClick(above, Qt::Key_Space);
        QObject::disconnect(counting);
        EXPECT_TRUE(above->isChecked());
        EXPECT_FALSE(below->isChecked());
        EXPECT_EQ(toggles, 0);
        below->setFocus(Qt::TabFocusReason);
        QTest::keyClick(below, Qt::Key_Space);
        EXPECT_TRUE(below->isChecked());
        EXPECT_FALSE(above->isChecked());
        EXPECT_FALSE(h.statistics.showSamplesAbove.load());
        expectTabbedTo(false);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(start)->role(), QAccessible::Button);
    });
}

// The arrow keys go from one threshold view to the next as among radio buttons, and put the view in force as it
// takes the focus, so that a screen reader names it "selected": Left or Up to the view before, Right or Down to the
// view after; at either end the key does nothing.
TEST(ScreenReaderTest, TheArrowKeysPutAThresholdViewInForceAsItTakesTheFocus)
{
    Language language("en");
    ASSERT_TRUE(language.loaded);
    WindowHarness h;
    showActive(h);
    auto *above = h.find<QPushButton>("buttonSamplesAbove");
    auto *below = h.find<QPushButton>("buttonSamplesBelow");
    above->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(above->isChecked());
    const struct {
        Qt::Key key;
        QPushButton *to; // the view that has the focus and is in force after the key
    } steps[] = {{Qt::Key_Right, below}, {Qt::Key_Right, below}, {Qt::Key_Up, above},
                 {Qt::Key_Left, above},  {Qt::Key_Down, below},  {Qt::Key_Left, above}};
    for (const auto &step : steps) {
        QWidget *from = QApplication::focusWidget();
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        ScreenReaderRecord said;
        QTest::keyClick(from, step.key);
        EXPECT_EQ(QApplication::focusWidget(), step.to);
        EXPECT_TRUE(step.to->isChecked());
        EXPECT_FALSE((step.to == above ? below : above)->isChecked());
        EXPECT_EQ(h.statistics.showSamplesAbove.load(), step.to == above);
        const auto focus = said.of(ScreenReaderRecord::Kind::Focus);
        if (from == step.to) {
            EXPECT_TRUE(focus.empty());
        } else {
            ASSERT_EQ(focus.size(), 1u);
            EXPECT_EQ(focus[0].object, step.to);
            EXPECT_EQ(focus[0].role, QAccessible::RadioButton);
            EXPECT_TRUE(focus[0].state.checked);
        }
    }
}

// "Show advanced charts" changes its text in place, which a screen reader does not say: pressed, by Return or by a
// screen reader's action, the button's new text is said as a notice, both ways, while the focus stays on the button.
TEST(ScreenReaderTest, PressingShowAdvancedChartsIsSaidBothWays)
{
    inEachLanguage([](WindowHarness &h, FormMain &) {
        auto *advanced = h.find<QPushButton>("buttonShowAdvancedInfo");
        auto *notice = h.find<QWidget>("noticeSpoken");
        ASSERT_NE(notice, nullptr);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(advanced);
        ASSERT_NE(accessible, nullptr);
        ScreenReaderRecord said;
        said.watch(notice);
        advanced->setFocus(Qt::TabFocusReason);
        EXPECT_EQ(accessible->text(QAccessible::Name), tr("Show advanced charts"));
        for (const bool shown : {true, false, true}) {
            SCOPED_TRACE(shown ? "shown" : "hidden");
            said.clear();
            if (shown) {
                QTest::keyClick(advanced, Qt::Key_Return);
            } else {
                accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                // The action presses the button as a click does, a moment later.
                EXPECT_TRUE(
                    QTest::qWaitFor([&] { return !h.find<QLabel>("labelMinRCSNormalized")->isVisible(); }, 2000));
            }
            const QString text = tr(shown ? "Hide advanced charts" : "Show advanced charts");
            EXPECT_EQ(h.find<QLabel>("labelMinRCSNormalized")->isVisible(), shown);
            EXPECT_EQ(accessible->text(QAccessible::Name), text);
            const auto notices = said.of(ScreenReaderRecord::Kind::Shown);
            ASSERT_EQ(notices.size(), 1u) << namesOf(notices).toStdString();
            EXPECT_EQ(notices[0].role, QAccessible::Notification);
            EXPECT_EQ(notices[0].name, text);
            EXPECT_TRUE(said.of(ScreenReaderRecord::Kind::Focus).empty());
            EXPECT_TRUE(advanced->hasFocus());
        }
    });
}

// The plus and minus buttons move a slider, whose value a screen reader says only while the slider has the focus:
// pressed, by Space, Return or a screen reader's action, each says the caption's new text as a notice, while the
// focus stays on the button. At the end of the slider's range a press changes nothing and says the caption all the
// same.
TEST(ScreenReaderTest, AStepButtonSaysTheValueItSets)
{
    const struct {
        const char *button;
        const char *slider;
        const char *caption;
        int step;
        const char *unit; // after the number in the caption
    } steppers[] = {
        {"buttonIncrementThreshold", "sliderThresholdLow", "labelRCSThreshold", 1, ""},
        {"buttonDecrementThreshold", "sliderThresholdLow", "labelRCSThreshold", -1, ""},
        {"buttonIncrementDistanceVisualized", "sliderMaxDistanceVisualized", "labelMaxDistanceVisualized", 1, "cm"},
        {"buttonDecrementDistanceVisualized", "sliderMaxDistanceVisualized", "labelMaxDistanceVisualized", -1, "cm"},
    };
    enum class Way { Space, Return, Action };
    Language language("de");
    ASSERT_TRUE(language.loaded);
    WindowHarness h;
    showActive(h);
    auto *notice = h.find<QWidget>("noticeSpoken");
    ASSERT_NE(notice, nullptr);
    ScreenReaderRecord said;
    said.watch(notice);
    for (const auto &stepper : steppers) {
        SCOPED_TRACE(stepper.button);
        auto *button = h.find<QPushButton>(stepper.button);
        auto *slider = h.find<QSlider>(stepper.slider);
        auto *caption = h.find<QLabel>(stepper.caption);
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        ASSERT_NE(accessible, nullptr);
        const auto expectSaid = [&](int value) {
            EXPECT_EQ(slider->value(), value);
            EXPECT_EQ(caption->text(), QString::number(value) + QLatin1String(stepper.unit));
            const auto notices = said.of(ScreenReaderRecord::Kind::Shown);
            ASSERT_EQ(notices.size(), 1u) << namesOf(notices).toStdString();
            EXPECT_EQ(notices[0].role, QAccessible::Notification);
            EXPECT_EQ(notices[0].name, caption->text());
            EXPECT_TRUE(said.of(ScreenReaderRecord::Kind::Focus).empty());
            EXPECT_TRUE(button->hasFocus());
        };
        button->setFocus(Qt::TabFocusReason);
        for (const Way way : {Way::Space, Way::Return, Way::Action}) {
            SCOPED_TRACE(static_cast<int>(way));
            const int before = slider->value();
            said.clear();
            if (way == Way::Action) {
                accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
                // The action presses the button as a click does, a moment later.
                EXPECT_TRUE(QTest::qWaitFor([&] { return slider->value() != before; }, 2000));
            } else {
                QTest::keyClick(button, way == Way::Space ? Qt::Key_Space : Qt::Key_Return);
            }
            expectSaid(before + stepper.step);
        }
        const int end = stepper.step > 0 ? slider->maximum() : slider->minimum();
        slider->setValue(end);
        said.clear();
        QTest::keyClick(button, Qt::Key_Space);
        expectSaid(end);
    }
}

// A screen reader says a radio button's new state when Space changes it, not when Return does: Return that puts a
// threshold view in force says, as a notice, the name the picture between the views then has, while the focus stays
// on the view. Return (or Enter) on the view in force changes nothing and says nothing, as Space there; Space is left
// to the screen reader, which says "selected" itself.
TEST(ScreenReaderTest, ReturnOnAThresholdViewSaysTheViewInForce)
{
    inEachLanguage([](WindowHarness &h, FormMain &) {
        auto *above = h.find<QPushButton>("buttonSamplesAbove");
        auto *below = h.find<QPushButton>("buttonSamplesBelow");
        auto *notice = h.find<QWidget>("noticeSpoken");
        ASSERT_NE(notice, nullptr);
        ScreenReaderRecord said;
        said.watch(notice);
        // What `key` on `view` says as notices; the view is in force after it.
        const auto press = [&](QPushButton *view, Qt::Key key) {
            view->setFocus(Qt::TabFocusReason);
            said.clear();
            QTest::keyClick(view, key);
            EXPECT_TRUE(view->isChecked());
            EXPECT_TRUE(view->hasFocus());
            EXPECT_EQ(h.statistics.showSamplesAbove.load(), view == above);
            const auto notices = said.of(ScreenReaderRecord::Kind::Shown);
            for (const auto &notice : notices) {
                EXPECT_EQ(notice.role, QAccessible::Notification);
            }
            return namesOf(notices).toStdString();
        };
        const std::string aboveShown = tr("Samples above the threshold shown").toStdString();
        const std::string belowShown = tr("Samples below the threshold shown").toStdString();
        EXPECT_EQ(press(below, Qt::Key_Return), belowShown);
        EXPECT_EQ(press(below, Qt::Key_Return), "");
        EXPECT_EQ(press(above, Qt::Key_Enter), aboveShown);
        EXPECT_EQ(press(above, Qt::Key_Enter), "");
        EXPECT_EQ(press(below, Qt::Key_Space), "");
        EXPECT_EQ(press(above, Qt::Key_Return), aboveShown);
    });
}

// The read-only log pane has a caret: Ctrl+End and the arrow keys move it line by line, and a screen reader reads
// the line it stands on. Typing still changes nothing.
TEST(ScreenReaderTest, TheLogPaneHasACaretTheArrowKeysMove)
{
    Language language("en");
    ASSERT_TRUE(language.loaded);
    WindowHarness h;
    FormMain &w = showActive(h);
    auto *pane = h.find<QPlainTextEdit>("plainTextEditRawData");
    for (const char *line : {"first line", "second line", "third line"}) {
        w.appendLog(QLatin1String(line));
    }
    const QString before = pane->toPlainText();
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(pane);
    ASSERT_NE(accessible, nullptr);
    QAccessibleTextInterface *text = accessible->textInterface();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), tr("Actions log"));
    const auto lineAtCaret = [&] {
        int start = 0;
        int end = 0;
        return text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &start, &end).trimmed();
    };
    pane->setFocus(Qt::TabFocusReason);
    QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(text->cursorPosition(), pane->document()->lastBlock().position());
    EXPECT_TRUE(lineAtCaret().endsWith(QStringLiteral("third line"))) << lineAtCaret().toStdString();
    QTest::keyClick(pane, Qt::Key_Up);
    EXPECT_TRUE(lineAtCaret().endsWith(QStringLiteral("second line"))) << lineAtCaret().toStdString();
    QTest::keyClick(pane, Qt::Key_Up);
    EXPECT_TRUE(lineAtCaret().endsWith(QStringLiteral("first line"))) << lineAtCaret().toStdString();
    QTest::keyClick(pane, Qt::Key_Down);
    EXPECT_TRUE(lineAtCaret().endsWith(QStringLiteral("second line"))) << lineAtCaret().toStdString();
    QTest::keyClicks(pane, QStringLiteral("x"));
    QTest::keyClick(pane, Qt::Key_Backspace);
    EXPECT_EQ(pane->toPlainText(), before);
    EXPECT_TRUE(accessible->state().readOnly);
}

// Only the window has a window's role: the frames that hold its rows and columns are panels, so that a screen reader
// reviews the whole window from wherever the focus is, the ranges and the suggested range among the rest.
TEST(ScreenReaderTest, NoContainerHasAWindowsRole)
{
    Language language("en");
    ASSERT_TRUE(language.loaded);
    WindowHarness h;
    FormMain &w = showActive(h);
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&w);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    QStringList windowRoles;
    QStringList labels;
    int panels = 0;
    // Depth first over every descendant, shown or not; the window's tree is a few levels deep.
    std::vector<QAccessibleInterface *> open{window};
    for (int visited = 0; !open.empty() && visited < 2000; ++visited) {
        QAccessibleInterface *node = open.back();
        open.pop_back();
        for (int i = 0; i < node->childCount(); ++i) {
            QAccessibleInterface *child = node->child(i);
            if (child == nullptr) {
                continue;
            }
            open.push_back(child);
            const QString name = child->object() != nullptr ? child->object()->objectName() : QString();
            if (child->role() == QAccessible::Window || child->role() == QAccessible::Border) {
                windowRoles.append(name);
            }
            if (qobject_cast<QFrame *>(child->object()) != nullptr &&
                child->object()->metaObject() == &QFrame::staticMetaObject) {
                EXPECT_EQ(child->role(), QAccessible::Grouping) << name.toStdString();
                ++panels;
            }
            if (child->role() == QAccessible::StaticText) {
                labels.append(child->text(QAccessible::Name));
            }
        }
    }
    EXPECT_TRUE(windowRoles.isEmpty()) << windowRoles.join(QStringLiteral(", ")).toStdString();
    EXPECT_GE(panels, 8);
    for (const char *range : {"Min distance", "Max angle", "RCS Suggested range", "Min", "Max"}) {
        EXPECT_TRUE(labels.contains(tr(range))) << range;
    }
}

// A save or an open that succeeds says the file name the tool bar shows to a screen reader, wherever its focus is,
// each time; a save that is refused (a message box says why) or given up says nothing. The notice shows nothing and
// takes no place in the layout.
TEST(ScreenReaderTest, SaveAndOpenSayTheFileName)
{
    inEachLanguage([](WindowHarness &h, FormMain &) {
        auto *notice = h.find<QWidget>("noticeSpoken");
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->size().isEmpty());
        EXPECT_EQ(notice->focusPolicy(), Qt::NoFocus);
        ScreenReaderRecord said;
        said.watch(notice);
        const auto expectSaid = [&](const QString &file) {
            const auto shown = said.of(ScreenReaderRecord::Kind::Shown);
            ASSERT_EQ(shown.size(), 1u) << namesOf(shown).toStdString();
            EXPECT_EQ(shown[0].role, QAccessible::Notification);
            EXPECT_EQ(shown[0].name, tr("File name:") + QLatin1Char(' ') + file);
            EXPECT_EQ(h.find<QLabel>("labelFileName")->text(), file);
            said.clear();
        };
        auto *save = h.find<QPushButton>("buttonSaveToFile");
        save->setFocus(Qt::TabFocusReason);
        h.saveNames.push_back(h.dir.filePath(QStringLiteral("first")));
        QTest::keyClick(save, Qt::Key_Return);
        expectSaid(QStringLiteral("first.rcs"));
        h.saveNames.push_back(h.dir.filePath(QStringLiteral("first.rcs")));
        save->click();
        expectSaid(QStringLiteral("first.rcs"));
        h.openNames.push_back(h.dir.filePath(QStringLiteral("first.rcs")));
        h.find<QPushButton>("buttonOpenFile")->click();
        expectSaid(QStringLiteral("first.rcs"));
        save->click(); // given up: no name chosen
        h.openNames.push_back(h.dir.filePath(QStringLiteral("missing.rcs")));
        h.find<QPushButton>("buttonOpenFile")->click();
        EXPECT_TRUE(said.of(ScreenReaderRecord::Kind::Shown).empty());
        EXPECT_EQ(h.boxes.size(), 1u);
        EXPECT_TRUE(save->hasFocus());
    });
    // Refused by the file system.
    Language language("de");
    ASSERT_TRUE(language.loaded);
    WindowHarness h;
    h.writeFile = [](const QString &, QByteArrayView) { return EACCES; };
    showActive(h);
    auto *notice = h.find<QWidget>("noticeSpoken");
    ASSERT_NE(notice, nullptr);
    ScreenReaderRecord said;
    said.watch(notice);
    h.saveNames.push_back(h.dir.filePath(QStringLiteral("refused.rcs")));
    h.find<QPushButton>("buttonSaveToFile")->click();
    EXPECT_EQ(h.boxes.size(), 1u);
    EXPECT_TRUE(said.of(ScreenReaderRecord::Kind::Shown).empty());
    EXPECT_TRUE(h.find<QLabel>("labelFileName")->text().isEmpty());
}

// A controller that answers again after the notice that it does not answer: the notice goes, which a sighted user
// sees, and a screen reader is told so, once, in the window's language. Nothing is said when no wait was shown, and
// a failure's notice stays without a word.
TEST(ScreenReaderTest, AControllerThatAnswersAgainIsSaidOnce)
{
    const std::pair<const char *, const char *> answersAgain[] = {{"fr", "Le contrôleur répond de nouveau"},
                                                                  {"es", "El controlador responde de nuevo"},
                                                                  {"de", "Die Steuerung antwortet wieder"},
                                                                  {"it", "Il controller risponde di nuovo"},
                                                                  {"zh", "控制器已恢复响应"},
                                                                  {"ja", "コントローラーが再び応答しています"},
                                                                  {"en", "The controller answers again"}};
    AppTest::ensureApplication(); // a translation is installed into the application
    for (const auto &[code, text] : answersAgain) {
        SCOPED_TRACE(code);
        Language language(code);
        ASSERT_TRUE(language.loaded);
        WindowHarness h;
        FormMain &w = showActive(h);
        auto *chartNotice = h.find<C_ChartNotice>("labelControllerNotice");
        auto *notice = h.find<QWidget>("noticeSpoken");
        ASSERT_NE(chartNotice, nullptr);
        ASSERT_NE(notice, nullptr);
        ScreenReaderRecord said;
        said.watch(notice);
        w.onControllerAnswering(1);
        EXPECT_TRUE(said.of(ScreenReaderRecord::Kind::Shown).empty());

        chartNotice->showNotice(QCoreApplication::translate(
            "FormMain", "The controller does not answer: waiting for it (STOP ends the acquisition)"));
        w.onControllerAnswering(1);
        w.onControllerAnswering(1);
        EXPECT_FALSE(chartNotice->isVisible());
        const auto shown = said.of(ScreenReaderRecord::Kind::Shown);
        ASSERT_EQ(shown.size(), 1u) << namesOf(shown).toStdString();
        EXPECT_EQ(shown[0].role, QAccessible::Notification);
        EXPECT_EQ(shown[0].name, QString::fromUtf8(text));

        said.clear();
        chartNotice->showNotice(tr("The controller does not answer: check the cable or the address, then press START "
                                   "again"),
                                C_ChartNotice::Tone::Failure);
        w.onControllerAnswering(1);
        EXPECT_TRUE(chartNotice->isVisible());
        EXPECT_TRUE(said.of(ScreenReaderRecord::Kind::Shown).empty());
        EXPECT_TRUE(notice->size().isEmpty());
    }
}

// With the focus in the log pane each new line is said as its text, the lines of one moment together and once, by a
// notice, while the focus stays in the log. Away from the log its lines are not said.
TEST(ScreenReaderTest, ANewLogLineIsSaidWhileTheFocusIsInTheLog)
{
    Language language("en");
    ASSERT_TRUE(language.loaded);
    WindowHarness h;
    FormMain &w = showActive(h);
    h.find<QPushButton>("buttonShowLog")->click();
    auto *pane = h.find<QPlainTextEdit>("plainTextEditRawData");
    auto *notice = h.find<QWidget>("noticeSpoken");
    ASSERT_NE(notice, nullptr);
    ScreenReaderRecord said;
    said.watch(notice);
    pane->setFocus(Qt::TabFocusReason);
    QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier); // moves nothing: tells the newest line
    said.clear();

    QTest::keyClick(pane, Qt::Key_1); // a key the window logs
    QApplication::processEvents();
    auto shown = said.of(ScreenReaderRecord::Kind::Shown);
    ASSERT_EQ(shown.size(), 1u) << namesOf(shown).toStdString();
    EXPECT_EQ(shown[0].role, QAccessible::Notification);
    EXPECT_EQ(shown[0].name, lastLinesOf(pane, 1));
    EXPECT_TRUE(shown[0].name.endsWith(QStringLiteral(":   Key 1 pressed"))) << shown[0].name.toStdString();

    said.clear();
    w.appendLog(QStringLiteral("second line"));
    w.appendLog(QStringLiteral("third line"));
    QApplication::processEvents();
    shown = said.of(ScreenReaderRecord::Kind::Shown);
    ASSERT_EQ(shown.size(), 1u) << namesOf(shown).toStdString();
    EXPECT_EQ(shown[0].name, lastLinesOf(pane, 3).section(QLatin1Char('\n'), 1));
    EXPECT_TRUE(said.of(ScreenReaderRecord::Kind::Focus).empty());
    EXPECT_TRUE(pane->hasFocus());

    said.clear();
    h.find<QPushButton>("pushButtonClearLog")->setFocus(Qt::TabFocusReason);
    w.appendLog(QStringLiteral("not in the log's focus"));
    QApplication::processEvents();
    EXPECT_TRUE(said.of(ScreenReaderRecord::Kind::Shown).empty());
}

// Keys that put the log's caret somewhere, as a case names them.
struct LogKeys {
    const char *name;
    std::vector<QKeyCombination> keys;
};

void press(QWidget *widget, const LogKeys &keys)
{
    for (const QKeyCombination key : keys.keys) {
        QTest::keyClick(widget, key.key(), key.keyboardModifiers());
    }
}

// `check` on a window of its own, shown and active with its log shown, for each case in English and in German.
template <typename Check>
void withTheLogShown(const std::vector<LogKeys> &cases, Check check)
{
    for (const char *code : {"en", "de"}) {
        Language language(code);
        ASSERT_TRUE(language.loaded);
        for (const LogKeys &c : cases) {
            SCOPED_TRACE(std::string(code) + ": " + c.name);
            WindowHarness h;
            FormMain &w = showActive(h);
            h.find<QPushButton>("buttonShowLog")->click();
            check(h, w, h.find<QPlainTextEdit>("plainTextEditRawData"), c);
        }
    }
}

// A line that comes into the log while the focus is in it leaves the caret, and what it selects, where the keys put
// it: a screen reader reads the line at a caret that moves, an empty one after End ("blank"), the new line a second
// time after Down. The line is said once, by the notice. The focus coming into the log finds the caret at the start of
// its newest line.
TEST(ScreenReaderTest, ALineComingIntoTheLogLeavesTheCaretWhereTheKeysPutIt)
{
    const std::vector<LogKeys> cases = {
        {"no key", {}},
        {"End", {QKeyCombination(Qt::Key_End)}},
        {"Ctrl+End", {QKeyCombination(Qt::ControlModifier, Qt::Key_End)}},
        {"Ctrl+End Up", {QKeyCombination(Qt::ControlModifier, Qt::Key_End), QKeyCombination(Qt::Key_Up)}},
        {"Ctrl+End Up Down",
         {QKeyCombination(Qt::ControlModifier, Qt::Key_End), QKeyCombination(Qt::Key_Up),
          QKeyCombination(Qt::Key_Down)}},
        {"Ctrl+End Shift+Up",
         {QKeyCombination(Qt::ControlModifier, Qt::Key_End), QKeyCombination(Qt::ShiftModifier, Qt::Key_Up)}},
        {"Home", {QKeyCombination(Qt::Key_Home)}},
        {"Ctrl+Home", {QKeyCombination(Qt::ControlModifier, Qt::Key_Home)}},
    };
    withTheLogShown(cases, [](WindowHarness &h, FormMain &w, QPlainTextEdit *pane, const LogKeys &c) {
        auto *notice = h.find<QWidget>("noticeSpoken");
        ASSERT_NE(notice, nullptr);
        w.appendLog(QStringLiteral("first line"));
        pane->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_EQ(pane->textCursor().position(), pane->document()->lastBlock().position());
        press(pane, c);
        const int caret = pane->textCursor().position();
        const int anchor = pane->textCursor().anchor();
        const QString before = pane->toPlainText();
        ScreenReaderRecord said;
        said.watch(notice);
        // Qt tells a screen reader that the caret moved as the pane signals it.
        int caretMoves = 0;
        QObject::connect(pane, &QPlainTextEdit::cursorPositionChanged, pane, [&caretMoves] { ++caretMoves; });
        w.appendLog(QStringLiteral("second line"));
        QApplication::processEvents();
        EXPECT_EQ(caretMoves, 0);
        EXPECT_EQ(pane->textCursor().position(), caret);
        // Nothing more selected, which a screen reader would say and a sighted user see.
        EXPECT_EQ(pane->textCursor().anchor(), anchor);
        EXPECT_EQ(pane->toPlainText(), before + QLatin1Char('\n') + lastLinesOf(pane, 1));
        EXPECT_TRUE(lastLinesOf(pane, 1).endsWith(QStringLiteral(":   second line")));
        const auto shown = said.of(ScreenReaderRecord::Kind::Shown);
        ASSERT_EQ(shown.size(), 1u) << namesOf(shown).toStdString();
        EXPECT_EQ(shown[0].name, lastLinesOf(pane, 1));
        EXPECT_TRUE(pane->hasFocus());
    });
}

// Lines that come into the log while the focus is elsewhere move nothing that a screen reader takes for the focus:
// Orca takes a caret that moves in a pane without the focus for the focus itself, silently, and then never says the
// focus arriving there, as a fast typist's Shift+Tab brings it right after START. The keyboard coming back finds the
// caret at the start of the newest line, wherever the keys had left it, and a screen reader is told of the
// focus before the caret goes there, so that it names the log and reads that line.
TEST(ScreenReaderTest, LinesComingWhileTheFocusIsElsewhereMoveNoCaretAndShiftTabFindsTheNewestLine)
{
    const std::vector<LogKeys> cases = {
        {"no key", {}},
        {"Ctrl+End", {QKeyCombination(Qt::ControlModifier, Qt::Key_End)}},
        {"Ctrl+End Up", {QKeyCombination(Qt::ControlModifier, Qt::Key_End), QKeyCombination(Qt::Key_Up)}},
        {"Ctrl+Home", {QKeyCombination(Qt::ControlModifier, Qt::Key_Home)}},
        {"Ctrl+Home Shift+Down",
         {QKeyCombination(Qt::ControlModifier, Qt::Key_Home), QKeyCombination(Qt::ShiftModifier, Qt::Key_Down)}},
    };
    withTheLogShown(cases, [](WindowHarness &h, FormMain &w, QPlainTextEdit *pane, const LogKeys &c) {
        pane->setFocus(Qt::TabFocusReason);
        press(pane, c);
        auto *start = h.find<QPushButton>("buttonStartAcquiring");
        start->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        // What Qt tells a screen reader of the log, in its order: the caret's moves (as the pane signals them)
        // and the focus coming to it (as the application signals it, just before Qt tells the screen reader).
        QStringList told;
        QObject::connect(pane, &QPlainTextEdit::cursorPositionChanged, pane,
                         [&told, pane] { told.append(QStringLiteral("caret %1").arg(pane->textCursor().position())); });
        QObject::connect(qApp, &QApplication::focusChanged, pane, [&told, pane](QWidget *, QWidget *now) {
            if (now == pane) {
                told.append(QStringLiteral("focus"));
            }
        });
        QTest::keyClick(start, Qt::Key_Return);
        ASSERT_TRUE(h.statistics.acquiring);
        w.appendLog(QStringLiteral("a line while the focus is on STOP"));
        QApplication::processEvents();
        EXPECT_TRUE(told.isEmpty()) << told.join(QStringLiteral(", ")).toStdString();

        // Shift+Tab, one stop after the other, back to the log.
        for (int stops = 0; stops < 40 && !pane->hasFocus(); ++stops) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        }
        ASSERT_TRUE(pane->hasFocus());
        QApplication::processEvents();
        ASSERT_FALSE(told.isEmpty());
        EXPECT_EQ(told.front(), QStringLiteral("focus")) << told.join(QStringLiteral(", ")).toStdString();
        EXPECT_EQ(pane->textCursor().position(), pane->document()->lastBlock().position());
        EXPECT_FALSE(pane->textCursor().hasSelection());
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(pane);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->text(QAccessible::Name), tr("Actions log"));
        QAccessibleTextInterface *text = accessible->textInterface();
        ASSERT_NE(text, nullptr);
        int from = 0;
        int to = 0;
        EXPECT_TRUE(text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &from, &to)
                        .trimmed()
                        .endsWith(QStringLiteral(":   a line while the focus is on STOP")));
    });
}

// What a screen reader is told of the log, in its order, as the pane and the application signal it: "focus" (the
// focus coming to it, just before Qt tells the screen reader), "caret N" (the caret moved to N) and "line TEXT" (the
// newest line, told as a notice). Recorded for the lifetime of the object.
class ToldOfTheLog {
public:
    explicit ToldOfTheLog(QPlainTextEdit *pane)
    {
        QObject::connect(pane, &QPlainTextEdit::cursorPositionChanged, &_context,
                         [this, pane] { told.append(QStringLiteral("caret %1").arg(pane->textCursor().position())); });
        QObject::connect(qApp, &QApplication::focusChanged, &_context, [this, pane](QWidget *, QWidget *now) {
            if (now == pane) {
                told.append(QStringLiteral("focus"));
            }
        });
        auto *log = qobject_cast<C_LogPane *>(pane);
        EXPECT_NE(log, nullptr);
        if (log != nullptr) {
            QObject::connect(log, &C_LogPane::newestLineTold, &_context,
                             [this](const QString &line) { told.append(QStringLiteral("line ") + line); });
        }
    }

    QString joined() const { return told.join(QStringLiteral(" | ")); }

    QStringList told;

private:
    QObject _context;
};

// The ways the keyboard comes back into the log, from the log, and the keys pressed there then.
enum class Back { Tab, ShiftTab, WindowActiveAgain, None };

struct LogRoute {
    const char *name;
    Back back;
    std::vector<QKeyCombination> then;
};

// The focus out of the log and back into it as `back` brings it: Tab from the control before it, Shift+Tab from the
// one after it, or the window made active again after another one was.
void comeBack(FormMain &w, QPlainTextEdit *pane, Back back)
{
    switch (back) {
    case Back::Tab:
    case Back::ShiftTab: {
        const bool tab = back == Back::Tab;
        // Out the other way, one stop, and back.
        QTest::keyClick(pane, tab ? Qt::Key_Backtab : Qt::Key_Tab, tab ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget *elsewhere = QApplication::focusWidget();
        ASSERT_NE(elsewhere, pane);
        QTest::keyClick(elsewhere, tab ? Qt::Key_Tab : Qt::Key_Backtab, tab ? Qt::NoModifier : Qt::ShiftModifier);
        break;
    }
    case Back::WindowActiveAgain: {
        QWidget other;
        other.setWindowTitle(QStringLiteral("other window"));
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        ASSERT_FALSE(pane->hasFocus());
        other.close();
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        break;
    }
    case Back::None: break;
    }
}

// Wherever the keys had left the log's caret (its start, the end of its text, a line above), the keyboard coming back
// into the log (Tab, Shift+Tab, the window made active again), and Ctrl+End and Page Down then or from elsewhere, leave
// it at the start of the newest line: a screen reader that reads the line there reads the newest line, and one that
// reads the character there (as Orca does for Ctrl+End it takes for End) reads no "blank", which it says at the end of
// the text. The window made active again tells the newest line, once, as a notice, for a screen reader that hears no
// focus come (its focus never left the log), and Ctrl+End or Page Down that moves nothing tells it again. Clear log
// leaves the caret at 0, and lines that come later leave it there.
TEST(ScreenReaderTest, WhereverTheKeyboardComesBackTheCaretIsAtTheStartOfTheNewestLine)
{
    const QKeyCombination ctrlEnd(Qt::ControlModifier, Qt::Key_End);
    const QKeyCombination pageDown(Qt::Key_PageDown);
    const std::vector<LogRoute> routes = {
        {"Tab", Back::Tab, {}},
        {"Shift+Tab", Back::ShiftTab, {}},
        {"the window active again", Back::WindowActiveAgain, {}},
        {"Tab, Ctrl+End", Back::Tab, {ctrlEnd}},
        {"Shift+Tab, Page Down", Back::ShiftTab, {pageDown}},
        {"the window active again, Ctrl+End", Back::WindowActiveAgain, {ctrlEnd}},
        {"the window active again, Page Down", Back::WindowActiveAgain, {pageDown}},
        {"Ctrl+End", Back::None, {ctrlEnd}},
        {"Page Down", Back::None, {pageDown}},
    };
    const std::vector<LogKeys> leftAt = {
        {"at the start", {QKeyCombination(Qt::ControlModifier, Qt::Key_Home)}},
        {"at the end of the text", {ctrlEnd, QKeyCombination(Qt::Key_End)}},
        {"a line above", {ctrlEnd, QKeyCombination(Qt::Key_Up)}},
    };
    withTheLogShown(leftAt, [&](WindowHarness &h, FormMain &w, QPlainTextEdit *pane, const LogKeys &left) {
        // Two lines, so that one page reaches the newest from any.
        h.find<QPushButton>("pushButtonClearLog")->click();
        w.appendLog(QStringLiteral("the line before"));
        w.appendLog(QStringLiteral("the newest line"));
        const QString newest = lastLinesOf(pane, 1);
        ASSERT_TRUE(newest.endsWith(QStringLiteral(":   the newest line")));
        QAccessibleTextInterface *text = QAccessible::queryAccessibleInterface(pane)->textInterface();
        ASSERT_NE(text, nullptr);
        for (const LogRoute &route : routes) {
            SCOPED_TRACE(route.name);
            pane->setFocus(Qt::TabFocusReason);
            QApplication::processEvents();
            press(pane, left);
            const bool startsThere = pane->textCursor().position() == pane->document()->lastBlock().position();
            ToldOfTheLog arrival(pane);
            ScreenReaderRecord said;
            said.watch(h.find<QWidget>("noticeSpoken"));
            comeBack(w, pane, route.back);
            ASSERT_TRUE(pane->hasFocus());
            QApplication::processEvents();
            if (route.back == Back::WindowActiveAgain) {
                // Told once, as a notice, for a screen reader whose focus stayed on the log.
                ASSERT_GE(arrival.told.size(), 2) << arrival.joined().toStdString();
                EXPECT_EQ(arrival.told[0], QStringLiteral("line ") + newest) << arrival.joined().toStdString();
                EXPECT_EQ(arrival.told[1], QStringLiteral("focus")) << arrival.joined().toStdString();
                EXPECT_EQ(arrival.told.count(QStringLiteral("line ") + newest), 1) << arrival.joined().toStdString();
                const auto shown = said.of(ScreenReaderRecord::Kind::Shown);
                ASSERT_EQ(shown.size(), 1u) << namesOf(shown).toStdString();
                EXPECT_EQ(shown[0].name, newest);
            } else if (route.back != Back::None) {
                // Tab and Shift+Tab: the screen reader is told of the focus and reads the line at the caret.
                ASSERT_FALSE(arrival.told.isEmpty());
                EXPECT_EQ(arrival.told[0], QStringLiteral("focus")) << arrival.joined().toStdString();
                EXPECT_FALSE(arrival.joined().contains(QStringLiteral("line "))) << arrival.joined().toStdString();
            }
            ToldOfTheLog keys(pane);
            const bool movesBefore = route.back == Back::None && !startsThere;
            for (const QKeyCombination key : route.then) {
                QTest::keyClick(pane, key.key(), key.keyboardModifiers());
            }
            if (!route.then.empty()) {
                // Where the key moves the caret a screen reader reads it there; where it moves nothing, the line is
                // told.
                if (movesBefore) {
                    EXPECT_FALSE(keys.told.isEmpty());
                    EXPECT_FALSE(keys.told.join(QLatin1Char(' ')).contains(QStringLiteral("line ")))
                        << keys.joined().toStdString();
                } else {
                    EXPECT_EQ(keys.told, QStringList{QStringLiteral("line ") + newest}) << keys.joined().toStdString();
                }
            }
            EXPECT_EQ(text->cursorPosition(), pane->document()->lastBlock().position());
            EXPECT_EQ(text->selectionCount(), 0);
            int from = 0;
            int to = 0;
            EXPECT_EQ(text->textAtOffset(text->cursorPosition(), QAccessible::LineBoundary, &from, &to).trimmed(),
                      newest);
            EXPECT_EQ(text->textAtOffset(text->cursorPosition(), QAccessible::CharBoundary, &from, &to),
                      newest.left(1));
        }
        // Clear log leaves the caret at 0, and lines that come later leave it there, the focus in the log or not.
        h.find<QPushButton>("pushButtonClearLog")->click();
        w.appendLog(QStringLiteral("after clearing"));
        EXPECT_EQ(pane->textCursor().position(), 0);
        pane->setFocus(Qt::MouseFocusReason);
        w.appendLog(QStringLiteral("after clearing, the focus in the log"));
        QApplication::processEvents();
        EXPECT_EQ(pane->textCursor().position(), 0);
    });
}

// "Clear log" empties the pane, which changes nothing where the focus is: pressed, it is answered in the window's
// language, while the focus stays on the button; the log then starts again from its first line.
TEST(ScreenReaderTest, ClearLogIsAnswered)
{
    inEachLanguage([](WindowHarness &h, FormMain &w) {
        h.find<QPushButton>("buttonShowLog")->click();
        auto *clear = h.find<QPushButton>("pushButtonClearLog");
        auto *pane = h.find<QPlainTextEdit>("plainTextEditRawData");
        auto *notice = h.find<QWidget>("noticeSpoken");
        ASSERT_NE(notice, nullptr);
        ScreenReaderRecord said;
        said.watch(notice);
        clear->setFocus(Qt::TabFocusReason);
        QTest::keyClick(clear, Qt::Key_Return);
        EXPECT_TRUE(pane->toPlainText().isEmpty());
        const auto shown = said.of(ScreenReaderRecord::Kind::Shown);
        ASSERT_EQ(shown.size(), 1u) << namesOf(shown).toStdString();
        EXPECT_EQ(shown[0].role, QAccessible::Notification);
        EXPECT_EQ(shown[0].name, tr("Log cleared"));
        EXPECT_TRUE(clear->hasFocus());
        w.appendLog(QStringLiteral("after clearing"));
        EXPECT_EQ(pane->blockCount(), 1);
    });
}

} // namespace
