// What the operation groups of the device manager share: header classes, engine arguments, reply checks and a
// few small helpers. Not for use outside src/ComManager.
#pragma once

#include "ZANPacket.h"
#include "ZANPayload.h"
#include "ZANTypes.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

namespace Corvane::ComManagerDetail {

// Which header flags a request carries, from the capability flags of the session.
enum class HeaderClass {
    Full,               // mirroring, variable length, token
    FullFromRevision34, // as Full, mirroring only from revision 34
    NoMirroring,        // variable length, token
    TokenOnly,          // token
    NoFlags,
};

u8 headerFlags(HeaderClass headerClass);
// Payload capacity of a request of this class on the current link.
u16 payloadCapacity(HeaderClass headerClass);

// Engine arguments of one exchange; the defaults are those of most commands.
struct ExchangeArgs {
    u32 attempts = 3;
    u32 preSendMs = 20;
    u32 preReadMs = 100;
    u32 readTimeoutMs = 500;
};

// Reply checks: whether an acknowledged reply really answers the request. A reply that lacks a byte a check
// compares fails it: the reply buffer is zeroed, and a missing byte must not pass for a 0.
bool acceptResponse(const ZANPacket *response, const ZANPacket *request);
// Payload byte 0 equal.
bool checkFirstPayloadByte(const ZANPacket *response, const ZANPacket *request);
// Payload byte 0 is 0: the command was carried out.
bool checkPayloadByte0Zero(const ZANPacket *response, const ZANPacket *request);
// Payload bytes 0 and 1 (node, variable) equal.
bool checkNodeAndVariable(const ZANPacket *response, const ZANPacket *request);
// Node, variable and the big-endian value in bytes 2 to 5 equal.
bool checkNodeVarValueEcho(const ZANPacket *response, const ZANPacket *request);
// Byte 0 and the big-endian word in bytes 1 to 4 equal.
bool checkVarValueEcho(const ZANPacket *response, const ZANPacket *request);
// A variable range that names the request's first and last and carries every value of it.
bool checkVarRangeReply(const ZANPacket *response, const ZANPacket *request);
// A sensor-revision reply for the request's first and last sensor, with every record present.
bool checkInfoRevRange(const ZANPacket *response, const ZANPacket *request);
// Whether a reply carries at least `bytes` payload bytes (a reply of unknown length carries none for sure).
inline bool replyCarries(const ZANPacket &reply, u32 bytes)
{
    return reply.length != ZAN_PACKET_LENGTH_UNSET && reply.length >= bytes;
}
// Payload bytes a reply carries: a fixed packet carries its whole capacity.
inline u32 replyLength(const ZANPacket &reply)
{
    return reply.length == ZAN_PACKET_LENGTH_UNSET ? reply.capacity : std::min<u32>(reply.length, reply.capacity);
}

inline bool carries(const ZANPacket &reply, u32 bytes)
{
    return replyLength(reply) >= bytes;
}

// What came back for a command whose reply is a user record.
enum class UserReply {
    Missing,    // no reply: the command may or may not have been carried out
    Refused,    // a NACK: the command was not carried out
    Forbidden,  // a NACK for want of rights: not carried out, and no further try will be
    Unreadable, // a reply shorter than the record
    Read,
};

// Logs how a request went, `okText` as information or `failedText` as a warning; returns `ok`.
bool reported(bool ok, const char *okText, const char *failedText);

// Waits on the process clock.
void waitMs(u32 milliseconds);
// Milliseconds since `start` on the process clock.
// Int64 rather than long long: Poco's "%?i" formats only its own integer types.
std::int64_t elapsedMs(std::chrono::steady_clock::time_point start);
std::chrono::steady_clock::time_point now();

// Paces the progress reports of a long transfer: the first step reports, then at most one every half second.
class ReportThrottle {
public:
    bool due()
    {
        const auto current = now();
        if (reported && std::chrono::duration_cast<std::chrono::milliseconds>(current - last) <= kInterval) {
            return false;
        }
        reported = true;
        last = current;
        return true;
    }

private:
    static constexpr std::chrono::milliseconds kInterval{500};
    bool reported = false;
    std::chrono::steady_clock::time_point last{};
};

// SHA-256 (FIPS 180-4) of the bytes.
std::array<u8, 32> Sha256(const u8 *data, std::size_t length);

// The PC clock as seconds since 2000-01-01 00:00:00 UTC, the time base of the user records.
u32 secondsSince2000();

// A user record that holds only the name (at most 15 characters, the caller checks) and the given fields.
ZANUserRecord makeUserRecord(const char *name, u8 accessLevel, u32 timestamp);

// The name of a user for log lines: "admin" for a null pointer.
std::string userName(const char *user);

// What the logins of this run have learnt of the controller's passwords (the session record keeps it). The
// result with which the controller refused `password` of `user` in this run, 0 when it has not.
int refusedBefore(const std::string &user, const std::string &password);
// Keeps a refusal of `password` of `user` as a wrong password, the verdict that counts toward the lock; a lost
// reply, a lock-out or a user that cannot log in says nothing of the password.
void noteRefusal(const std::string &user, const std::string &password, int result);
// Whether `password` of `user` is the one the request in progress brought, not yet used in a login of it: then it
// is used up (a request has its own password judged once more at most, whatever an earlier one was told).
bool takeRequestsOwnLogin(const std::string &user, const std::string &password);
// A user this program made, deleted or gave a password: what was refused of it before holds no more.
void forgetRefusals(const std::string &user);
// Whether the controller accepted `password` of `user` in this run (and has not refused it since).
bool acceptedBefore(const std::string &user, const std::string &password);
// An accepted login: kept as accepted, and the refusals of that user forgotten.
void noteAccepted(const std::string &user, const std::string &password);
// Whether a login with `password` of `user` went out in this request and its verdict was lost.
bool verdictLost(const std::string &user, const std::string &password);
void noteVerdictLost(const std::string &user, const std::string &password);

} // namespace Corvane::ComManagerDetail
