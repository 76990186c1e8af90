// The real Vistrel under a virtual display (Xvfb when installed, else Qt's offscreen platform): parameters on
// standard input, the window driven by a script, and the lines it writes on standard output for each way of
// closing. One run reads RCS values from the controller-simulator program over HTTPS with a test authority.
#include "C_RcsFile.h"
#include "ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <limits.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Corvane::Testing::ChildProcess;
using Corvane::Testing::ChildSetup;
using Corvane::Testing::kHangGuard;
using namespace std::chrono_literals;

// A display for the runs: an Xvfb server of our own when it exists, otherwise Qt's offscreen platform.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        if (::access("/usr/bin/Xvfb", X_OK) == 0) {
            _server = std::make_unique<ChildProcess>(
                "/usr/bin/Xvfb",
                std::vector<std::string>{"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1600x1200x24"});
            const std::optional<std::string> number = _server->readLine(kHangGuard);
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
    std::string errors; // standard error
};

std::size_t countOf(const std::string &text, const std::string &part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// A file descriptor, closed with the object.
struct Descriptor {
    explicit Descriptor(int descriptor) : fd(descriptor) {}
    ~Descriptor()
    {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int fd;
};

// Adds what comes on the non-blocking pipe `fd` to `text` until it holds `part`; false when `program` ends first or
// the hang guard passes.
bool readUntil(int fd, std::string &text, const std::string &part, ChildProcess &program)
{
    const auto end = std::chrono::steady_clock::now() + kHangGuard;
    while (text.find(part) == std::string::npos) {
        if (std::chrono::steady_clock::now() >= end || program.waitExit(0ms)) {
            return false;
        }
        pollfd ready{fd, POLLIN, 0};
        (void)::poll(&ready, 1, 100);
        char buffer[4096];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        }
    }
    return true;
}

// Everything the non-blocking pipe `fd` holds.
std::string drain(int fd)
{
    std::string text;
    char buffer[4096];
    for (ssize_t n = ::read(fd, buffer, sizeof buffer); n > 0; n = ::read(fd, buffer, sizeof buffer)) {
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

constexpr char kFiller = '#';

// Fills the non-blocking pipe `fd` to its last byte: whoever writes to it next waits until it is read.
void fill(int fd)
{
    const std::string block(PIPE_BUF, kFiller);
    while (::write(fd, block.data(), block.size()) > 0) {
    }
    while (::write(fd, &kFiller, 1) == 1) {
    }
}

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
        for (const char *name :
             {"ZAN_TEST_VIEWER_SCRIPT", "ZAN_TEST_VIEWER_REPORT", "ZAN_TEST_CA_FILE", "LSAN_OPTIONS"}) {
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
        ChildSetup setup;
        setup.stderrPath = path("stderr.txt");
        ChildProcess viewer(VISTREL_BINARY, arguments, setup);
        viewer.write(input);
        viewer.closeStdin();
        while (const std::optional<std::string> line = viewer.readLine(kHangGuard)) {
            result.output.push_back(*line);
        }
        result.exitCode = viewer.waitExit(kHangGuard);
        std::ifstream report(path("report.txt"));
        result.report.assign(std::istreambuf_iterator<char>(report), std::istreambuf_iterator<char>());
        std::ifstream errors(path("stderr.txt"));
        result.errors.assign(std::istreambuf_iterator<char>(errors), std::istreambuf_iterator<char>());
        return result;
    }

    // Starts the simulator program over HTTPS with the given detections; its port, or none.
    std::optional<std::string> startSimulator(std::unique_ptr<ChildProcess> &simulator,
                                              const std::vector<std::string> &detections)
    {
        std::vector<std::string> arguments{"--https", "--ca-file", path("ca.pem")};
        for (const std::string &detection : detections) {
            arguments.insert(arguments.end(), {"--rcs-detection", detection});
        }
        simulator = std::make_unique<ChildProcess>(ZAN_CONTROLLER_SIMULATOR_BINARY, arguments);
        std::optional<std::string> port = simulator->readLine(kHangGuard);
        if (!port || port->empty()) {
            return std::nullopt;
        }
        ::setenv("ZAN_TEST_CA_FILE", path("ca.pem").c_str(), 1);
        return port;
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
    const std::optional<std::string> port = simulator.readLine(kHangGuard);
    ASSERT_TRUE(port && !port->empty());
    ::setenv("ZAN_TEST_CA_FILE", path("ca.pem").c_str(), 1);

    const std::string saved = path("run.rcs");
    const RunResult result =
        run("protocol:https\nipAddress:127.0.0.1:" + *port +
                "\nusername:admin\npassword:Admin-1234\nsensorId:1\nrcs:20\n"
                "sensorModel:R610A-WL\npowerMode:1\nProtocol:usb\n",
            {"print buttonSaveToFile", "click buttonStartAcquiring", "waitsamples 3", "click buttonSaveToFile",
             "click buttonStopAcquiring", "save " + saved, "click buttonSaveToFile", "open " + saved,
             "click buttonOpenFile", "print labelMinAngle", "print labelFileName", "click buttonIncrementThreshold",
             "click buttonIncrementThreshold", "click buttonIncrementThreshold", "click buttonDecrementThreshold",
             "click buttonOk"},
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
    EXPECT_EQ(simulator.waitExit(kHangGuard), 0);
}

TEST_F(VistrelProgramTest, CancelKeepsTheReceivedThresholdInTheSystemLanguage)
{
    ::setenv("LANG", "de_DE.UTF-8", 1);
    const RunResult result = run("protocol:usb\nsensorId:4\nrcs:17\nfield1_Distance:abc\n",
                                 {"print buttonSaveToFile", "click buttonStartAcquiring", "wait 200",
                                  "click buttonIncrementThreshold", "click buttonCancel"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, (std::vector<std::string>{"dialogResult:cancel", "errorCode:4", "rcs:17", "sensorId:4"}));
    EXPECT_NE(result.report.find("buttonSaveToFile=In Datei speichern\n"), std::string::npos) << result.report;
}

TEST_F(VistrelProgramTest, EmptyInputClosesTheWindowAndWritesNothing)
{
    const RunResult result = run("", {});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.output.empty());
}

// Started where no display can be opened (no X server, no Wayland): a message on standard error and exit code 1,
// not an abort, and no result lines for a window that never was.
TEST_F(VistrelProgramTest, WithoutADisplaySaysSoAndEndsWithOne)
{
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    const RunResult result = run("protocol:usb\nsensorId:1\n", {});
    display->apply();
    EXPECT_EQ(result.exitCode, 1) << result.errors;
    EXPECT_TRUE(result.output.empty());
    EXPECT_NE(result.errors.find("Vistrel: no display could be opened"), std::string::npos) << result.errors;
    EXPECT_EQ(result.errors.find("Reinstalling the application"), std::string::npos) << result.errors;
}

// Standard error is the calling application's too: an acquisition adds no line per value, and a window without a
// usable connection adds none per retry.
TEST_F(VistrelProgramTest, StandardErrorStaysSmallWhateverTheAcquisitionReads)
{
    std::unique_ptr<ChildProcess> simulator;
    const std::optional<std::string> port = startSimulator(simulator, {"500:150:0xF6:5000", "501:200:3:0x2000"});
    ASSERT_TRUE(port);
    const std::string parameters = "protocol:https\nipAddress:127.0.0.1:" + *port +
                                   "\nusername:admin\npassword:Admin-1234\nsensorId:1\nsensorModel:R610A-WL\n"
                                   "powerMode:1\n";
    const RunResult few = run(parameters, {"click buttonStartAcquiring", "waitsamples 10", "click buttonOk"});
    const RunResult many = run(parameters, {"click buttonStartAcquiring", "waitsamples 500", "click buttonOk"});
    for (const RunResult *result : {&few, &many}) {
        EXPECT_EQ(result->exitCode, 0);
        EXPECT_EQ(result->report.find("gave up"), std::string::npos) << result->report;
        EXPECT_EQ(result->output.front(), "dialogResult:ok");
        // The device thread's own lines still say what it did.
        EXPECT_EQ(countOf(result->errors, "C_ThreadZANConnection::run (): going to read RCS"), 1u) << result->errors;
        EXPECT_EQ(result->errors.find("C_RCSNormalization - RCS:"), std::string::npos);
    }
    // Fifty times the values (the ring holds 600), and no more lines for them.
    EXPECT_LE(many.errors.size(), few.errors.size() + 256) << many.errors;
    EXPECT_LT(many.errors.size(), 4096u) << many.errors;
    simulator->closeStdin();
    EXPECT_EQ(simulator->waitExit(kHangGuard), 0);

    // "http" is no connection the viewer can use: the thread tries again every 100 ms, and says so once.
    const RunResult idle =
        run("protocol:http\nsensorId:1\n",
            {"click buttonStartAcquiring", "waitlog No usable connection type", "wait 2000", "click buttonCancel"});
    EXPECT_EQ(idle.exitCode, 0);
    EXPECT_EQ(idle.report.find("gave up"), std::string::npos) << idle.report;
    EXPECT_EQ(countOf(idle.errors, "Wrong communication channel"), 1u) << idle.errors;
    EXPECT_LT(idle.errors.size(), 4096u) << idle.errors;
}

// A controller that takes connections and never answers: the process ends after its result although the device
// thread is still inside its connection attempt, and could not even leave it. Once the attempt is under way the
// thread's standard error is a full pipe, so the line that tells of the attempt's end holds the thread for good,
// however soon the attempt times out: a process that waited for the thread at exit would never end.
TEST_F(VistrelProgramTest, ASilentControllerDoesNotHoldTheProcessAfterItsResult)
{
    // A socket that listens and never accepts: the system completes the connections, nothing ever answers.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(silent, 0);
    const Descriptor silentSocket(silent);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 16), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr *>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));

    // Standard error and the script's report are named pipes of this test. The test holds both ends of the first,
    // so that it reads the lines and can fill it; the script's first step opens the second and waits there until
    // the test opens it too.
    const std::string errorsPath = path("stderr.fifo");
    const std::string reportPath = path("report.fifo");
    ASSERT_EQ(::mkfifo(errorsPath.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(reportPath.c_str(), 0600), 0);
    const Descriptor errors(::open(errorsPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    ASSERT_GE(errors.fd, 0);
    ::setenv("ZAN_TEST_VIEWER_REPORT", reportPath.c_str(), 1);
    std::ofstream(path("script.txt")) << "print buttonCancel\nclick buttonStartAcquiring\nclick buttonCancel\n";
    ::setenv("ZAN_TEST_VIEWER_SCRIPT", path("script.txt").c_str(), 1);
    ChildSetup setup;
    setup.stderrPath = errorsPath;
    // Only the device thread's lines: a warning of the main thread (Qt's, of a report that is a pipe) would hold it
    // on the full pipe too.
    setup.environment = {{"QT_LOGGING_RULES", "*=false;vistrel.device.debug=true"}};
    ChildProcess viewer(VISTREL_BINARY, {}, setup);
    viewer.write("protocol:https\nipAddress:127.0.0.1:" + port + "\nusername:admin\npassword:x\nsensorId:2\nrcs:9\n");
    viewer.closeStdin();

    // The device thread has begun its attempt on the silent port: from here on it cannot write a line. Then the
    // script goes on, to Start and Cancel.
    std::string lines;
    ASSERT_TRUE(readUntil(errors.fd, lines, "initConnection () protocol: https", viewer)) << lines;
    lines += drain(errors.fd);
    fill(errors.fd);
    const Descriptor report(::open(reportPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_GE(report.fd, 0);
    std::vector<std::string> output;
    while (output.size() < 4) {
        const std::optional<std::string> line = viewer.readLine(kHangGuard);
        if (!line) {
            break;
        }
        output.push_back(*line);
    }
    EXPECT_EQ(output, (std::vector<std::string>{"dialogResult:cancel", "errorCode:0", "rcs:9", "sensorId:2"}));
    // Ended with nothing more written, the thread still held.
    EXPECT_EQ(viewer.waitExit(kHangGuard), 0);
    EXPECT_FALSE(viewer.readLine(1s));
    // What the thread wrote before the filler: its attempt had not ended when the pipe was filled.
    lines += drain(errors.fd);
    const std::string beforeFilling = lines.substr(0, lines.find(kFiller));
    EXPECT_NE(beforeFilling.find("initConnection () protocol: https"), std::string::npos) << beforeFilling;
    EXPECT_EQ(beforeFilling.find("Connection failed"), std::string::npos) << beforeFilling;
}

} // namespace
