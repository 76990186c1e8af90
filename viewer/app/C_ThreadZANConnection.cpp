#include "C_ThreadZANConnection.h"

#include "C_RCSNormalization.h"
#include "C_RangesStatistics.h"
#include "C_SampleStore.h"
#include "C_XUNParameters.h"
#include "Clock.h"
#include "ComManager.h"
#include "RcsValueEntry.h"
#include "ZANPayload.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <utility>

Q_LOGGING_CATEGORY(lcDevice, "vistrel.device")

namespace ns_ZANConnection {

namespace {

constexpr int kEntriesPerRead = 4;

// The login results that say the exchange broke off on the way rather than give the controller's verdict on the
// user and password.
enum LoginExchangeFailure : int {
    kLoginReadingError = 5,  // no answer or a bad reply to the password
    kLoginTimeout = 8,       // selecting the user broke off: no password went out
    kLoginWritingError = 10, // an unexpected step of the secure exchange
};

bool isLoginExchangeFailure(int result)
{
    return result == kLoginReadingError || result == kLoginTimeout || result == kLoginWritingError;
}

// Waits end this soon after a stop is asked for.
constexpr std::chrono::milliseconds kWaitStep{10};

void writeDebugLine(const QString &text)
{
    qCDebug(lcDevice).noquote() << text;
}

} // namespace

C_ThreadZANConnection::C_ThreadZANConnection(ns_XUNConnection::C_XUNParameters &parameters,
                                             C_RangesStatistics &statistics, QObject *parent)
    : QThread(parent), _parameters(parameters), _statistics(statistics)
{
    // The thread itself is held in the exchange it waits for: the check runs where the object was made.
    _silenceTimer = new QTimer(this);
    connect(_silenceTimer, &QTimer::timeout, this, &C_ThreadZANConnection::checkSilence);
    if (QCoreApplication::instance() != nullptr) {
        _silenceTimer->start(static_cast<int>(kSilenceCheck.count()));
    }
}

namespace {

std::int64_t clockStamp()
{
    // Never 0, which stands for "not waiting".
    return std::max<std::int64_t>(Corvane::processClock().now().time_since_epoch().count(), 1);
}

} // namespace

void C_ThreadZANConnection::beginWaitingForAnswer()
{
    std::int64_t none = 0;
    (void)_waitingSince.compare_exchange_strong(none, clockStamp(), std::memory_order_acq_rel);
}

void C_ThreadZANConnection::answered(std::int64_t askedAt)
{
    _waitingSince.store(0, std::memory_order_release);
    // A controller that answers, but later than the report limit, is still one the acquisition waits for: the window
    // is told it answers again only by a read answered in time, so that the notice of a slow controller stays rather
    // than come and go with every read.
    if (Corvane::IClock::Duration(clockStamp() - askedAt) >= kSilenceReport) {
        return;
    }
    if (_silenceReported.exchange(false, std::memory_order_acq_rel)) {
        emit controllerAnswering(_starts.load(std::memory_order_acquire));
    }
}

void C_ThreadZANConnection::stopWaitingForAnswer()
{
    _waitingSince.store(0, std::memory_order_release);
    _silenceReported.store(false, std::memory_order_release);
}

void C_ThreadZANConnection::checkSilence()
{
    const std::int64_t since = _waitingSince.load(std::memory_order_acquire);
    if (since == 0 || _silenceReported.load(std::memory_order_acquire) ||
        !_statistics.acquiring.load(std::memory_order_acquire)) {
        return;
    }
    const auto waited = Corvane::IClock::Duration(clockStamp() - since);
    if (waited >= kSilenceReport) {
        _silenceReported.store(true, std::memory_order_release);
        emit controllerSilent(_starts.load(std::memory_order_acquire));
    }
}

C_ThreadZANConnection::~C_ThreadZANConnection()
{
    stopAndWait();
}

void C_ThreadZANConnection::requestStop()
{
    {
        const std::lock_guard lock(_wakeMutex);
        _stop.store(true, std::memory_order_release);
    }
    _wake.notify_all();
}

void C_ThreadZANConnection::stopAndWait()
{
    requestStop();
    wait();
}

void C_ThreadZANConnection::acquisitionStarted()
{
    {
        const std::lock_guard lock(_wakeMutex);
        _starts.fetch_add(1, std::memory_order_acq_rel);
        // From Start on the acquisition waits for the controller's values: a controller that stays silent in the
        // login or the start exchange is reported as one that stops answering its reads, and the wait ends with the
        // first read it answers (an answered login alone does not end it: a controller that answers the login of
        // every reconnection and none of the reads still gives no values). A new Start is told again of a
        // controller that still has not answered.
        _waitingSince.store(clockStamp(), std::memory_order_release);
        _silenceReported.store(false, std::memory_order_release);
    }
    _wake.notify_all();
}

bool C_ThreadZANConnection::pause(std::chrono::milliseconds duration)
{
    while (duration.count() > 0 && !stopping()) {
        const auto step = std::min(duration, kWaitStep);
        Corvane::processClock().sleepFor(step);
        duration -= step;
    }
    return !stopping();
}

bool C_ThreadZANConnection::waitForAcquisition()
{
    std::unique_lock lock(_wakeMutex);
    for (;;) {
        if (stopping()) {
            return false;
        }
        const bool acquiring = _statistics.acquiring.load(std::memory_order_acquire);
        if (acquiring && !(_refused && _starts.load(std::memory_order_acquire) == _refusedStart)) {
            _refused = false;
            return true;
        }
        // The window wakes the wait at Start and exit; the bound keeps the flag polled regardless.
        _wake.wait_for(lock, kAcquisitionPoll);
    }
}

void C_ThreadZANConnection::trace(const QString &text)
{
    if (_inAttempt) {
        _attemptLines.append(text);
    }
    if (!_failing) {
        writeDebugLine(text);
    }
}

void C_ThreadZANConnection::beginAttempt()
{
    _inAttempt = true;
    _attemptLines.clear();
}

void C_ThreadZANConnection::endAttempt(bool failed)
{
    // While attempts fail, an attempt's lines were held back: they go out only when they say something new.
    if (_failing && _attemptLines != _failedAttemptLines) {
        for (const QString &line : std::as_const(_attemptLines)) {
            writeDebugLine(line);
        }
    }
    _failing = failed;
    _failedAttemptLines = failed ? _attemptLines : QStringList();
    _attemptLines.clear();
    _inAttempt = false;
}

void C_ThreadZANConnection::reportFailure(Failure failure)
{
    if (!_statistics.acquiring.load(std::memory_order_acquire)) {
        return;
    }
    // The acquisition ends here: nothing waits for the controller any more.
    stopWaitingForAnswer();
    const std::uint32_t start = _starts.load(std::memory_order_acquire);
    if (_reported && _reportedStart == start) {
        return;
    }
    _reported = true;
    _reportedStart = start;
    emit deviceFailed(failure, start);
}

void C_ThreadZANConnection::run()
{
    if (pause(kStartDelay)) {
        while (!stopping()) {
            beginAttempt();
            trace(QStringLiteral("C_ThreadZANConnection::run () communication loop started"));
            Failure failure = Failure::NoConnection;
            if (!initConnection(failure)) {
                trace(QStringLiteral("C_ThreadZANConnection::initConnection () failed"));
                endAttempt(true);
                reportFailure(failure);
                pause(kConnectRetryDelay);
                continue;
            }
            endAttempt(false);
            if (!waitForAcquisition()) {
                break;
            }
            if (!verifyPassword()) {
                trace(QStringLiteral("C_ThreadZANConnection::verifyPassword () failed"));
                pause(kLoginRetryDelay);
                continue;
            }
            trace(QStringLiteral("C_ThreadZANConnection::verifyPassword () success"));
            const auto sensor = static_cast<std::uint8_t>(_parameters.getSensorId());
            (void)_manager->startRcsAcquisition(sensor);
            trace(QStringLiteral("C_ThreadZANConnection::run (): going to read RCS"));
            const bool https = _parameters.protocol() == ns_XUNConnection::C_XUNParameters::ProtocolHttps;
            while (_statistics.acquiring.load(std::memory_order_acquire) && !stopping()) {
                if (!readRcs() && https) {
                    break;
                }
            }
            if (!_statistics.acquiring.load(std::memory_order_acquire)) {
                stopWaitingForAnswer();
            }
            dropConnection();
        }
    }
    dropConnection();
}

bool C_ThreadZANConnection::initConnection()
{
    Failure failure = Failure::NoConnection;
    return initConnection(failure);
}

bool C_ThreadZANConnection::initConnection(Failure &failure)
{
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    // Nothing of the parameters is read before the link has received them.
    const bool received = _parameters.isReceived();
    const std::int32_t protocol = received ? _parameters.protocol() : ns_XUNConnection::C_XUNParameters::ProtocolNone;
    std::string deviceType;
    std::string address;
    if (protocol == ns_XUNConnection::C_XUNParameters::ProtocolHttps) {
        deviceType = "https";
        address = _parameters.getIpAddress().toStdString();
    } else if (protocol == ns_XUNConnection::C_XUNParameters::ProtocolUsb) {
        deviceType = "usb";
    } else {
        trace(QStringLiteral("Wrong communication channel"));
        failure = Failure::NoProtocol;
        return false;
    }
    const std::string password = _parameters.getPassword().toStdString();
    const std::string user = _parameters.getUsername().toStdString();
    dropConnection();
    _manager = std::make_unique<Corvane::ComManager>();
    trace(QStringLiteral("initConnection () protocol: %1 - identifier: %2 - userName: %3 - password: %4")
              .arg(QString::fromStdString(deviceType), QString::fromStdString(address), QString::fromStdString(user),
                   password.empty() ? QStringLiteral("(none)") : QStringLiteral("(set)")));
    const bool connected = _manager->connect(deviceType, address, user, password);
    if (connected && _manager->isProtocolSupported()) {
        return true;
    }
    trace(connected ? QStringLiteral("Device not supported") : QStringLiteral("Connection failed"));
    failure = connected ? Failure::NotSupported : Failure::NoConnection;
    dropConnection();
    return false;
}

bool C_ThreadZANConnection::verifyPassword()
{
    if (!_manager) {
        return false;
    }
    const std::string user = _parameters.getUsername().toStdString();
    const std::string password = _parameters.getPassword().toStdString();
    std::uint8_t lockedSeconds = 0;
    ZANUserRecord record{};
    const int result = _manager->verifyPassword(user.c_str(), password.c_str(), &lockedSeconds, &record);
    if (result == 0) {
        return true;
    }
    dropConnection();
    trace(QStringLiteral("Verify password failed!"));
    if (!isLoginExchangeFailure(result)) {
        // The controller's verdict: asking again with the same password only brings its lock-out nearer.
        reportFailure(Failure::LoginRefused);
        _refused = true;
        _refusedStart = _starts.load(std::memory_order_acquire);
    }
    return false;
}

bool C_ThreadZANConnection::readRcs()
{
    if (!_manager) {
        return false;
    }
    // Cleared before each read: a read fills only the entries the controller reports, and an entry left from
    // an earlier read must not be stored twice.
    Corvane::RcsValueEntry entries[kEntriesPerRead] = {};
    // A failed read leaves the wait running: the reconnection that follows waits for the same controller.
    beginWaitingForAnswer();
    const std::int64_t askedAt = clockStamp();
    if (!_manager->getTargetRcsValues(static_cast<std::uint8_t>(_parameters.getSensorId()), entries)) {
        return false;
    }
    answered(askedAt);
    processEntries(entries, kEntriesPerRead, _statistics);
    return true;
}

void C_ThreadZANConnection::processEntries(const Corvane::RcsValueEntry *entries, int count,
                                           C_RangesStatistics &statistics)
{
    C_SampleStore *store = C_SampleStore::current();
    for (int i = 0; i < count && i < kEntriesPerRead; ++i) {
        const Corvane::RcsValueEntry &entry = entries[i];
        const auto raw = static_cast<std::int32_t>(entry.rawRcs);
        if (raw <= 0) {
            continue;
        }
        const std::int32_t distance = entry.distance;
        const std::int32_t azimuth =
            -C_RCSNormalization::azimuthFromDeviceByte(static_cast<std::uint8_t>(entry.azimuth & 0xFF));
        const auto db = static_cast<std::int32_t>(C_RCSNormalization::normalize(distance, azimuth, entry.rawRcs));
        statistics.widen(distance, azimuth, raw, db);
        if (store != nullptr) {
            store->storeSample(0, distance, azimuth, db, entry.sequenceNumber, raw);
            store->advanceWriteIndex();
        }
    }
}

void C_ThreadZANConnection::dropConnection()
{
    if (_manager) {
        _manager->disconnect();
        _manager.reset();
    }
}

} // namespace ns_ZANConnection
