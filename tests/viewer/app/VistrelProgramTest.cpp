// The real Vistrel under a virtual display (Xvfb when installed, else Qt's offscreen platform): parameters on
// standard input, the window driven by a script, and the lines it writes on standard output for each way of
// closing. One run reads RCS values from the controller-simulator program over HTTPS with a test authority.
#include "C_RcsFile.h"
#include "ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Corvane::Testing::ChildProcess;
using namespace std::chrono_literals;

// A display for the runs: an Xvfb server of our own when it exists, otherwise Qt's offscreen platform.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        if (::access("/usr/bin/Xvfb", X_OK) == 0) {
            _server = std::make_unique<ChildProcess>("/usr/bin/Xvfb",
                                                     std::vector<std::string>{"-displayfd", "1", "-nolisten", "tcp",
                                                                              "-screen", "0", "1600x1200x24"});
            const std::optional<std::string> number = _server->readLine(10s);
            if (number && !number->empty()) {
                _display = ":" + *number;
                return;
            }
            _server.reset();
        }
    }

    // The environment of a run on this display.
    void apply() const
    {
        if (_display.empty()) {
            ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        } else {
            ::setenv("QT_QPA_PLATFORM", "xcb", 1);
            ::setenv("DISPLAY", _display.c_str(), 1);
        }
    }

private:
    std::unique_ptr<ChildProcess> _server;
    std::string _display;
};

struct RunResult {
    std::vector<std::string> output;
    std::optional<int> exitCode;
    std::string report;
};

class VistrelProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { display = new VirtualDisplay; }
    static void TearDownTestSuite()
    {
        delete display;
        display = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = std::filesystem::current_path();
        // The settings file is written in the working folder.
        std::filesystem::current_path(dir.path().toStdString());
        display->apply();
        ::setenv("LANG", "en_US.UTF-8", 1);
        ::unsetenv("LC_ALL");
        ::unsetenv("LC_MESSAGES");
        ::setenv("ZAN_TEST_VIEWER_REPORT", path("report.txt").c_str(), 1);
        // The display libraries keep allocations of their own until the process ends; the leak checker of the
        // sanitizer build is told, so that it still reports the viewer's own.
        std::ofstream(path("lsan.supp")) << "leak:libdbus-1.so\nleak:libfontconfig.so\nleak:libxcb\n";
        ::setenv("LSAN_OPTIONS", ("suppressions=" + path("lsan.supp")).c_str(), 1);
    }

    void TearDown() override
    {
        std::filesystem::current_path(previous);
        for (const char *name : {"ZAN_TEST_VIEWER_SCRIPT", "ZAN_TEST_VIEWER_REPORT", "ZAN_TEST_CA_FILE", "LSAN_OPTIONS"}) {
            ::unsetenv(name);
        }
    }

    std::string path(const char *name) const { return dir.filePath(QLatin1String(name)).toStdString(); }

    RunResult run(const std::string &input, const std::vector<std::string> &script,
            const std::vector<std::string> &arguments = {})
    {
        std::ofstream(path("script.txt")) << [&] {
            std::string text;
            for (const std::string &step : script) {
                text += step + "\n";
            }
            return text;
        }();
        if (script.empty()) {
            ::unsetenv("ZAN_TEST_VIEWER_SCRIPT");
        } else {
            ::setenv("ZAN_TEST_VIEWER_SCRIPT", path("script.txt").c_str(), 1);
        }
        RunResult result;
        ChildProcess viewer(VISTREL_BINARY, arguments);
        viewer.write(input);
        viewer.closeStdin();
        while (const std::optional<std::string> line = viewer.readLine(60s)) {
            result.output.push_back(*line);
        }
        result.exitCode = viewer.waitExit(30s);
        std::ifstream report(path("report.txt"));
        result.report.assign(std::istreambuf_iterator<char>(report), std::istreambuf_iterator<char>());
        return result;
    }

    static VirtualDisplay *display;
    QTemporaryDir dir;
    std::filesystem::path previous;
};

VirtualDisplay *VistrelProgramTest::display = nullptr;

TEST_F(VistrelProgramTest, ReadsTheSimulatorSavesOpensAndOkReturnsTheThreshold)
{
    ChildProcess simulator(ZAN_CONTROLLER_SIMULATOR_BINARY,
                           {"--https", "--ca-file", path("ca.pem"), "--rcs-detection", "500:150:0xF6:5000",
                            "--rcs-detection", "501:200:3:0x80000005"});
    const std::optional<std::string> port = simulator.readLine(20s);
    ASSERT_TRUE(port && !port->empty());
    ::setenv("ZAN_TEST_CA_FILE", path("ca.pem").c_str(), 1);

    const std::string saved = path("run.rcs");
    const RunResult result = run("protocol:https\nipAddress:127.0.0.1:" + *port +
                               "\nusername:admin\npassword:Admin-1234\nsensorId:1\nrcs:20\n"
                               "sensorModel:R610A-WL\npowerMode:1\nProtocol:usb\n",
                           {"print buttonSaveToFile", "click buttonStartAcquiring", "waitsamples 3",
                            "click buttonSaveToFile", "click buttonStopAcquiring", "save " + saved,
                            "click buttonSaveToFile", "open " + saved,
                            "click buttonOpenFile", "print labelMinAngle", "print labelFileName",
                            "click buttonIncrementThreshold", "click buttonIncrementThreshold",
                            "click buttonIncrementThreshold", "click buttonDecrementThreshold", "click buttonOk"},
                           {"FR"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, (std::vector<std::string>{"parseIncomingData () unknown parameter: Protocol:usb",
                                                       "dialogResult:ok", "errorCode:0", "rcs:22", "sensorId:1"}));
    // French by the argument; Save refused while acquiring, then done; the file's ranges shown after Open.
    EXPECT_NE(result.report.find("buttonSaveToFile=Enregistrer\n"), std::string::npos) << result.report;
    EXPECT_NE(result.report.find("box Enregistrer les données: Arrêtez d'abord l'acquisition"), std::string::npos)
        << result.report;
    EXPECT_NE(result.report.find("labelMinAngle=Angle min [deg] : -10\n"), std::string::npos) << result.report;
    EXPECT_NE(result.report.find("labelFileName=run.rcs\n"), std::string::npos) << result.report;
    C_RcsFile file(QString::fromStdString(saved));
    ASSERT_TRUE(file.read());
    EXPECT_EQ(file.image().records[0][0].distanceCm, 150);
    EXPECT_EQ(file.image().records[0][0].azimuthDeg, -10);
    EXPECT_EQ(file.image().records[0][0].rcsRaw, 5000);
    EXPECT_GE(file.image().writeIndex, 3);
    simulator.closeStdin();
    EXPECT_EQ(simulator.waitExit(10s), 0);
}

TEST_F(VistrelProgramTest, CancelKeepsTheReceivedThresholdInTheSystemLanguage)
{
    ::setenv("LANG", "de_DE.UTF-8", 1);
    const RunResult result = run("protocol:usb\nsensorId:4\nrcs:17\nfield1_Distance:abc\n",
                           {"print buttonSaveToFile", "click buttonStartAcquiring", "wait 200",
                            "click buttonIncrementThreshold", "click buttonCancel"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output,
              (std::vector<std::string>{"dialogResult:cancel", "errorCode:4", "rcs:17", "sensorId:4"}));
    EXPECT_NE(result.report.find("buttonSaveToFile=In Datei speichern\n"), std::string::npos) << result.report;
}

TEST_F(VistrelProgramTest, EmptyInputClosesTheWindowAndWritesNothing)
{
    const RunResult result = run("", {});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.output.empty());
}

} // namespace
