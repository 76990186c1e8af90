// Test builds only: drives the real window from a script file, so that a test can run the program end to end
// under a virtual display. One step a line:
//   click <objectName>     clicks the push button of that name
//   wait <ms>              lets the event loop run
//   waitlog <text>         waits (at most 30 s) until the log pane holds a line containing the text
//   waitsamples <n>        waits (at most 30 s) until the sample store's write index reaches n
//   focus <objectName>     makes the window active and gives that widget the keyboard focus, as Tab would
//   print <objectName>     appends "<objectName>=<text>" of that label or button to the report file
//   save <path> / open <path>   the next save or open dialog answers this path
//   key <text>             types the text into the window
//   grab <path>            saves a picture of the window as it shows now (PNG)
// Message boxes are appended to the report file ("box <title>: <text>") instead of waiting for a click. The
// report file is the one ZAN_TEST_VIEWER_REPORT names.
#pragma once

#ifdef ZAN_TEST_HOOKS

#include "FormMain.h"

#include <QObject>
#include <QStringList>

class ViewerTestScript : public QObject {
    Q_OBJECT

public:
    // The steps of the file named by ZAN_TEST_VIEWER_SCRIPT; none without it.
    static QStringList stepsFromEnvironment();

    explicit ViewerTestScript(QStringList steps);

    // Dialogs answered from the script.
    void wire(FormMain::Wiring &wiring);
    void start(FormMain *window);

private:
    void next();
    bool waitStep(bool done, const QString &what);
    static void report(const QString &line);

    QStringList _steps;
    QStringList _saveNames;
    QStringList _openNames;
    FormMain *_window = nullptr;
    int _waitedMs = 0;
};

#endif
