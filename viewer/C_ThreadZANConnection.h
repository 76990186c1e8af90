// The thread that talks to the controller: connects over USB or HTTPS with the received parameters, waits for
// the user to start an acquisition, logs in, starts the sensor's RCS reading and reads four values at a time
// while the acquisition runs, normalising, counting and storing each one.
//
// It ends at its next wait or after its current exchange once asked to (requestStop), and disconnects on the
// way out. A login that the controller refuses is not repeated until the next Start, so a wrong password does
// not count toward the controller's lock-out.
#pragma once

#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class C_RangesStatistics;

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
    static constexpr std::chrono::milliseconds kStartDelay{1000};
    static constexpr std::chrono::milliseconds kConnectRetryDelay{100};
    static constexpr std::chrono::milliseconds kLoginRetryDelay{1000};
    static constexpr std::chrono::milliseconds kAcquisitionPoll{100};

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

    bool initConnection();
    bool verifyPassword();
    bool readRcs();
    // Processes the entries of one read: those with a positive raw value are normalised, counted and stored.
    static void processEntries(const Corvane::RcsValueEntry *entries, int count, C_RangesStatistics &statistics);

signals:
    // The controller refused the login (not a broken exchange); sent once per Start.
    void loginRefused();

protected:
    void run() override;

private:
    // Waits on the process clock in short steps; false when a stop was asked for.
    bool pause(std::chrono::milliseconds duration);
    // Until an acquisition runs that has not had its login refused; false when a stop was asked for.
    bool waitForAcquisition();
    void dropConnection();
    bool stopping() const { return _stop.load(std::memory_order_acquire); }

    ns_XUNConnection::C_XUNParameters &_parameters;
    C_RangesStatistics &_statistics;
    std::unique_ptr<Corvane::ComManager> _manager;

    std::atomic<bool> _stop{false};
    std::atomic<std::uint32_t> _starts{0};
    // The Start whose login was refused; only this thread reads and writes it.
    bool _refused = false;
    std::uint32_t _refusedStart = 0;

    std::mutex _wakeMutex;
    std::condition_variable _wake;
};

} // namespace ns_ZANConnection
