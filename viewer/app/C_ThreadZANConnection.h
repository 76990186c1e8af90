// The thread that talks to the controller: connects over USB or HTTPS with the received parameters, waits for
// the user to start an acquisition, logs in, starts the sensor's RCS reading and reads four values at a time
// while the acquisition runs, normalising, counting and storing each one.
//
// It ends at its next wait or after its current exchange once asked to (requestStop), and disconnects on the
// way out. A login that the controller refuses is not repeated until the next Start, so a wrong password does
// not count toward the controller's lock-out. What keeps a started acquisition from its values is reported to
// the window once per Start (deviceFailed). A controller that does not answer after Start (in the login, the start
// exchange or the reads) is reported within seconds (controllerSilent), while the thread still waits for it and
// tries again.
#pragma once

#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class C_RangesStatistics;
class QTimer;

namespace Corvane {
class ComManager;
struct RcsValueEntry;
} // namespace Corvane

namespace ns_XUNConnection {
class C_XUNParameters;
}

namespace ns_ZANConnection {

class C_ThreadZANConnection : public QThread {
    Q_OBJECT

public:
    // Why a started acquisition gets no values.
    enum class Failure {
        LoginRefused, // the controller refused the user name or password
        NoConnection, // no controller answered at the address (or on USB)
        NotSupported, // the controller answered but its protocol revision is not supported
        NoProtocol,   // the parameters name no connection type the viewer can use
    };
    Q_ENUM(Failure)

    static constexpr std::chrono::milliseconds kStartDelay{1000};
    static constexpr std::chrono::milliseconds kConnectRetryDelay{100};
    static constexpr std::chrono::milliseconds kLoginRetryDelay{1000};
    static constexpr std::chrono::milliseconds kAcquisitionPoll{100};
    // How long an acquisition waits for the controller's answer before the window is told that it does not answer;
    // the login, the start exchange and a read each answer within a few hundred milliseconds. The wait runs from
    // Start, or from a read that is not answered, until a read is answered.
    static constexpr std::chrono::milliseconds kSilenceReport{3000};
    static constexpr std::chrono::milliseconds kSilenceCheck{250};

    C_ThreadZANConnection(ns_XUNConnection::C_XUNParameters &parameters, C_RangesStatistics &statistics,
                          QObject *parent = nullptr);
    // Stops the thread and waits for it.
    ~C_ThreadZANConnection() override;

    // Asks the thread to end at its next wait or after its current exchange; it disconnects on the way out.
    void requestStop();
    // Stops and waits; the window calls it before it deletes what the thread writes to.
    void stopAndWait();
    // The window started an acquisition: a refused login may be tried again, and the idle wait ends now.
    void acquisitionStarted();
    // How many acquisitions the window has started; a failure report carries the one it belongs to.
    std::uint32_t startCount() const { return _starts.load(std::memory_order_acquire); }

    bool initConnection();
    // The same, with the reason of a failure.
    bool initConnection(Failure &failure);
    bool verifyPassword();
    bool readRcs();
    // Processes the entries of one read: those with a positive raw value are normalised, counted and stored.
    static void processEntries(const Corvane::RcsValueEntry *entries, int count, C_RangesStatistics &statistics);

    // Tells the window when the acquisition has waited kSilenceReport for the controller; run by the object's
    // own timer on the thread that made it.
    void checkSilence();

signals:
    // The acquisition of Start `start` has waited kSilenceReport for an answer of the controller (to its login, its
    // start exchange or a read); the thread goes on waiting and trying. Sent once until the controller answers a
    // read again within kSilenceReport (controllerAnswering): a controller that answers every read later than that
    // stays one that does not answer in time.
    void controllerSilent(quint32 start);
    void controllerAnswering(quint32 start);

    // A started acquisition gets no values, and why; sent once per Start. A broken login exchange is no
    // failure of this kind: it is tried again.
    void deviceFailed(ns_ZANConnection::C_ThreadZANConnection::Failure failure, quint32 start);

protected:
    void run() override;

private:
    // Waits on the process clock in short steps; false when a stop was asked for.
    bool pause(std::chrono::milliseconds duration);
    // Until an acquisition runs that has not had its login refused; false when a stop was asked for.
    bool waitForAcquisition();
    void dropConnection();
    bool stopping() const { return _stop.load(std::memory_order_acquire); }
    // Tells the window, once per Start, while an acquisition is asked for.
    void reportFailure(Failure failure);
    // A debug line of the connection loop. While connection attempts keep failing the same way (every 100 ms
    // without a usable protocol), an attempt's lines are written only when they differ from the last one's.
    void trace(const QString &text);
    void beginAttempt();
    void endAttempt(bool failed);

    ns_XUNConnection::C_XUNParameters &_parameters;
    C_RangesStatistics &_statistics;
    std::unique_ptr<Corvane::ComManager> _manager;

    std::atomic<bool> _stop{false};
    std::atomic<std::uint32_t> _starts{0};
    // The Start whose login was refused; only this thread reads and writes it.
    bool _refused = false;
    std::uint32_t _refusedStart = 0;
    // The Start whose failure was reported; only this thread reads and writes it.
    bool _reported = false;
    std::uint32_t _reportedStart = 0;
    // The lines of the attempt under way while attempts keep failing, and those of the last failed attempt.
    bool _inAttempt = false;
    bool _failing = false;
    QStringList _attemptLines;
    QStringList _failedAttemptLines;

    // Since when the acquisition waits for the controller without an answer (process clock, 0: it does not),
    // and whether the window has been told.
    void beginWaitingForAnswer();
    // A read asked at `askedAt` (a stamp of the process clock) has been answered.
    void answered(std::int64_t askedAt);
    void stopWaitingForAnswer();
    std::atomic<std::int64_t> _waitingSince{0};
    std::atomic<bool> _silenceReported{false};
    QTimer *_silenceTimer = nullptr;

    std::mutex _wakeMutex;
    std::condition_variable _wake;
};

} // namespace ns_ZANConnection
