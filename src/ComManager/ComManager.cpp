// The manager object: construction, progress callbacks, the transport lock, the capability refresh and the
// command exchange that every operation group runs through.
#include "ComManager.h"

#include "ComHelper.h"
#include "ComHelperResponseOldNewCallback.h"
#include "ComManagerInternal.h"
#include "ComSessionState.h"
#include "ICtrlInterface.h"
#include "MaintenanceManager.h"

#include <algorithm>
#include <atomic>

namespace Corvane {

using namespace ComManagerDetail;

namespace {

std::atomic<CapabilityScope> g_capabilityScope{CapabilityScope::ConsoleProgram};

// The longest one try may take on a link that waits for its reply by its own limit rather than polling within
// the reply window: an HTTP exchange connects within 5 s and has its reply within 10 s; the rest is room for the
// request's own bytes on a slow link.
constexpr long long kUnpolledTryMs = 20'000;

} // namespace

ComManager::ComManager() = default;

// The owner disconnects first; a connection still held here is closed by its own destructor.
ComManager::~ComManager() = default;

bool ComManager::isProtocolSupported()
{
    return comSessionState.protocolSupported;
}

bool ComManager::isHttpOrBulkUsb()
{
    return comSessionState.httpOrBulkUsb;
}

bool ComManager::setUpdateProgressCallback(UpdateProgressCallback fn)
{
    return IComManager::setUpdateProgressCallback(fn);
}

bool ComManager::setComProgressCallback(ComProgressCallback fn)
{
    return IComManager::setComProgressCallback(fn);
}

void ComManager::sendProgress(std::string phase, u32 done, u32 total)
{
    IComManager::sendProgress(std::move(phase), done, total);
}

// Without a connection there is no transport to hold: refused.
int ComManager::lock()
{
    if (!connection || connection->getCtrlInterface() == nullptr) {
        return -1;
    }
    return connection->getCtrlInterface()->lock();
}

int ComManager::unlock()
{
    if (!connection || connection->getCtrlInterface() == nullptr) {
        return -1;
    }
    return connection->getCtrlInterface()->unlock();
}

void ComManager::refreshCapabilities()
{
    refreshCapabilityFlags(comSessionState, capabilityFlags, g_capabilityScope.load());
}

void ComManager::setCapabilityScope(CapabilityScope scope)
{
    g_capabilityScope.store(scope);
}

bool ComManager::beginRequest(ZANPacket &request, u8 command, HeaderClass headerClass)
{
    if (!connection) {
        return false;
    }
    const u32 token = comSessionState.sessionToken;
    const u8 sequence = connection->nextSequence();
    ZANPacket_initHeader(&request, command, headerFlags(headerClass), sequence, token);
    return true;
}

bool ComManager::exchange(ZANPacket &request, ZANPacket &reply, ResponseCheck check, const ExchangeArgs &args)
{
    unansweredExchange = false; // nothing sent is no lost answer
    if (!connection) {
        return false;
    }
    // What one unanswered try may cost: its delays, a read that a polled transport may take up to twice, and the
    // pause between fast tries.
    const long long perTry = static_cast<long long>(args.preSendMs) + args.preReadMs + 2LL * args.readTimeoutMs +
                             (capabilityFlags.fastTiming ? capabilityFlags.fastRetryDelayMs : 0);
    u32 attempts = args.attempts;
    if (const auto left = timeLeftMs()) {
        const long long fit = perTry > 0 ? *left / perTry : static_cast<long long>(attempts);
        attempts = static_cast<u32>(std::clamp<long long>(fit, 1, std::max<u32>(attempts, 1)));
    }
    std::optional<ComHelper::DeadlineScope> earnedEnd;
    if (earned) {
        // A link that does not poll waits for each reply by its own limit, longer than the reply window.
        ICtrlInterface *link = connection->getCtrlInterface();
        const long long tryCost =
            link != nullptr && !link->supportsReadPolling() ? std::max<long long>(perTry, kUnpolledTryMs) : perTry;
        earn(std::chrono::milliseconds(tryCost * attempts));
        earnedEnd.emplace(*connection, earned->end);
    }
    ComHelperResponseOldNewCallback callback(ComHelperResponseOldNewCallback::verifyWithOldCheck, check, check);
    const bool ok = connection->sendCommand(&request, &reply, attempts, args.preSendMs, args.preReadMs,
                                            args.readTimeoutMs, &callback) == 0;
    // Fewer tries than its own, or a connection time limit that stopped them: a wait's bound cut it short.
    if (!ok && (attempts < args.attempts || connection->deadlinePassed())) {
        ++cutExchanges;
    }
    unansweredExchange = !ok && !connection->lastCommandAnswered();
    return ok;
}

void ComManager::earn(std::chrono::milliseconds time)
{
    if (earned) {
        earned->end += time;
        earned->granted += time;
    }
}

ComManager::EarnedDeadline::EarnedDeadline(ComManager &manager, std::chrono::milliseconds allowance)
    : _manager(manager), _previous(manager.earned)
{
    _manager.earned = Earned{now() + allowance, allowance};
}

ComManager::EarnedDeadline::~EarnedDeadline()
{
    _manager.earned = _previous;
}

std::chrono::milliseconds ComManager::EarnedDeadline::granted() const
{
    return _manager.earned ? _manager.earned->granted : std::chrono::milliseconds(0);
}

bool ComManager::EarnedDeadline::passed() const
{
    return _manager.earned && now() >= _manager.earned->end;
}

std::optional<long long> ComManager::timeLeftMs() const
{
    if (!exchangeDeadline) {
        return std::nullopt;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*exchangeDeadline - now()).count();
    return std::max<long long>(left, 0);
}

std::unique_ptr<IComManager> createComManager()
{
    auto manager = std::make_unique<ComManager>();
    MaintenanceManager::Initialize(manager.get());
    return manager;
}

} // namespace Corvane
