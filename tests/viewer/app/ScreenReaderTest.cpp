// The main window as a screen reader presents it, in each of the seven languages: where the focus goes when a button
// trades places with its counterpart, the number the persistence slider says, which threshold view is in force, and
// the whole name of a loaded file that the tool bar cuts.
#include "AppTestSupport.h"
#include "ScreenReaderRecord.h"

#include "C_ElidingLabel.h"
#include "C_Settings.h"
#include "TextBreaks.h"
#include "ViewerStartup.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleValueInterface>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStringList>
#include <QTest>
#include <QToolTip>
#include <QTranslator>

#include <gtest/gtest.h>

#include <string>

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

} // namespace
