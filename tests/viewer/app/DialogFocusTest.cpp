// Where the keyboard goes when one of the window's dialogs closes (the open and save dialogs, the replace prompt, the
// message boxes), the real dialogs driven offscreen by keys as a user types them: back to the control that opened
// the dialog, in the window active again, whatever closed it, so that a screen reader names that control and a stray
// Return presses it rather than confirm the whole window. No dialog closes under its name completer's list.
#include "AppTestSupport.h"
#include "ScreenReaderRecord.h"

#include "C_RcsFile.h"
#include "C_SampleStore.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>
#include <ostream>
#include <string>
#include <vector>

namespace {

using AppTest::ScreenReaderRecord;
using AppTest::WindowHarness;

const std::string kParameters = "protocol:usb\nsensorId:5\nrcs:12\n";

// What the user does to the dialog in front: a file dialog or a message box (the replace prompt is one).
struct Act {
    enum Kind { Type, ListShown, Key, NameHeld };
    bool onFileDialog;
    Kind kind;
    const char *text = ""; // typed, or the name field's text looked at
    Qt::Key key = Qt::Key_unknown;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

Act typeName(const char *name)
{
    return {true, Act::Type, name};
}
// Waits until the name completer's list is open.
Act listShown()
{
    return {true, Act::ListShown};
}
// Looks at the name field's text when the file dialog is in front again.
Act nameHeld(const char *name)
{
    return {true, Act::NameHeld, name};
}
Act onDialog(Qt::Key key)
{
    return {true, Act::Key, "", key};
}
Act onBox(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    return {false, Act::Key, "", key, modifiers};
}

// Plays the acts in order, each once a dialog of its kind is in front. A key goes where the window system hands it
// (to the completer's list while it is open). Each dialog is watched as it hides.
//
// A dialog is in front once its own event loop runs, not already when it is the top modal widget again: a dialog
// hides before its event loop returns, and a tick that falls due in between runs in that loop, before the code that
// opened the dialog has gone on. After the replace prompt that code is the file dialog's accept, which has yet to put
// the typed name back.
class DialogDriver : public QObject {
public:
    explicit DialogDriver(std::deque<Act> acts) : _acts(std::move(acts))
    {
        connect(&_timer, &QTimer::timeout, this, &DialogDriver::tick);
        _timer.start(10);
    }

    bool done() const { return _acts.empty(); }

    std::string stuckAt; // the act still waited for when the driver gave up and closed the dialogs
    int dialogsClosed = 0;
    int closedUnderAList = 0; // dialogs hidden while a list was still open over them
    std::string namesHeld;    // the name field's text at each look, one a line

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide) {
            ++dialogsClosed;
            closedUnderAList += QApplication::activePopupWidget() != nullptr ? 1 : 0;
        }
        return false;
    }

private:
    void tick()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // A dialog that never comes or an act that never takes gives up within seconds, closing what is open.
        if (++_ticks > kGiveUpTicks) {
            if (!_acts.empty() && stuckAt.empty()) {
                stuckAt = std::to_string(_acts.size()) + " acts left";
                _acts.clear();
            }
            if (auto *dialog = qobject_cast<QDialog *>(modal)) {
                dialog->reject();
            }
            return;
        }
        if (_acts.empty() || _posted || modal == nullptr) {
            return;
        }
        const Act act = _acts.front();
        if ((qobject_cast<QFileDialog *>(modal) != nullptr) != act.onFileDialog) {
            return;
        }
        if (!_watched.contains(modal)) {
            _watched.insert(modal);
            modal->installEventFilter(this);
            // First seen from the loop it runs: a dialog opens in front of the others.
            _loopLevels.insert(modal, QThread::currentThread()->loopLevel());
            // A dialog opened later may take the address of one gone.
            connect(modal, &QObject::destroyed, this, [this, modal] {
                _watched.remove(modal);
                _loopLevels.remove(modal);
            });
        }
        if (QThread::currentThread()->loopLevel() != _loopLevels.value(modal)) {
            return; // the loop of a dialog that has just closed, on its way out
        }
        if (act.kind == Act::ListShown) {
            const auto *name = modal->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (name != nullptr && name->completer() != nullptr && name->completer()->popup()->isVisible()) {
                _acts.pop_front();
            }
            return;
        }
        if (act.kind == Act::NameHeld) {
            if (const auto *name = modal->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); name != nullptr) {
                namesHeld += name->text().toStdString() + "\n";
            }
            _acts.pop_front();
            return;
        }
        _acts.pop_front();
        _posted = true;
        // Posted: a key that opens the replace prompt runs the prompt's event loop, in which this timer must tick.
        QTimer::singleShot(0, this, [this, act, dialog = QPointer<QWidget>(modal)] {
            _posted = false;
            if (dialog == nullptr) {
                return;
            }
            if (act.kind == Act::Type) {
                if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")); name != nullptr) {
                    QTest::keyClicks(name, QLatin1String(act.text));
                }
                return;
            }
            // Where the window system hands a key: to the open list (its completer hands it on to the name field),
            // else to the focused control of the dialog.
            QWidget *target = QApplication::activePopupWidget();
            if (target == nullptr) {
                target = dialog->focusWidget() != nullptr ? dialog->focusWidget() : dialog.data();
            }
            QTest::keyClick(target, act.key, act.modifiers);
        });
    }

    static constexpr int kGiveUpTicks = 500;

    std::deque<Act> _acts;
    QTimer _timer;
    int _ticks = 0;
    QSet<QWidget *> _watched;
    QHash<QWidget *, int> _loopLevels; // of each dialog's own event loop
    bool _posted = false;
};

// The working folder, where the file dialogs start, for the lifetime of the object.
class WorkingFolder {
public:
    explicit WorkingFolder(const QString &path) : _previous(QDir::currentPath()) { QDir::setCurrent(path); }
    ~WorkingFolder() { QDir::setCurrent(_previous); }
    WorkingFolder(const WorkingFolder &) = delete;
    WorkingFolder &operator=(const WorkingFolder &) = delete;

private:
    QString _previous;
};

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct DialogCase {
    const char *name;
    const char *opener;
    bool acquiring; // Save refuses with a message box
    std::vector<Act> acts;
    const char *shownFile;      // the tool bar's file name afterwards
    bool replaced;              // kept.rcs written over
    bool savedNew;              // new.rcs written
    std::string namesHeld = {}; // the name field's text at each look
};

void PrintTo(const DialogCase &c, std::ostream *os)
{
    *os << c.name;
}

class DialogFocusTest : public ::testing::TestWithParam<DialogCase> {};

TEST_P(DialogFocusTest, TheControlThatOpenedTheDialogHasTheKeyboardAgain)
{
    const DialogCase &c = GetParam();
    WindowHarness h;
    h.realSaveDialog = true;
    h.realOpenDialog = true;
    h.realMessageBoxes = true;
    WorkingFolder folder(h.dir.path());
    const QString kept = h.dir.filePath(QStringLiteral("kept.rcs"));
    {
        C_SampleStore store;
        ASSERT_TRUE(C_RcsFile(h.dir.filePath(QStringLiteral("probe.rcs"))).write(store));
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
        QFile junk(h.dir.filePath(QStringLiteral("junk.rcs")));
        ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
        junk.write("no RCS data");
        // A file named without ".rcs" beside one named with it.
        ASSERT_TRUE(C_RcsFile(h.dir.filePath(QStringLiteral("twin"))).write(store));
        QFile twin(h.dir.filePath(QStringLiteral("twin.rcs")));
        ASSERT_TRUE(twin.open(QIODevice::WriteOnly));
        twin.write("no RCS data");
    }
    FormMain &w = h.open(kParameters);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    if (c.acquiring) {
        h.find<QPushButton>("buttonStartAcquiring")->click();
    }
    auto *opener = h.find<QPushButton>(c.opener);
    ASSERT_NE(opener, nullptr);
    opener->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(opener->hasFocus());

    ScreenReaderRecord said;
    DialogDriver driver(std::deque<Act>(c.acts.begin(), c.acts.end()));
    QTest::keyClick(opener, Qt::Key_Return); // returns once the last dialog has closed
    EXPECT_TRUE(driver.done());
    EXPECT_EQ(driver.stuckAt, "");
    EXPECT_GE(driver.dialogsClosed, 1);
    EXPECT_EQ(driver.closedUnderAList, 0);
    EXPECT_EQ(driver.namesHeld, c.namesHeld);

    // The window is active again, with the opener focused, and a screen reader is told so; keys go to the opener.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w && opener->hasFocus(); }, 2000))
        << "focus on "
        << (QApplication::focusWidget() != nullptr ? QApplication::focusWidget()->objectName().toStdString()
                                                   : std::string("nothing"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QGuiApplication::focusObject(), opener);
    const auto focus = said.of(ScreenReaderRecord::Kind::Focus);
    ASSERT_FALSE(focus.empty());
    EXPECT_EQ(focus.back().object, opener);
    EXPECT_EQ(focus.back().name, opener->text());
    EXPECT_TRUE(focus.back().state.focused);

    EXPECT_EQ(h.find<QLabel>("labelFileName")->text(), QLatin1String(c.shownFile));
    EXPECT_EQ(contentsOf(kept) != QByteArray("kept"), c.replaced);
    EXPECT_EQ(QFile::exists(h.dir.filePath(QStringLiteral("new.rcs"))), c.savedNew);
    if (c.acquiring) {
        h.find<QPushButton>("buttonStopAcquiring")->click();
    }
    EXPECT_EQ(h.closeAndResult(),
              (std::vector<std::string>{"dialogResult:cancel", "errorCode:0", "rcs:12", "sensorId:5"}));
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, DialogFocusTest,
    ::testing::Values(
        DialogCase{"OpenByReturnWithTheListOpen",
                   "buttonOpenFile",
                   false,
                   {typeName("probe.rcs"), listShown(), onDialog(Qt::Key_Return)},
                   "probe.rcs",
                   false,
                   false},
        DialogCase{"OpenByReturnAfterEscapeClosedTheList",
                   "buttonOpenFile",
                   false,
                   {typeName("probe.rcs"), listShown(), onDialog(Qt::Key_Escape), onDialog(Qt::Key_Return)},
                   "probe.rcs",
                   false,
                   false},
        // The name that Save gave a file, typed as the user gave it to Save; a name that exists opens as typed.
        DialogCase{"OpenByTheNameWithoutRcs",
                   "buttonOpenFile",
                   false,
                   {typeName("probe"), onDialog(Qt::Key_Return)},
                   "probe.rcs",
                   false,
                   false},
        DialogCase{"OpenOfANameThatExistsAsTyped",
                   "buttonOpenFile",
                   false,
                   {typeName("twin"), onDialog(Qt::Key_Return)},
                   "twin",
                   false,
                   false},
        DialogCase{"OpenCancelled", "buttonOpenFile", false, {onDialog(Qt::Key_Escape)}, "", false, false},
        DialogCase{"OpenOfAFileWithoutRcsDataThenItsMessageBox",
                   "buttonOpenFile",
                   false,
                   {typeName("junk.rcs"), listShown(), onDialog(Qt::Key_Return), onBox(Qt::Key_Return)},
                   "",
                   false,
                   false},
        DialogCase{"SaveUnderANewName",
                   "buttonSaveToFile",
                   false,
                   {typeName("new"), onDialog(Qt::Key_Return)},
                   "new.rcs",
                   false,
                   true},
        DialogCase{"SaveOverAnExistingFileWithTheListOpenAndYes",
                   "buttonSaveToFile",
                   false,
                   {typeName("kept.rcs"), listShown(), onDialog(Qt::Key_Return), onBox(Qt::Key_Y, Qt::AltModifier)},
                   "kept.rcs",
                   true,
                   false},
        DialogCase{"SaveOverAnExistingFileNoThenCancelled",
                   "buttonSaveToFile",
                   false,
                   {typeName("kept.rcs"), listShown(), onDialog(Qt::Key_Return), onBox(Qt::Key_N, Qt::AltModifier),
                    onDialog(Qt::Key_Escape)},
                   "",
                   false,
                   false},
        // The replace prompt names the file that gets written; after No the name field holds what was typed.
        DialogCase{"SaveOverAnExistingFileByTheNameWithoutRcsNoThenCancelled",
                   "buttonSaveToFile",
                   false,
                   {typeName("kept"), onDialog(Qt::Key_Return), onBox(Qt::Key_N, Qt::AltModifier), nameHeld("kept"),
                    onDialog(Qt::Key_Escape)},
                   "",
                   false,
                   false,
                   "kept\n"},
        DialogCase{"SaveRefusedWhileAcquiringItsMessageBoxByEscape",
                   "buttonSaveToFile",
                   true,
                   {onBox(Qt::Key_Escape)},
                   "",
                   false,
                   false}),
    [](const ::testing::TestParamInfo<DialogCase> &info) { return std::string(info.param.name); });

} // namespace
