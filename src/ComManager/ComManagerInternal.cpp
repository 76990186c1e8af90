/*
 * Turns the session's capabilities into request header flags and payload capacity, decides whether
 * a reply answers its request, and supplies clock, hash and user-record helpers. It also keeps the
 * login verdicts in the shared comSessionState, as lists of refused, accepted and verdict-lost
 * pairs of account and password. Lookups and updates both reduce a user name to its account first,
 * so the two must go on using the same rule. A new refusal takes the pair off the accepted list,
 * and an acceptance clears the account's refusals, which keeps the lists from contradicting each
 * other.
 */
#include "ComManagerInternal.h"

#include "CapabilityFlags.h"
#include "Clock.h"
#include "ComSessionState.h"
#include "IComManager.h"
#include "Log.h"
#include "ZANPayloadStatus.h"
#include "ZANUtils.h"

#include <Poco/SHA2Engine.h>

#include <algorithm>
#include <cstring>
#include <ctime>

namespace Corvane::ComManagerDetail {

namespace {

constexpr std::time_t kSecondsFrom1970To2000 = 946684800;
// Refusals kept: far more than any account takes before it locks; the oldest goes first.
constexpr std::size_t kRefusalsKept = 64;

// Below the revision of user accounts the controller has one password, whatever user a login names.
std::string accountOf(const std::string &user)
{
    // Below that revision all names share one key, so a password refused for one user is also
    // found refused for another.
    return controllerHas(kSessionTokenRevision) ? user : std::string();
}

u8 flag(bool on, u8 bit)
{
    return on ? bit : 0;
}

} // namespace

u8 headerFlags(HeaderClass headerClass)
{
    // The flags are read at call time, so a capacity worked out earlier holds only while the
    // session's capabilities stay the same.
    const CapabilityFlags &f = capabilityFlags;
    const u8 length = flag(f.packetVariableLength, ZAN_PACKET_FLAG_VARIABLE_LENGTH);
    const u8 token = flag(f.packetSessionToken, ZAN_PACKET_FLAG_TOKEN);
    switch (headerClass) {
    case HeaderClass::Full: return flag(f.packetMirroring, ZAN_PACKET_FLAG_MIRROR) | length | token;
    case HeaderClass::FullFromRevision34:
        return flag(f.packetMirroring && f.has(kMirroredDefaultsRequestRevision), ZAN_PACKET_FLAG_MIRROR) | length |
               token;
    case HeaderClass::NoMirroring: return length | token;
    case HeaderClass::TokenOnly: return token;
    case HeaderClass::NoFlags: break;
    }
    return 0;
}

u16 payloadCapacity(HeaderClass headerClass)
{
    return ZANPacket_capacityForFlags(headerFlags(headerClass));
}

bool acceptResponse(const ZANPacket *, const ZANPacket *)
{
    return true;
}

bool checkFirstPayloadByte(const ZANPacket *response, const ZANPacket *request)
{
    // The length test comes first, since a missing byte in the zeroed buffer would match a request
    // byte of 0.
    return carries(*response, 1) && response->payload[0] == request->payload[0];
}

bool checkPayloadByte0Zero(const ZANPacket *response, const ZANPacket *)
{
    return carries(*response, 1) && response->payload[0] == 0;
}

bool checkNodeAndVariable(const ZANPacket *response, const ZANPacket *request)
{
    return carries(*response, 2) && response->payload[0] == request->payload[0] &&
           response->payload[1] == request->payload[1];
}

bool checkNodeVarValueEcho(const ZANPacket *response, const ZANPacket *request)
{
    // Two leading bytes and a four-byte value make the 6 bytes required.
    return carries(*response, 6) && checkNodeAndVariable(response, request) &&
           ZANUtils_readU32BE(response->payload + 2) == ZANUtils_readU32BE(request->payload + 2);
}

bool checkVarValueEcho(const ZANPacket *response, const ZANPacket *request)
{
    return carries(*response, 5) && response->payload[0] == request->payload[0] &&
           ZANUtils_readU32BE(response->payload + 1) == ZANUtils_readU32BE(request->payload + 1);
}

bool checkVarRangeReply(const ZANPacket *response, const ZANPacket *request)
{
    const u8 first = request->payload[0];
    const u8 last = request->payload[1];
    // The range order is tested before the subtraction below, where a negative difference cast to
    // u32 would become a huge count.
    if (response->payload[0] != first || response->payload[1] != last || last < first) {
        return false;
    }
    // Two range bytes, then four bytes per value: first 10 and last 12 give 2 + 4 * 3 = 14.
    const u32 needed = 2u + 4u * (static_cast<u32>(last - first) + 1u);
    // Unlike carries(), this refuses a reply of unset length, because only a stated length shows
    // that the whole range came.
    return response->length != ZAN_PACKET_LENGTH_UNSET && response->length >= needed &&
           response->length <= ZAN_PACKET_MAX_PAYLOAD;
}

bool checkInfoRevRange(const ZANPacket *response, const ZANPacket *request)
{
    const u8 first = request->payload[0];
    const u8 last = request->payload[1];
    // Sensors count from 1 here, so a first of 0 is refused, as is a last beyond
    // ZAN_PAYLOAD_SENSORS.
    if (response->payload[0] != first || response->payload[1] != last || first == 0 || last < first ||
        last > ZAN_PAYLOAD_SENSORS) {
        return false;
    }
    // The last two bytes of the last record are not sent; everything before them must be.
    const u32 needed = ZAN_PAYLOAD_INFO_REV_RECORD * (static_cast<u32>(last - first) + 1u);
    // The two range bytes in front make up for the two bytes not sent at the end, so the minimum
    // is a plain multiple of the record size.
    return response->length != ZAN_PACKET_LENGTH_UNSET && response->length >= needed &&
           response->length <= ZAN_PACKET_MAX_PAYLOAD;
}

bool reported(bool ok, const char *okText, const char *failedText)
{
    if (ok) {
        ZAN_LOG_INFO(okText);
    } else {
        ZAN_LOG_WARNING(failedText);
    }
    return ok;
}

void waitMs(u32 milliseconds)
{
    if (milliseconds != 0) {
        processClock().sleepFor(std::chrono::milliseconds(milliseconds));
    }
}

std::chrono::steady_clock::time_point now()
{
    return processClock().now();
}

std::int64_t elapsedMs(std::chrono::steady_clock::time_point start)
{
    // The start must come from now(), as times from different clocks cannot be subtracted.
    return static_cast<std::int64_t>(millisecondsSince(start));
}

std::array<u8, 32> Sha256(const u8 *data, std::size_t length)
{
    Poco::SHA2Engine engine(Poco::SHA2Engine::SHA_256);
    // With no bytes the update is skipped, so data may be null and the result is the hash of an
    // empty message.
    if (length != 0) {
        engine.update(data, static_cast<unsigned>(length));
    }
    // The digest is a reference into the engine, so its bytes are copied out before the engine is
    // destroyed.
    const Poco::DigestEngine::Digest &digest = engine.digest();
    std::array<u8, 32> out{};
    std::copy_n(digest.begin(), std::min<std::size_t>(digest.size(), out.size()), out.begin());
    return out;
}

u32 secondsSince2000()
{
    const std::time_t seconds = std::time(nullptr);
    // A clock set before 2000 gives 0 instead of wrapping to a huge unsigned value; 946684860
    // gives 60.
    return seconds > kSecondsFrom1970To2000 ? static_cast<u32>(seconds - kSecondsFrom1970To2000) : 0u;
}

ZANUserRecord makeUserRecord(const char *name, u8 accessLevel, u32 timestamp)
{
    ZANUserRecord record;
    // Clears the unused name bytes and any padding too, so no stray memory ends up in the record.
    std::memset(&record, 0, sizeof record);
    if (name != nullptr) {
        // A longer name is cut at the limit, and no terminator is copied: nameLength tells where
        // the name ends. A null name leaves the length at 0.
        const std::size_t length = strnlen(name, ZAN_PAYLOAD_USER_NAME_MAX);
        std::memcpy(record.name, name, length);
        record.nameLength = static_cast<u8>(length);
    }
    record.accessLevel = accessLevel;
    record.timestamp = timestamp;
    return record;
}

std::string userName(const char *user)
{
    return user != nullptr ? std::string(user) : std::string("admin");
}

namespace {

bool holds(const std::vector<ComSessionState::AccountPassword> &kept, const std::string &user,
           const std::string &password)
{
    const std::string account = accountOf(user);
    return std::any_of(kept.begin(), kept.end(), [&](const ComSessionState::AccountPassword &known) {
        return known.account == account && known.password == password;
    });
}

void keep(std::vector<ComSessionState::AccountPassword> &kept, const std::string &user, const std::string &password)
{
    // A pair already kept stays in its place, so its age counts from when it was first added.
    if (holds(kept, user, password)) {
        return;
    }
    // Making room before adding holds the list at the limit: 64 entries become 63, then 64 again.
    // Accepted logins and lost verdicts share this limit with the refusals.
    if (kept.size() >= kRefusalsKept) {
        kept.erase(kept.begin());
    }
    kept.push_back({accountOf(user), password});
}

void drop(std::vector<ComSessionState::AccountPassword> &kept, const std::string &user, const std::string &password)
{
    const std::string account = accountOf(user);
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [&](const ComSessionState::AccountPassword &known) {
                                  return known.account == account && known.password == password;
                              }),
               kept.end());
}

} // namespace

int refusedBefore(const std::string &user, const std::string &password)
{
    const std::string account = accountOf(user);
    for (const ComSessionState::RefusedLogin &refused : comSessionState.refusedLogins) {
        if (refused.account == account && refused.password == password) {
            return refused.result;
        }
    }
    return 0;
}

void noteRefusal(const std::string &user, const std::string &password, int result)
{
    // A pair already on the refused list needs no drop from the accepted one, since noteAccepted
    // clears the account's refusals before it adds a pair.
    if (result != kLoginResultWrongPassword || refusedBefore(user, password) != 0) {
        return;
    }
    std::vector<ComSessionState::RefusedLogin> &kept = comSessionState.refusedLogins;
    if (kept.size() >= kRefusalsKept) {
        kept.erase(kept.begin());
    }
    kept.push_back({accountOf(user), password, result});
    // Without this, acceptedBefore would go on vouching for a password the controller has since
    // refused.
    drop(comSessionState.acceptedLogins, user, password);
}

bool takeRequestsOwnLogin(const std::string &user, const std::string &password)
{
    ComSessionState &session = comSessionState;
    // An emptied requestPassword marks the login as used, so an empty password must be turned away
    // first or it would match that mark.
    if (password.empty() || session.requestPassword != password || accountOf(session.requestUser) != accountOf(user)) {
        return false;
    }
    session.requestPassword.clear();
    return true;
}

bool acceptedBefore(const std::string &user, const std::string &password)
{
    return holds(comSessionState.acceptedLogins, user, password);
}

void noteAccepted(const std::string &user, const std::string &password)
{
    // Whatever was refused of this account before holds no more: the controller starts its count again.
    forgetRefusals(user);
    // Only this pair's lost verdict is settled; those of the account's other passwords stay open.
    drop(comSessionState.verdictsLost, user, password);
    keep(comSessionState.acceptedLogins, user, password);
}

bool verdictLost(const std::string &user, const std::string &password)
{
    return holds(comSessionState.verdictsLost, user, password);
}

void noteVerdictLost(const std::string &user, const std::string &password)
{
    keep(comSessionState.verdictsLost, user, password);
}

void forgetRefusals(const std::string &user)
{
    // Matches on the account alone, whatever the password. Where all users share one account, this
    // empties the whole list of refusals.
    const std::string account = accountOf(user);
    std::vector<ComSessionState::RefusedLogin> &kept = comSessionState.refusedLogins;
    kept.erase(std::remove_if(kept.begin(), kept.end(),
                              [&account](const ComSessionState::RefusedLogin &r) { return r.account == account; }),
               kept.end());
}

} // namespace Corvane::ComManagerDetail
