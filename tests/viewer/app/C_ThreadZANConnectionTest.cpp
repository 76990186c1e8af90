// The device thread against the simulated controller over HTTPS on 127.0.0.1, with the thread's waits in virtual
// time: what a read stores, how a refused login is handled, and how the thread ends.
#include "AppTestSupport.h"
#include "C_ChartNotice.h"
#include "C_RCSNormalization.h"
#include "C_RangesStatistics.h"
#include "C_SampleStore.h"
#include "C_Settings.h"
#include "C_ThreadZANConnection.h"
#include "C_XUNParameters.h"
#include "CapabilityFlags.h"
#include "ComManager.h"
#include "ComSessionState.h"
#include "ControllerSimulator.h"
#include "CtrlHttpsInterface.h"
#include "FakeClock.h"
#include "HangGuard.h"
#include "LogCapture.h"
#include "RcsValueEntry.h"
#include "ScreenReaderRecord.h"
#include "SimulatedController.h"
#include "TestCertificates.h"
#include "TextBreaks.h"
#include "ViewerStartup.h"
#include "ZANCommandCodes.h"

#include <QLabel>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTemporaryDir>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;
using namespace std::chrono_literals;
using ns_XUNConnection::C_XUNParameters;
using ns_ZANConnection::C_ThreadZANConnection;

const PemIdentity &testAuthority()
{
    static const PemIdentity authority = makeCertificateAuthority("Viewer Test CA");
    return authority;
}

ControllerSimulator::Tls serverIdentity()
{
    const PemIdentity leaf = makeServerCertificate(testAuthority(), "127.0.0.1");
    return {leaf.certificatePem, leaf.privateKeyPem};
}

// Real time, bounded only against a hang: the thread runs on its own.
bool waitUntil(const std::function<bool()> &condition, std::chrono::milliseconds limit = kHangGuard)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(2ms);
    }
    return true;
}

// A gate that holds the simulator's answer to one command until the test opens it.
class Gate {
public:
    void enter()
    {
        std::unique_lock lock(_mutex);
        _entered = true;
        _changed.notify_all();
        _changed.wait_for(lock, kHangGuard, [this] { return _open; });
    }
    bool waitEntered()
    {
        std::unique_lock lock(_mutex);
        return _changed.wait_for(lock, kHangGuard, [this] { return _entered; });
    }
    void open()
    {
        const std::lock_guard lock(_mutex);
        _open = true;
        _changed.notify_all();
    }

private:
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _entered = false;
    bool _open = false;
};

constexpr const char *kPassword = "Sec:ret-77";

std::size_t countOf(const std::string &text, const std::string &part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

class DeviceThreadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        capabilityFlags = {};
        comSessionState = {};
        CtrlHttpsInterface::setTestCertificateAuthorities({testAuthority().certificatePem});
        parameters.setLineSink({}); // the result lines are the parameter link's tests' business
        controller.configure([](SimulatedController::State &s) {
            s.users[0].password = kPassword;
            s.rcsDetections = {
                {1000, 150, 0xF6, 5000},     // azimuth byte 0xF6: -10 degrees
                {1001, 300, 5, 0x80000001u}, // top bit set: a negative reading, skipped
                {1002, 200, 0, 0},           // no RCS: skipped
            };
        });
        https.setDefaultKeepAlive("timeout=100000");
        https.attach(&controller);
        settings = std::make_unique<C_Settings>(dir.filePath(QStringLiteral("settings.ini")));
        C_Settings::setCurrent(settings.get());
        C_SampleStore::setCurrent(&store);
    }

    void TearDown() override
    {
        thread.reset();
        https.attach(nullptr);
        C_SampleStore::setCurrent(nullptr);
        C_Settings::setCurrent(nullptr);
        CtrlHttpsInterface::setTestCertificateAuthorities({});
        capabilityFlags = {};
        comSessionState = {};
    }

    void receive(const std::string &password = kPassword, const std::string &extra = {})
    {
        std::istringstream in("protocol:https\nipAddress:" + https.address() + "\nusername:admin\npassword:" +
                              password + "\nsensorId:1\nsensorModel:R610A-WL\npowerMode:1\n" + extra);
        parameters.readIncomingData(in);
    }

    void startThread()
    {
        thread = std::make_unique<C_ThreadZANConnection>(parameters, statistics);
        QObject::connect(thread.get(), &C_ThreadZANConnection::deviceFailed,
                         [this](C_ThreadZANConnection::Failure failure, quint32) {
                             if (failure == C_ThreadZANConnection::Failure::LoginRefused) {
                                 ++refusals;
                             }
                         });
        thread->start();
    }

    void start()
    {
        statistics.acquiring = true;
        thread->acquisitionStarted();
    }

    void stop() { statistics.acquiring = false; }

    // Days on the clock, each past every pause of the thread and the link's idle period, until the link's
    // keep-alive echo shows that it has seen them (an exchange still under way when a day passes stamps the new
    // time, and the next day brings the echo).
    void letDaysPass()
    {
        const std::size_t echoes = https.requestCount("/loopback");
        ASSERT_TRUE(waitUntil([&] {
            clock.clock().advance(24h);
            return https.waitForRequests("/loopback", echoes + 1, 200ms);
        }));
    }

    // A window on this test's parameters and statistics, with its own device thread.
    FormMain::Wiring windowWiring()
    {
        FormMain::Wiring wiring;
        wiring.parameters = &parameters;
        wiring.statistics = &statistics;
        wiring.readStandardInput = false;
        wiring.settingsPath = dir.filePath(QStringLiteral("window.ini"));
        wiring.deviceExitWait.reset(); // the thread uses this test's parameters: it is waited for
        return wiring;
    }

    std::size_t count(u8 msgId) const
    {
        const std::vector<u8> ids = controller.requestIds();
        return static_cast<std::size_t>(std::count(ids.begin(), ids.end(), msgId));
    }

    ScopedFakeClock clock;
    QTemporaryDir dir;
    SimulatedController controller{33};
    ControllerSimulator https{serverIdentity()};
    C_XUNParameters parameters;
    C_RangesStatistics statistics;
    C_SampleStore store;
    std::unique_ptr<C_Settings> settings;
    std::atomic<int> refusals{0};
    std::unique_ptr<C_ThreadZANConnection> thread;
};

TEST_F(DeviceThreadTest, StartFillsTheStoreWithNormalisedValues)
{
    C_RCSNormalization::setDevice610();
    C_RCSNormalization::setPowerModeFull();
    receive();
    startThread();
    // Connected and idle: no login before Start.
    ASSERT_TRUE(waitUntil([&] { return https.openConnections() > 0 && count(ZAN_CMD_GET_PARAM_REV) > 0; }));
    EXPECT_EQ(count(ZAN_CMD_VERIFY_SECURE_PASSWORD), 0u);
    start();
    ASSERT_TRUE(waitUntil([&] { return store.writeIndex() >= 3; }));
    stop();
    ASSERT_TRUE(waitUntil([&] { return count(ZAN_CMD_RCS_READER_START) == 1; }));

    // One entry of each read counts; the device's -10 degrees is normalised as +10 and stored as -10.
    const auto db = static_cast<std::int32_t>(C_RCSNormalization::normalize(150, 10, 5000));
    ASSERT_NE(db, static_cast<std::int32_t>(C_RCSNormalization::normalize(150, -10, 5000)));
    const C_SampleImage image = store.snapshot();
    EXPECT_EQ(image.records[0][0], (C_SampleRecord{150, -10, db, 1000, 5000}));
    EXPECT_EQ(image.records[0][1], image.records[0][0]);
    EXPECT_TRUE(image.records[1][0].isEmpty());
    const C_Ranges ranges = statistics.ranges();
    EXPECT_EQ(ranges.minDistance, 150);
    EXPECT_EQ(ranges.maxDistance, 150);
    EXPECT_EQ(ranges.minAzimuth, 10);
    EXPECT_EQ(ranges.maxAzimuth, 10);
    EXPECT_EQ(ranges.minRcsRaw, 5000);
    EXPECT_EQ(ranges.maxRcsRaw, 5000);
    EXPECT_EQ(ranges.minRcsDb, db);
    // Every read asks for the received sensor.
    for (const ZANPacket &packet : controller.requests()) {
        if (packet.msgId == ZAN_CMD_RCS_READER_GET || packet.msgId == ZAN_CMD_RCS_READER_START) {
            EXPECT_EQ(packet.payload[0], 1);
        }
    }
}

TEST_F(DeviceThreadTest, EntriesAreClearedBeforeEachRead)
{
    const std::vector<SimRcsDetection> four = {
        {1, 100, 0, 4000}, {2, 110, 0, 4000}, {3, 120, 0, 4000}, {4, 130, 0, 4000}};
    std::atomic<int> reads{0};
    https.setHandler(ZAN_CMD_RCS_READER_GET, [&](const ZANPacket &request, ZANPacket &reply) {
        const int n = ++reads;
        controller.configure([&](SimulatedController::State &s) {
            s.rcsDetections = n == 1   ? four
                              : n == 2 ? std::vector<SimRcsDetection>{{5, 140, 0, 4000}}
                                       : std::vector<SimRcsDetection>{};
        });
        if (n >= 3) {
            statistics.acquiring = false;
        }
        controller.answer(request, reply);
    });
    receive();
    startThread();
    start();
    ASSERT_TRUE(waitUntil([&] { return reads >= 3; }));
    ASSERT_TRUE(waitUntil([&] { return count(ZAN_CMD_GET_BOOT) >= 2; })); // reconnected after the acquisition
    EXPECT_EQ(reads, 3);
    // Four samples from the first read and one from the second: the second read's three empty places stay empty.
    EXPECT_EQ(store.writeIndex(), 5);
    EXPECT_EQ(store.snapshot().records[0][4].distanceCm, 140);
}

TEST_F(DeviceThreadTest, RefusedLoginWaitsForTheNextStartAndSaysSoOnce)
{
    LogCapture log;
    const auto identityReads = [&log] {
        const auto texts = log.texts();
        return std::count_if(texts.begin(), texts.end(),
                             [](const std::string &text) { return text.starts_with("TIME ELAPSED FOR:getParamRev"); });
    };
    receive("Wrong-pass");
    startThread();
    start();
    ASSERT_TRUE(waitUntil([&] { return count(ZAN_CMD_VERIFY_SECURE_PASSWORD) == 1 && refusals == 1; }));
    // Reconnected and waiting: however long this Start lasts, no second login. The days pass only once the
    // reconnection's identity read has returned (the controller seeing its last request is not enough: its reply
    // may still be on the way): a day passing inside it would end it by its time limit, and the connection
    // failure, reported for the next Start, would hide that Start's refusal.
    ASSERT_TRUE(waitUntil([&] { return identityReads() >= 2; }));
    letDaysPass();
    EXPECT_EQ(count(ZAN_CMD_VERIFY_SECURE_PASSWORD), 1u);
    EXPECT_EQ(count(ZAN_CMD_RCS_READER_START), 0u);
    EXPECT_EQ(refusals, 1);

    stop();
    start();
    // The new Start says the refusal again, but the password the controller refused is not sent again: each
    // refused login counts toward the lock. (No days pass here: they would lift a lock-out that the check below
    // must see.)
    ASSERT_TRUE(waitUntil([&] { return refusals == 2; }));
    EXPECT_EQ(count(ZAN_CMD_VERIFY_SECURE_PASSWORD), 1u);
    // One wrong password stays below the controller's lock-out: the right one still logs in.
    thread.reset();
    u8 seconds = 0;
    ZANUserRecord record{};
    ComManager check;
    ASSERT_TRUE(check.connect("https", https.address(), "admin", kPassword));
    EXPECT_EQ(check.verifyPassword("admin", kPassword, &seconds, &record), 0);
    check.disconnect();
}

TEST_F(DeviceThreadTest, BrokenLoginExchangeIsTriedAgainDuringTheSameStart)
{
    controller.deviate(ZAN_CMD_VERIFY_SECURE_PASSWORD, SimDeviation::nack(7));
    receive();
    startThread();
    start();
    ASSERT_TRUE(waitUntil([&] { return store.writeIndex() >= 1; }));
    EXPECT_EQ(refusals, 0);
    // The login is made again whole at once, its selection too, within the same attempt of the thread.
    EXPECT_EQ(count(ZAN_CMD_VERIFY_SECURE_PASSWORD), 2u);
    EXPECT_EQ(count(ZAN_CMD_SELECT_USER), 2u);
    // The start delay runs in virtual time.
    EXPECT_GE(clock.clock().totalSlept(), 1000ms);
}

// Selecting the user breaks off before any password goes out: no verdict, so the login is tried again during the
// same Start and nothing is reported as refused.
struct BrokenSelectUser {
    const char *name;
    SimDeviation answer;
    int times; // a dropped answer is asked for again within the exchange: drop every attempt
};

class BrokenSelectUserTest : public DeviceThreadTest, public ::testing::WithParamInterface<BrokenSelectUser> {};

TEST_P(BrokenSelectUserTest, IsTriedAgainAndNotReportedAsRefused)
{
    LogCapture log;
    for (int i = 0; i < GetParam().times; ++i) {
        controller.deviate(ZAN_CMD_SELECT_USER, GetParam().answer);
    }
    receive();
    startThread();
    start();
    // A failure here is rare and timing-bound: the device code's own lines tell which way the login went.
    const auto lines = [&] {
        std::string text;
        for (const std::string &line : log.texts()) {
            text += line + '\n';
        }
        return text;
    };
    ASSERT_TRUE(waitUntil([&] { return store.writeIndex() >= 1; })) << lines();
    EXPECT_TRUE(log.contains("User NOT selected")) << lines();
    EXPECT_EQ(refusals, 0) << lines();
    EXPECT_GE(count(ZAN_CMD_SELECT_USER), static_cast<std::size_t>(GetParam().times) + 1) << lines();
    // The thread keeps logging while it reads: end it before the capture goes.
    thread.reset();
}

INSTANTIATE_TEST_SUITE_P(Answers, BrokenSelectUserTest,
                         ::testing::Values(BrokenSelectUser{"Refused", SimDeviation::nack(7), 1},
                                           BrokenSelectUser{"Dropped", SimDeviation::silence(), 3}),
                         [](const ::testing::TestParamInfo<BrokenSelectUser> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(DeviceThreadTest, StopDuringAReadEndsAfterThatExchangeAndDisconnects)
{
    Gate gate;
    https.setHandler(ZAN_CMD_RCS_READER_GET, [&](const ZANPacket &request, ZANPacket &reply) {
        gate.enter();
        controller.answer(request, reply);
    });
    receive();
    startThread();
    start();
    ASSERT_TRUE(gate.waitEntered());
    thread->requestStop();
    gate.open();
    ASSERT_TRUE(thread->wait(kHangGuardMs));
    EXPECT_EQ(count(ZAN_CMD_RCS_READER_GET), 1u);
    EXPECT_TRUE(https.waitForOpenConnectionsAtMost(0, kHangGuard));
}

TEST_F(DeviceThreadTest, ClosingTheWindowDuringASlowExchangeStillWritesTheResultAtOnce)
{
    AppTest::ensureApplication();
    Gate gate;
    https.setHandler(ZAN_CMD_RCS_READER_GET, [&](const ZANPacket &request, ZANPacket &reply) {
        gate.enter();
        controller.answer(request, reply);
    });
    std::mutex outputMutex;
    std::vector<std::string> output;
    parameters.setLineSink([&](std::string_view line) {
        const std::lock_guard lock(outputMutex);
        output.emplace_back(line);
    });
    receive();
    FormMain::Wiring wiring = windowWiring();
    wiring.deviceStopWait = 20ms;
    auto window = std::make_unique<FormMain>(nullptr, std::move(wiring));
    window->findChild<QPushButton *>(QStringLiteral("buttonStartAcquiring"))->click();
    ASSERT_TRUE(gate.waitEntered());

    // The exchange is held until the result lines are out.
    std::atomic<bool> linesBeforeEnd{false};
    std::thread opener([&] {
        linesBeforeEnd = waitUntil([&] {
            const std::lock_guard lock(outputMutex);
            return output.size() == 4;
        });
        gate.open();
    });
    window.reset();
    opener.join();
    EXPECT_TRUE(linesBeforeEnd);
    EXPECT_EQ(output, (std::vector<std::string>{"dialogResult:cancel", "errorCode:0", "rcs:0", "sensorId:1"}));
    EXPECT_EQ(count(ZAN_CMD_RCS_READER_GET), 1u);
    EXPECT_TRUE(https.waitForOpenConnectionsAtMost(0, kHangGuard));
    parameters.setLineSink({});
}

// What a screen reader was told that holds `warning`: the notice, and any log line said with those words. The other
// lines that come into the log meanwhile ("Started acquiring") are said as usual.
std::vector<AppTest::ScreenReaderRecord::Entry> warningsSaid(const AppTest::ScreenReaderRecord &said,
                                                             const QString &warning)
{
    std::vector<AppTest::ScreenReaderRecord::Entry> chosen;
    for (const auto &entry : said.of(AppTest::ScreenReaderRecord::Kind::Shown)) {
        if (entry.name.contains(warning)) {
            chosen.push_back(entry);
        }
    }
    return chosen;
}

// The focus in the log pane with the caret at its end (Ctrl+End), as a reader moving through the log leaves it;
// answers where the caret stands.
int focusTheLogAtItsEnd(QPlainTextEdit &log)
{
    log.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&log, Qt::Key_End, Qt::ControlModifier);
    return log.textCursor().position();
}

// `warning` was said once, by `notice`; the log's last line holds the same words, and the caret and the focus
// stayed where they were.
void expectSaidOnceByTheNotice(const AppTest::ScreenReaderRecord &said, const QWidget *notice, const QString &warning,
                               const QPlainTextEdit &log, int caret)
{
    const auto shown = warningsSaid(said, warning);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].object, notice);
    EXPECT_EQ(shown[0].name, warning);
    EXPECT_TRUE(log.toPlainText().endsWith(QStringLiteral(":   ") + warning)) << log.toPlainText().toStdString();
    EXPECT_EQ(log.textCursor().position(), caret);
    EXPECT_TRUE(log.hasFocus());
}

// The places of the window's rows and of the charts beside the bubble chart (whose column changes with the ranges
// its labels show), to see that nothing moves.
std::vector<QRect> layoutOf(const QWidget &window)
{
    std::vector<QRect> places;
    for (const char *name : {"centralWidget", "frameToolbar", "frameRCSSetting", "framePlaceHolderRightTop",
                             "framePlaceHolderRightBottom", "frameDialogButtons", "sliderThresholdLow"}) {
        const auto *widget = window.findChild<QWidget *>(QLatin1String(name));
        places.push_back(widget != nullptr ? QRect(widget->mapTo(&window, QPoint(0, 0)), widget->size()) : QRect());
    }
    return places;
}

// A window with its own device thread on a controller that holds one answer back: the answer to one command waits
// at a gate until the test opens it. The silent-controller tests below share it.
class SilentControllerTest : public DeviceThreadTest {
protected:
    void TearDown() override
    {
        gate.open(); // a test that ends early leaves no exchange waiting
        window.reset();
        DeviceThreadTest::TearDown();
    }

    // The `gatedCall`-th answer to `command` waits at the gate (the ones before it come at once); the window opens
    // on the received parameters, and its notice and buttons are looked up.
    void openWindowWithGatedAnswer(u8 command, int gatedCall = 1)
    {
        AppTest::ensureApplication();
        https.setHandler(command, [this, gatedCall](const ZANPacket &request, ZANPacket &reply) {
            if (++calls == gatedCall) {
                gate.enter();
            }
            controller.answer(request, reply);
        });
        receive();
        window = std::make_unique<FormMain>(nullptr, windowWiring());
        window->show();
        notice = window->findChild<C_ChartNotice *>(QStringLiteral("labelControllerNotice"));
        startButton = window->findChild<QPushButton *>(QStringLiteral("buttonStartAcquiring"));
        stopButton = window->findChild<QPushButton *>(QStringLiteral("buttonStopAcquiring"));
        ASSERT_NE(notice, nullptr);
        ASSERT_NE(startButton, nullptr);
        ASSERT_NE(stopButton, nullptr);
    }

    // Start, until the gated exchange waits.
    void startUntilTheGate()
    {
        startButton->click();
        ASSERT_TRUE(gate.waitEntered());
    }

    bool silenceReported() const
    {
        return notice->isVisible() &&
               notice->text() ==
                   QStringLiteral("The controller does not answer: waiting for it (STOP ends the acquisition)");
    }

    // Under the limit nothing is said, however often the window looks.
    void expectNothingSaidUnderTheLimit()
    {
        clock.clock().advance(C_ThreadZANConnection::kSilenceReport - 500ms);
        QTest::qWait(3 * static_cast<int>(C_ThreadZANConnection::kSilenceCheck.count()));
        EXPECT_FALSE(notice->isVisible());
    }

    // A second later the notice says so, while the acquisition goes on (STOP ends it) and no status bar shows.
    void expectReportedPastTheLimit()
    {
        clock.clock().advance(1s);
        ASSERT_TRUE(QTest::qWaitFor([this] { return silenceReported(); }, kHangGuardMs));
        EXPECT_TRUE(statistics.acquiring);
        EXPECT_TRUE(stopButton->isVisible());
        EXPECT_FALSE(window->statusBar()->isVisible());
    }

    // The gate opens: the notice goes, the acquisition goes on, and STOP ends it.
    void expectTheNoticeGoesWhenTheControllerAnswers()
    {
        gate.open();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !notice->isVisible(); }, kHangGuardMs));
        EXPECT_TRUE(statistics.acquiring);
        stopButton->click();
    }

    Gate gate;
    std::atomic<int> calls{0};
    std::unique_ptr<FormMain> window;
    C_ChartNotice *notice = nullptr;
    QPushButton *startButton = nullptr;
    QPushButton *stopButton = nullptr;
};

// A controller that stops answering during an acquisition: within a few seconds of the clock a notice over the
// bubble chart and the log say so while the acquisition goes on waiting; the notice goes when values come again.
// Nothing else in the window moves when it comes or goes.
TEST_F(SilentControllerTest, AControllerThatStopsAnsweringIsReportedWithinSecondsAndAgainWhenItAnswers)
{
    ASSERT_NO_FATAL_FAILURE(openWindowWithGatedAnswer(ZAN_CMD_RCS_READER_GET, 3));
    auto *chartFrame = window->findChild<QWidget *>(QStringLiteral("framePlaceHolderLeft"));
    ASSERT_NO_FATAL_FAILURE(startUntilTheGate());

    AppTest::ScreenReaderRecord said;
    said.watch(notice);
    expectNothingSaidUnderTheLimit();
    // A statistics refresh shows the ranges of the values read so far (a number where the caption stood).
    const auto *minAngle = window->findChild<QLabel *>(QStringLiteral("labelMinAngle"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return minAngle->text().contains(QRegularExpression("[0-9]")); }, kHangGuardMs));
    const std::vector<QRect> before = layoutOf(*window);
    ASSERT_NO_FATAL_FAILURE(expectReportedPastTheLimit());
    // A screen reader says it as it comes into view: a notification, whose name is its text on one line.
    const auto shown = said.of(AppTest::ScreenReaderRecord::Kind::Shown);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].role, QAccessible::Notification);
    EXPECT_EQ(shown[0].name, notice->text());
    // Over the bubble chart, inside it, on top of it, in a font larger than the captions'; the window keeps its
    // layout.
    EXPECT_EQ(notice->parentWidget(), chartFrame);
    EXPECT_TRUE(chartFrame->rect().contains(notice->geometry()));
    EXPECT_EQ(chartFrame->children().constLast(), notice);
    EXPECT_GT(notice->font().pointSizeF(), window->findChild<QLabel *>(QStringLiteral("label_3"))->font().pointSizeF());
    EXPECT_GE(notice->height(), notice->heightForWidth(notice->width()));
    QApplication::processEvents();
    EXPECT_EQ(layoutOf(*window), before);
    const QString log = window->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEditRawData"))->toPlainText();
    EXPECT_EQ(countOf(log.toStdString(), notice->text().toStdString()), 1u) << log.toStdString();

    // The notice going is said too, once: a screen reader's last word was that the controller does not answer.
    auto *spoken = window->findChild<QWidget *>(QStringLiteral("noticeSpoken"));
    ASSERT_NE(spoken, nullptr);
    said.watch(spoken);
    said.clear();
    ASSERT_NO_FATAL_FAILURE(expectTheNoticeGoesWhenTheControllerAnswers());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !said.of(AppTest::ScreenReaderRecord::Kind::Shown).empty(); }, kHangGuardMs));
    // Time for a second word, which must not come.
    QTest::qWait(3 * static_cast<int>(C_ThreadZANConnection::kSilenceCheck.count()));
    const auto answering = said.of(AppTest::ScreenReaderRecord::Kind::Shown);
    ASSERT_EQ(answering.size(), 1u);
    EXPECT_EQ(answering[0].object, spoken);
    EXPECT_EQ(answering[0].role, QAccessible::Notification);
    EXPECT_EQ(answering[0].name, QStringLiteral("The controller answers again"));
    QApplication::processEvents();
    EXPECT_EQ(layoutOf(*window), before);
    // Nothing of it in the log, which shows what it showed.
    EXPECT_FALSE(window->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEditRawData"))
                     ->toPlainText()
                     .contains(QStringLiteral("answers again")));
}

// With the focus in the log pane, where each new line is said, the warning is said once, by its notice: its line in
// the log, the same words, is not said again, and the caret stays where the keys put it.
TEST_F(SilentControllerTest, WithTheFocusInTheLogTheWarningIsSaidOnce)
{
    ASSERT_NO_FATAL_FAILURE(openWindowWithGatedAnswer(ZAN_CMD_RCS_READER_GET, 3));
    window->findChild<QPushButton *>(QStringLiteral("buttonShowLog"))->click();
    auto *log = window->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEditRawData"));
    auto *spoken = window->findChild<QWidget *>(QStringLiteral("noticeSpoken"));
    ASSERT_NE(spoken, nullptr);
    ASSERT_NO_FATAL_FAILURE(startUntilTheGate());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    const int caret = focusTheLogAtItsEnd(*log);
    AppTest::ScreenReaderRecord said;
    said.watch(notice);
    said.watch(spoken);
    expectNothingSaidUnderTheLimit();
    ASSERT_NO_FATAL_FAILURE(expectReportedPastTheLimit());
    QTest::qWait(3 * static_cast<int>(C_ThreadZANConnection::kSilenceCheck.count()));
    ASSERT_NO_FATAL_FAILURE(expectSaidOnceByTheNotice(said, notice, notice->text(), *log, caret));
    ASSERT_NO_FATAL_FAILURE(expectTheNoticeGoesWhenTheControllerAnswers());
}

// STOP ends the waiting, and with it the notice.
TEST_F(SilentControllerTest, StopTakesTheNoticeOfASilentControllerAway)
{
    ASSERT_NO_FATAL_FAILURE(openWindowWithGatedAnswer(ZAN_CMD_RCS_READER_GET));
    ASSERT_NO_FATAL_FAILURE(startUntilTheGate());
    clock.clock().advance(C_ThreadZANConnection::kSilenceReport + 500ms);
    ASSERT_TRUE(QTest::qWaitFor([&] { return notice->isVisible(); }, kHangGuardMs));
    stopButton->click();
    EXPECT_FALSE(notice->isVisible());
}

// A controller that does not answer the login or the start exchange after Start gets the notice of a silent
// controller within a few seconds of the clock, as a silent read does, and the notice goes when it answers.
struct SilentExchange {
    const char *name;
    u8 command;
};

class SilentExchangeTest : public SilentControllerTest, public ::testing::WithParamInterface<SilentExchange> {};

TEST_P(SilentExchangeTest, IsReportedWithinSecondsAndGoesWhenTheControllerAnswers)
{
    ASSERT_NO_FATAL_FAILURE(openWindowWithGatedAnswer(GetParam().command));
    QApplication::processEvents();
    const std::vector<QRect> before = layoutOf(*window);
    ASSERT_NO_FATAL_FAILURE(startUntilTheGate());

    expectNothingSaidUnderTheLimit();
    ASSERT_NO_FATAL_FAILURE(expectReportedPastTheLimit());
    QApplication::processEvents();
    EXPECT_EQ(layoutOf(*window), before);

    ASSERT_NO_FATAL_FAILURE(expectTheNoticeGoesWhenTheControllerAnswers());
}

INSTANTIATE_TEST_SUITE_P(Exchanges, SilentExchangeTest,
                         ::testing::Values(SilentExchange{"Login", ZAN_CMD_VERIFY_SECURE_PASSWORD},
                                           SilentExchange{"StartOfTheReading", ZAN_CMD_RCS_READER_START}),
                         [](const ::testing::TestParamInfo<SilentExchange> &info) {
                             return std::string(info.param.name);
                         });

// A controller that answers every request of the acquisition (its login, the start of the reading, each read) late,
// by the same time on the clock. Answered past the report limit, the notice that it does not answer comes once,
// with one line in the log, and stays while the controller stays slow; answered soon enough that the first values
// come within the limit of Start, nothing is said. The values come all the while. A minute of the clock from Start.
struct SlowController {
    const char *name;
    std::chrono::milliseconds delay;
    std::size_t notices;
};

class SlowControllerTest : public DeviceThreadTest, public ::testing::WithParamInterface<SlowController> {
protected:
    void TearDown() override
    {
        slow = false;
        // No answer is left waiting for the window's check.
        EXPECT_TRUE(QTest::qWaitFor([this] { return answering == 0; }, kHangGuardMs));
        window.reset();
        DeviceThreadTest::TearDown();
    }

    std::atomic<bool> slow{true};
    std::atomic<int> answering{0};
    std::atomic<C_ThreadZANConnection *> device{nullptr};
    std::unique_ptr<FormMain> window;
};

TEST_P(SlowControllerTest, TheNoticeComesOnceAndStaysWhileTheControllerStaysSlow)
{
    AppTest::ensureApplication();
    const std::chrono::milliseconds delay = GetParam().delay;
    // The window checks for silence on a timer of its own, every quarter of a second of real time. Here the check
    // runs once while each answer is on its way, past the report limit where the delay reaches it, as it would in
    // a real wait that long; a check that does not come within seconds (the test has ended) is not waited for.
    const auto answerLate = [this, delay](const ZANPacket &request, ZANPacket &reply) {
        if (slow) {
            ++answering;
            const std::chrono::milliseconds first = std::min(delay, C_ThreadZANConnection::kSilenceReport + 500ms);
            clock.clock().advance(first);
            if (C_ThreadZANConnection *thread = device.load()) {
                auto checked = std::make_shared<std::promise<void>>();
                std::future<void> done = checked->get_future();
                QMetaObject::invokeMethod(
                    thread,
                    [thread, checked] {
                        thread->checkSilence();
                        checked->set_value();
                    },
                    Qt::QueuedConnection);
                (void)done.wait_for(5s);
            }
            clock.clock().advance(delay - first);
            --answering;
        }
        controller.answer(request, reply);
    };
    for (const u8 command : {ZAN_CMD_VERIFY_SECURE_PASSWORD, ZAN_CMD_RCS_READER_START, ZAN_CMD_RCS_READER_GET}) {
        https.setHandler(command, answerLate);
    }
    receive();
    window = std::make_unique<FormMain>(nullptr, windowWiring());
    window->show();
    device = window->deviceThread();
    ASSERT_NE(device.load(), nullptr);
    auto *notice = window->findChild<C_ChartNotice *>(QStringLiteral("labelControllerNotice"));
    auto *log = window->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEditRawData"));
    AppTest::ScreenReaderRecord said;
    said.watch(notice);

    const auto started = clock.clock().now();
    window->findChild<QPushButton *>(QStringLiteral("buttonStartAcquiring"))->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clock.clock().now() - started >= 60s; }, kHangGuardMs));

    const std::string silence = "The controller does not answer: waiting for it (STOP ends the acquisition)";
    EXPECT_EQ(said.of(AppTest::ScreenReaderRecord::Kind::Shown).size(), GetParam().notices);
    EXPECT_EQ(countOf(log->toPlainText().toStdString(), silence), GetParam().notices)
        << log->toPlainText().toStdString();
    EXPECT_EQ(notice->isVisible(), GetParam().notices > 0);
    EXPECT_TRUE(statistics.acquiring);
    // A read every few seconds of the clock, each with its values.
    EXPECT_GE(count(ZAN_CMD_RCS_READER_GET), 10u);
    EXPECT_EQ(statistics.ranges().maxDistance, 150);
}

INSTANTIATE_TEST_SUITE_P(Delays, SlowControllerTest,
                         ::testing::Values(SlowController{"FourSecondsLate", 4s, 1},
                                           SlowController{"WithinASecond", 900ms, 0}),
                         [](const ::testing::TestParamInfo<SlowController> &info) {
                             return std::string(info.param.name);
                         });

TEST_F(DeviceThreadTest, StopWhileIdleEndsAtOnce)
{
    receive();
    startThread();
    ASSERT_TRUE(waitUntil([&] { return count(ZAN_CMD_GET_PARAM_REV) > 0; }));
    thread->requestStop();
    ASSERT_TRUE(thread->wait(kHangGuardMs));
    EXPECT_TRUE(https.waitForOpenConnectionsAtMost(0, kHangGuard));
}

TEST_F(DeviceThreadTest, WithoutAUsableProtocolNothingIsAttempted)
{
    std::istringstream in("protocol:http\nipAddress:" + https.address() + "\n");
    parameters.readIncomingData(in);
    startThread();
    start();
    // Ten seconds of the thread's own retries on the clock, one every 100 ms.
    ASSERT_TRUE(waitUntil([&] { return clock.clock().totalSlept() >= 10s; }));
    EXPECT_EQ(https.connectionCount(), 0u);
}

TEST_F(DeviceThreadTest, PasswordNeverReachesALogLine)
{
    std::vector<std::string> debugLines;
    static std::mutex linesMutex;
    static std::vector<std::string> *lines = nullptr;
    lines = &debugLines;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &text) {
            const std::lock_guard lock(linesMutex);
            lines->push_back(text.toStdString());
        });
    QLoggingCategory::setFilterRules(QStringLiteral("vistrel.*=true"));
    LogCapture log;
    receive();
    startThread();
    start();
    ASSERT_TRUE(waitUntil([&] { return store.writeIndex() >= 1; }));
    thread.reset();
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QString());

    const std::lock_guard lock(linesMutex);
    bool sawConnectionLine = false;
    for (const std::string &line : debugLines) {
        EXPECT_EQ(line.find("Sec:ret"), std::string::npos) << line;
        sawConnectionLine |= line.find("password: (set)") != std::string::npos;
    }
    EXPECT_TRUE(sawConnectionLine);
    for (const std::string &line : log.texts()) {
        EXPECT_EQ(line.find("Sec:ret"), std::string::npos) << line;
    }
}

// What keeps an acquisition from its values shows in the window: the button goes back to START, and a notice where
// the silent controller's stands and the log pane say why, in the window's language; nothing else in the window
// moves, and no status bar shows.
struct WindowFailure {
    const char *name;
    const char *protocol;
    const char *password;
    bool unreachable; // the address of a controller that has gone
    const char *message;
    const char *language = "en";
};

class WindowFailureTest : public DeviceThreadTest, public ::testing::WithParamInterface<WindowFailure> {
protected:
    void TearDown() override
    {
        window.reset();
        parameters.setLineSink({});
        DeviceThreadTest::TearDown();
    }

    std::unique_ptr<FormMain> window;
};

TEST_P(WindowFailureTest, StartGoesBackToStartAndSaysWhy)
{
    AppTest::ensureApplication();
    std::string address = https.address();
    if (GetParam().unreachable) {
        ControllerSimulator gone{serverIdentity()};
        address = gone.address();
    }
    std::istringstream in(std::string("protocol:") + GetParam().protocol + "\nipAddress:" + address +
                          "\nusername:admin\npassword:" + GetParam().password + "\nsensorId:1\n");
    parameters.readIncomingData(in);
    QTranslator translator;
    ASSERT_TRUE(translator.load(ns_Startup::translationPath(QLatin1String(GetParam().language))));
    QApplication::installTranslator(&translator);
    window = std::make_unique<FormMain>(nullptr, windowWiring());
    auto *start = window->findChild<QPushButton *>(QStringLiteral("buttonStartAcquiring"));
    auto *stopButton = window->findChild<QPushButton *>(QStringLiteral("buttonStopAcquiring"));
    auto *notice = window->findChild<C_ChartNotice *>(QStringLiteral("labelControllerNotice"));
    auto *chartFrame = window->findChild<QWidget *>(QStringLiteral("framePlaceHolderLeft"));
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    QApplication::processEvents();
    const std::vector<QRect> before = layoutOf(*window);
    const QString message = QString::fromUtf8(GetParam().message);
    // Started by the keyboard: STOP takes the focus.
    start->setFocus(Qt::TabFocusReason);
    AppTest::ScreenReaderRecord said;
    said.watch(notice);
    QTest::keyClick(start, Qt::Key_Space);
    ASSERT_TRUE(stopButton->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->isVisible(); }, kHangGuardMs));
    EXPECT_FALSE(stopButton->isVisible());
    // A screen reader hears START, which has the focus again, and then why: the notice is a notification, said as
    // it comes into view, in the window's language.
    ASSERT_EQ(said.entries.size(), 3u);
    EXPECT_EQ(said.entries[0].object, stopButton);
    EXPECT_EQ(said.entries[1].kind, AppTest::ScreenReaderRecord::Kind::Focus);
    EXPECT_EQ(said.entries[1].object, start);
    const AppTest::ScreenReaderRecord::Entry &shown = said.entries[2];
    EXPECT_EQ(shown.kind, AppTest::ScreenReaderRecord::Kind::Shown);
    EXPECT_EQ(shown.object, notice);
    EXPECT_EQ(shown.role, QAccessible::Notification);
    EXPECT_EQ(shown.name, message);
    EXPECT_FALSE(shown.state.invisible);
    EXPECT_FALSE(statistics.acquiring);
    EXPECT_FALSE(window->repaintTimer()->isActive());
    // Over the bubble chart, as large as the silent controller's notice, until the next Start.
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(ns_TextBreaks::withoutMarks(notice->text()), message);
    EXPECT_EQ(notice->tone(), C_ChartNotice::Tone::Failure);
    EXPECT_EQ(notice->parentWidget(), chartFrame);
    EXPECT_TRUE(chartFrame->rect().contains(notice->geometry()));
    EXPECT_GT(notice->font().pointSizeF(), window->findChild<QLabel *>(QStringLiteral("label_3"))->font().pointSizeF());
    EXPECT_FALSE(window->statusBar()->isVisible());
    QApplication::processEvents();
    EXPECT_EQ(layoutOf(*window), before);
    const QString log = window->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEditRawData"))->toPlainText();
    EXPECT_TRUE(log.endsWith(message)) << log.toStdString();
    EXPECT_EQ(count(ZAN_CMD_RCS_READER_START), 0u);

    // A new Start takes the notice away; the same failure is reported again for it, and said again.
    start->click();
    EXPECT_FALSE(notice->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->isVisible(); }, kHangGuardMs));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(ns_TextBreaks::withoutMarks(notice->text()), message);
    EXPECT_EQ(said.of(AppTest::ScreenReaderRecord::Kind::Shown).size(), 2u);
    QApplication::processEvents();
    EXPECT_EQ(layoutOf(*window), before);
    window.reset();
    QApplication::removeTranslator(&translator);
    // A wrong password goes out once: the new Start does not send what the controller refused.
    EXPECT_EQ(count(ZAN_CMD_VERIFY_SECURE_PASSWORD), GetParam().password == std::string(kPassword) ||
                                                             GetParam().unreachable ||
                                                             GetParam().protocol != std::string("https")
                                                         ? 0u
                                                         : 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Failures, WindowFailureTest,
    ::testing::Values(
        WindowFailure{"WrongPassword", "https", "Wrong-pass", false,
                      "Login refused by the controller: check the user name and password, then press START again"},
        WindowFailure{"UnreachableController", "https", kPassword, true,
                      "The controller does not answer: check the cable or the address, then press START again"},
        WindowFailure{"NoUsableConnectionType", "http", kPassword, false,
                      "No usable connection type: the viewer reads the controller over USB or HTTPS"},
        WindowFailure{"WrongPasswordInGerman", "https", "Wrong-pass", false,
                      "Anmeldung von der Steuerung abgelehnt: Benutzername und Passwort prüfen, dann erneut STARTEN "
                      "drücken",
                      "de"},
        WindowFailure{
            "UnreachableControllerInJapanese", "https", kPassword, true,
            "コントローラーが応答しません。ケーブルまたはアドレスを確認してから、もう一度開始を押してください", "ja"},
        WindowFailure{"NoUsableConnectionTypeInFrench", "http", kPassword, false,
                      "Aucun type de connexion utilisable : le visualiseur lit le contrôleur par USB ou HTTPS", "fr"},
        WindowFailure{"NoUsableConnectionTypeInSpanish", "http", kPassword, false,
                      "Ningún tipo de conexión utilizable: el visor lee el controlador por USB o HTTPS", "es"},
        WindowFailure{"NoUsableConnectionTypeInItalian", "http", kPassword, false,
                      "Nessun tipo di connessione utilizzabile: il visualizzatore legge il controller via USB o HTTPS",
                      "it"},
        WindowFailure{"NoUsableConnectionTypeInChinese", "http", kPassword, false,
                      "没有可用的连接类型：查看器通过 USB 或 HTTPS 读取控制器", "zh"}),
    [](const ::testing::TestParamInfo<WindowFailure> &info) { return std::string(info.param.name); });

// A Start that fails with the focus in the log pane: why is said once, by the notice; its line in the log, the same
// words, is not said again.
TEST_F(WindowFailureTest, WithTheFocusInTheLogWhyIsSaidOnce)
{
    AppTest::ensureApplication();
    std::istringstream in("protocol:http\nipAddress:" + https.address() + "\nusername:admin\npassword:" + kPassword +
                          "\nsensorId:1\n");
    parameters.readIncomingData(in);
    window = std::make_unique<FormMain>(nullptr, windowWiring());
    auto *start = window->findChild<QPushButton *>(QStringLiteral("buttonStartAcquiring"));
    auto *notice = window->findChild<C_ChartNotice *>(QStringLiteral("labelControllerNotice"));
    auto *log = window->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEditRawData"));
    auto *spoken = window->findChild<QWidget *>(QStringLiteral("noticeSpoken"));
    ASSERT_NE(spoken, nullptr);
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get(), kHangGuardMs));
    window->findChild<QPushButton *>(QStringLiteral("buttonShowLog"))->click();
    const int caret = focusTheLogAtItsEnd(*log);
    AppTest::ScreenReaderRecord said;
    said.watch(notice);
    said.watch(spoken);
    start->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return start->isVisible() && notice->isVisible(); }, kHangGuardMs));
    QTest::qWait(50);
    const QString why = QStringLiteral("No usable connection type: the viewer reads the controller over USB or HTTPS");
    expectSaidOnceByTheNotice(said, notice, why, *log, caret);
}

TEST(DeviceThreadEntries, OnlyPositiveRawValuesCountAndTheAcceptedDistanceLimitsStoring)
{
    QTemporaryDir dir;
    C_Settings settings(dir.filePath(QStringLiteral("s.ini")));
    settings.maxDistanceAccepted = 800;
    C_Settings::setCurrent(&settings);
    C_SampleStore store;
    C_SampleStore::setCurrent(&store);
    store.storeSample(0, 50, 0, 7, 77, 77); // the old content of slot 0
    C_RangesStatistics statistics;
    const RcsValueEntry entries[4] = {
        {10, 950, 0, 3000},         // beyond the accepted distance: counted, the slot keeps its old content
        {11, 0, 0, 0},              // empty
        {12, 120, 10, 0xFFFFFFFFu}, // negative reading
        {13, 120, 10, 3000},
    };
    C_ThreadZANConnection::processEntries(entries, 4, statistics);
    const C_SampleImage image = store.snapshot();
    EXPECT_EQ(image.writeIndex, 2);
    EXPECT_EQ(image.records[0][0], (C_SampleRecord{50, 0, 7, 77, 77}));
    EXPECT_EQ(image.records[0][1].distanceCm, 120);
    EXPECT_EQ(image.records[0][1].azimuthDeg, 10);
    EXPECT_EQ(statistics.ranges().maxDistance, 950);
    EXPECT_EQ(statistics.ranges().minAzimuth, -10);
    C_SampleStore::setCurrent(nullptr);
    C_Settings::setCurrent(nullptr);
}

} // namespace
