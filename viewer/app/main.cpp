// Vistrel: the RCS viewer that the configuration application starts with its parameters on standard input.
#include "C_BrandTheme.h"
#include "C_XUNParameters.h"
#include "FormMain.h"
#include "ViewerStartup.h"

#ifdef ZAN_TEST_HOOKS
#include "CtrlHttpsInterface.h"
#include "ViewerTestScript.h"
#endif

#include <Poco/AutoPtr.h>
#include <Poco/Logger.h>
#include <Poco/NullChannel.h>

#include <QApplication>
#include <QTranslator>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

QtMessageHandler g_previousHandler = nullptr;

// While the application object is being made, a fatal message means that the platform, the display, could not be
// opened: the viewer says so and ends with 1 rather than abort.
void startupMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtFatalMsg) {
        std::fputs(ns_Startup::kNoDisplayMessage, stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (g_previousHandler != nullptr) {
        g_previousHandler(type, context, text);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
    }
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
#define ZAN_VIEWER_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZAN_VIEWER_LEAK_CHECKED 1
#endif
#endif

#ifdef ZAN_VIEWER_LEAK_CHECKED
// The system's D-Bus library, which Qt's desktop integration loads, leaves an allocation at exit that the leak
// checker of a sanitizer build reports, ending the process with the checker's exit code instead of the viewer's.
// Leaks whose stack lies in that library are passed over; a leak of this code is still reported.
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libdbus-1.so\n";
}

// Without the list of suppressions used, which would follow every run.
extern "C" const char *__lsan_default_options()
{
    return "print_suppressions=0";
}
#endif

int main(int argc, char **argv)
{
    // The parameter object exists before anything touches the standard streams; it writes the result lines.
    ns_XUNConnection::C_XUNParameters &parameters = ns_XUNConnection::C_XUNParameters::instance();
    // The HTTPS transport may write to a socket the controller has closed; that is an error, not a signal.
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
    // Standard output carries the parameter link only; the device layer's log lines go nowhere.
    Poco::Logger::root().setChannel(Poco::AutoPtr<Poco::Channel>(new Poco::NullChannel));
#ifdef ZAN_TEST_HOOKS
    CtrlHttpsInterface::trustTestAuthorityFromEnvironment();
#endif

    int exitCode = 0;
    {
        g_previousHandler = qInstallMessageHandler(startupMessageHandler);
        QApplication application(argc, argv);
        qInstallMessageHandler(g_previousHandler);
        application.setStyleSheet(C_BrandTheme::applicationStyleSheet());
        QTranslator translator;
        const QString language = ns_Startup::selectTranslationFromArgument(translator, argc, argv);
        QApplication::installTranslator(&translator);
        QApplication::setFont(ns_Startup::languageFont(language, QApplication::font()));
        // Qt's own dialogs (the file dialog, its replace prompt) in the same language.
        QTranslator qtTranslator;
        if (ns_Startup::loadQtTranslation(qtTranslator, language)) {
            QApplication::installTranslator(&qtTranslator);
        }

        FormMain::Wiring wiring;
#ifdef ZAN_TEST_HOOKS
        std::unique_ptr<ViewerTestScript> script;
        const QStringList steps = ViewerTestScript::stepsFromEnvironment();
        if (!steps.isEmpty()) {
            script = std::make_unique<ViewerTestScript>(steps);
            script->wire(wiring);
        }
#endif
        auto window = std::make_unique<FormMain>(nullptr, std::move(wiring));
        window->show();
#ifdef ZAN_TEST_HOOKS
        if (script) {
            script->start(window.get());
        }
#endif
        exitCode = QApplication::exec();
        window.reset();
        if (FormMain::deviceThreadLeftRunning()) {
            // The device thread is still in an exchange that nobody waits for any more: the result is out and
            // the settings are saved, so the process ends here, without tearing down what the thread uses.
            parameters.writeResult();
            std::_Exit(exitCode);
        }
    }
    // The window has ended the device thread and saved the settings; the configuration application now reads
    // the result, whatever state the device was in.
    parameters.writeResult();
    return exitCode;
}
