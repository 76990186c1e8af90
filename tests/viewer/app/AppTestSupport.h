// One application object for the whole test program, and the window wired to test doubles: parameters from a
// string, settings in a temporary folder, dialogs answered from queues and message boxes recorded.
#pragma once

#include "C_RangesStatistics.h"
#include "C_RcsFile.h"
#include "C_XUNParameters.h"
#include "FakeClock.h"
#include "FormMain.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <deque>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace AppTest {

inline void ensureApplication()
{
    if (QApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "test_viewer_app";
        static char *argv[] = {name, nullptr};
        static QApplication *application = new QApplication(argc, argv);
        (void)application;
    }
}

struct Box {
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// The window's one-second and half-second waits run in virtual time; no thread is started.
class WindowHarness {
public:
    WindowHarness() { ensureApplication(); }
    ~WindowHarness()
    {
        window.reset();
        // The parameters outlive the captured output vector: they write nothing more into it.
        parameters.setLineSink({});
    }

    FormMain &open(const std::string &input)
    {
        parameters.setLineSink([this](std::string_view line) { output.emplace_back(line); });
        if (!input.empty()) {
            std::istringstream in(input);
            parameters.readIncomingData(in);
        }
        FormMain::Wiring wiring;
        wiring.parameters = &parameters;
        wiring.statistics = &statistics;
        wiring.readStandardInput = false;
        wiring.startDeviceThread = false;
        wiring.settingsPath = dir.filePath(QStringLiteral("Corvane Vistrel"));
        wiring.screenArea = screenArea;
        if (!realSaveDialog) {
            wiring.askSaveFile = [this](QWidget *, const QString &, const QString &) { return take(saveNames); };
        }
        wiring.writeFile = writeFile;
        if (!realOpenDialog) {
            wiring.askOpenFile = [this](QWidget *, const QString &, const QString &) { return take(openNames); };
        }
        if (!realMessageBoxes) {
            wiring.showMessage = [this](QWidget *, QMessageBox::Icon icon, const QString &title, const QString &text) {
                boxes.push_back({icon, title, text});
            };
        }
        window = std::make_unique<FormMain>(nullptr, std::move(wiring));
        return *window;
    }

    template <typename T>
    T *find(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }

    QString log() const { return find<QPlainTextEdit>("plainTextEditRawData")->toPlainText(); }

    // What the viewer writes at exit, once the window is gone.
    std::vector<std::string> closeAndResult()
    {
        window.reset();
        parameters.writeResult();
        return output;
    }

    Corvane::Testing::ScopedFakeClock clock;
    QTemporaryDir dir;
    ns_XUNConnection::C_XUNParameters parameters;
    C_RangesStatistics statistics;
    // The screen the window opens on: large enough for every place the tests give, unless a test says otherwise.
    QRect screenArea{0, 0, 2540, 1400};
    bool realSaveDialog = false;   // the window's own save dialog instead of the queue of names
    bool realOpenDialog = false;   // the window's own open dialog instead of the queue of names
    bool realMessageBoxes = false; // the window's own message boxes instead of the record of boxes
    C_RcsFile::Writer writeFile;   // the file system's writer when empty
    std::deque<QString> saveNames;
    std::deque<QString> openNames;
    std::vector<Box> boxes;
    std::vector<std::string> output;
    std::unique_ptr<FormMain> window;

private:
    static QString take(std::deque<QString> &names)
    {
        if (names.empty()) {
            return {};
        }
        QString name = names.front();
        names.pop_front();
        return name;
    }
};

} // namespace AppTest
