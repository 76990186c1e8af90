/*
 * Plays a list of text steps against the main window, one step for each turn of the event loop.
 * The constructor sets the dialog answers aside, wire hands them to the window's wiring, and start
 * sets off next, which runs again from single-shot timers until no step is left. A waiting step
 * stays at the head of the list and is tried again at each poll. wire must run before the window
 * takes the wiring, start once the window exists.
 */
#include "ViewerTestScript.h"

#ifdef ZAN_TEST_HOOKS

#include "C_SampleStore.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

namespace {

// Both waiting verbs poll at this pace: 180000 / 50 gives 3600 polls before a step gives up.
constexpr int kLogPollMs = 50;
constexpr int kLogWaitLimitMs = 180000; // only a guard against a hang: a loaded machine gets there later

} // namespace

// An unset variable and a file that does not open both give an empty list, for which main makes no
// script.
QStringList ViewerTestScript::stepsFromEnvironment()
{
    const QString path = qEnvironmentVariable("ZAN_TEST_VIEWER_SCRIPT");
    if (path.isEmpty()) {
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return {};
    }
    QStringList steps;
    for (const QByteArray &line : file.readAll().split('\n')) {
        const QString step = QString::fromUtf8(line).trimmed();
        if (!step.isEmpty() && !step.startsWith(QLatin1Char('#'))) {
            steps.append(step);
        }
    }
    return steps;
}

ViewerTestScript::ViewerTestScript(QStringList steps) : _steps(std::move(steps))
{
    // The answers are gathered before the first step runs, so a save or open line may stand after
    // the click that asks for it; only the order among the saves, and among the opens, counts. The
    // loop reads _steps because the parameter has been moved from.
    for (const QString &step : _steps) {
        if (step.startsWith(QLatin1String("save "))) {
            _saveNames.append(step.mid(5));
        } else if (step.startsWith(QLatin1String("open "))) {
            _openNames.append(step.mid(5));
        }
    }
}

void ViewerTestScript::wire(FormMain::Wiring &wiring)
{
    // The lambdas for the two dialogs keep this, so the script must live as long as they can be
    // called. Once the names run out the answer is an empty string.
    wiring.askSaveFile = [this](QWidget *, const QString &, const QString &) {
        return _saveNames.isEmpty() ? QString() : _saveNames.takeFirst();
    };
    wiring.askOpenFile = [this](QWidget *, const QString &, const QString &) {
        return _openNames.isEmpty() ? QString() : _openNames.takeFirst();
    };
    wiring.showMessage = [](QWidget *, QMessageBox::Icon, const QString &title, const QString &text) {
        report(QStringLiteral("box ") + title + QStringLiteral(": ") + text);
    };
}

void ViewerTestScript::start(FormMain *window)
{
    _window = window;
    // A zero timer fires only when the event loop runs, so main can call this before exec.
    QTimer::singleShot(0, this, &ViewerTestScript::next);
}

void ViewerTestScript::report(const QString &line)
{
    QFile file(qEnvironmentVariable("ZAN_TEST_VIEWER_REPORT"));
    if (!file.fileName().isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        file.write(line.toUtf8() + '\n');
    }
}

// A waiting step: true when it is over (done, or given up after the limit) and the script moves on.
bool ViewerTestScript::waitStep(bool done, const QString &what)
{
    // The step is left at the head of the list, so next reads it again and tests its condition
    // afresh.
    if (!done && _waitedMs < kLogWaitLimitMs) {
        _waitedMs += kLogPollMs;
        QTimer::singleShot(kLogPollMs, this, &ViewerTestScript::next);
        return false;
    }
    if (!done) {
        report(QStringLiteral("gave up waiting for ") + what);
    }
    _waitedMs = 0;
    _steps.removeFirst();
    QTimer::singleShot(0, this, &ViewerTestScript::next);
    return true;
}

void ViewerTestScript::next()
{
    if (_steps.isEmpty() || _window == nullptr) {
        return;
    }
    const QString step = _steps.first();
    const QString verb = step.section(QLatin1Char(' '), 0, 0);
    const QString argument = step.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("waitlog")) {
        const auto *log = _window->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEditRawData"));
        waitStep(log != nullptr && log->toPlainText().contains(argument), step);
        return;
    }
    if (verb == QLatin1String("waitsamples")) {
        const C_SampleStore *store = C_SampleStore::current();
        waitStep(store != nullptr && store->writeIndex() >= argument.toInt(), step);
        return;
    }
    // The steps below need no second try and leave the list at once; save, open and unknown verbs
    // match no branch and just use up a turn.
    _steps.removeFirst();
    int delay = 0;
    if (verb == QLatin1String("click")) {
        auto *button = _window->findChild<QPushButton *>(argument);
        if (button != nullptr) {
            button->click();
        } else {
            report(QStringLiteral("no button ") + argument);
        }
    } else if (verb == QLatin1String("wait")) {
        delay = argument.toInt();
    } else if (verb == QLatin1String("focus")) {
        auto *widget = _window->findChild<QWidget *>(argument);
        if (widget != nullptr) {
            _window->activateWindow();
            widget->setFocus(Qt::TabFocusReason);
        } else {
            report(QStringLiteral("no widget ") + argument);
        }
    } else if (verb == QLatin1String("print")) {
        const QWidget *widget = _window->findChild<QWidget *>(argument);
        QString text;
        if (const auto *label = qobject_cast<const QLabel *>(widget)) {
            text = label->text();
        } else if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
            text = button->text();
        }
        // A missing widget, or one that is neither label nor button, still gives a line, with
        // nothing after the equals sign.
        report(argument + QLatin1Char('=') + text);
    } else if (verb == QLatin1String("grab")) {
        if (!_window->grab().save(argument, "PNG")) {
            report(QStringLiteral("could not save ") + argument);
        }
    } else if (verb == QLatin1String("key")) {
        for (const QChar character : argument) {
            // Qt's key codes for Latin letters are those of the capitals: "a" is sent as key 65
            // with the text "a". The events go straight to the window, not to the widget with the
            // focus.
            const int key = character.toUpper().unicode();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(character));
            QCoreApplication::sendEvent(_window, &press);
            QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(character));
            QCoreApplication::sendEvent(_window, &release);
        }
    }
    // The window may have closed itself (OK, Cancel, Close): the script then ends with it.
    QTimer::singleShot(delay, this, &ViewerTestScript::next);
}

#endif
