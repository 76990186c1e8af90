// Configuration commit, the configuration session and the defaults.
#include "ComManager.h"

#include "ComManagerConfigurationInternal.h"

#include "CipFieldbusParams.h"
#include "ComHelper.h"
#include "CommitHiddenParams.h"
#include "ComManagerInternal.h"
#include "ComSessionState.h"
#include "ConfigStreamDecoder.h"
#include "ConfigurationParams.h"
#include "ErrorWords.h"
#include "InterruptRequest.h"
#include "Log.h"
#include "NicknamesParams.h"
#include "ParserAndFormatters.h"
#include "ZANCommandCodes.h"
#include "ZANConfigStream.h"
#include "ZANControllerVariables.h"
#include "ZANPayload.h"
#include "ZANPayloadStatus.h"
#include "ZANUtils.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

namespace Corvane {

using namespace ComManagerDetail;

namespace {

// Uses the reentrant gmtime_r and localtime_r, which fill the local struct instead of a shared
// static buffer. When the conversion or the formatting fails it returns "?", so the log lines in
// commit need no error handling of their own.
std::string formatTime(std::time_t t, bool utc)
{
    std::tm parts{};
    // A four-digit year gives text such as "2024/01/31 09:05:07": 19 characters plus the
    // terminator, 20 of the 32 bytes.
    char text[32] = {};
    const bool ok = utc ? gmtime_r(&t, &parts) != nullptr : localtime_r(&t, &parts) != nullptr;
    if (!ok || std::strftime(text, sizeof text, "%Y/%m/%d %H:%M:%S", &parts) == 0) {
        return "?";
    }
    return text;
}

} // namespace

// True means the exchange was accepted and the reply was long enough to hold the result. The
// caller's hash string is written only on that path and keeps its old content on every failure;
// pass null when the hash is not wanted.
bool ComManager::commit(const char *pcName, u8 flag, std::string *hash)
{
    // Sent ahead of the checks, so the progress message goes out even when a null name or a stop
    // request ends the commit on the next lines.
    sendProgress("commit-in-progress", 0, 0);
    if (pcName == nullptr || stoppedBeforeCommit()) {
        return false;
    }
    // Read once and reused, so the local and UTC times logged at the end are the very timestamp
    // packed into the request, not the time the reply came in.
    const std::time_t pcTime = std::time(nullptr);
    ZANPacket request{};
    ZANPacket reply{};
    if (!beginRequest(request, ZAN_CMD_COMMIT, HeaderClass::NoMirroring)) {
        return false;
    }
    ZANPayload_packCommitRequest(&request, static_cast<u64>(pcTime), pcName, flag);
    ExchangeArgs args;
    args.preSendMs = 10;
    args.preReadMs = 1000;
    if (!exchange(request, reply, acceptResponse, args)) {
        return false;
    }
    // A reply without its value and hash would pass for a commit with an all-zero hash.
    if (reply.length < ZAN_PAYLOAD_COMMIT_SIZE) {
        ZAN_LOG_ERROR("Commit reply too short: %?i bytes", static_cast<int>(reply.length));
        return false;
    }
    ZANCommitResult result{};
    ZANPayload_unpackCommit(&reply, &result);
    ZAN_LOG_INFO("Commit result: %?i", result.value);
    const std::string text = hashText(result.hash);
    if (hash != nullptr) {
        *hash = text;
    }
    ZAN_LOG_INFO("Hash b64: %s", text);
    ZAN_LOG_INFO("Local time: %s", formatTime(pcTime, false));
    ZAN_LOG_INFO("UTC time: %s", formatTime(pcTime, true));
    return true;
}

bool ComManager::setConfigSession(u8 value)
{
    ExchangeArgs args;
    args.preSendMs = 10;
    ZANPacket reply{};
    if (!varValueExchange(ZAN_CMD_SET_CONFIG_SESSION, HeaderClass::Full, 0, value, checkFirstPayloadByte, args,
                          reply)) {
        ZAN_LOG_WARNING("Config session set NOT ok");
        return false;
    }
    ZANVarValue answer{};
    // The answer is unpacked only for the log line; success was already decided by the exchange
    // above.
    ZANPayload_unpackVarValue(&reply, &answer);
    ZAN_LOG_INFO("Config session set with %u", static_cast<unsigned>(answer.value));
    return true;
}

bool ComManager::setDefaultParams(u8 value)
{
    ZANPacket request{};
    ZANPacket reply{};
    if (!beginRequest(request, ZAN_CMD_SET_DEFAULT_PARAM, HeaderClass::FullFromRevision34)) {
        return false;
    }
    // This command reuses the node/variable/value layout: the parameter travels in the first slot,
    // where setDefaultSensor puts its node, and the other two stay zero.
    const ZANNodeVarValue query{value, 0, 0};
    ZANPayload_packNodeVarValue(&request, &query);
    ExchangeArgs args;
    args.readTimeoutMs = 1500;
    return exchange(request, reply, checkPayloadByte0Zero, args);
}

bool ComManager::setDefaultParamsDynamic()
{
    if (!controllerHas(kSessionTokenRevision)) {
        ZAN_LOG_DEBUG("Forcing reauthentication for set default dynamic params command");
        // Has to come before beginRequest, so that the request is started only after the session
        // has been renewed. Controllers that have kSessionTokenRevision skip this step.
        keepAliveSession(nullptr);
    }
    ZANPacket request{};
    ZANPacket reply{};
    if (!beginRequest(request, ZAN_CMD_SET_DEFAULT_PARAM_DYNAMIC, HeaderClass::FullFromRevision34)) {
        return false;
    }
    // Shares the commit request layout of time, name and flag, with a fixed name and flag 1 in
    // place of caller input.
    ZANPayload_packCommitRequest(&request, static_cast<u64>(std::time(nullptr)), "first-start-wizard", 1);
    ExchangeArgs args;
    args.readTimeoutMs = 1500;
    return exchange(request, reply, checkPayloadByte0Zero, args);
}

// hardReset works in both directions: its value goes out as the flag, and on success it is
// overwritten with the value from the reply. With *hardReset at 1, the request carries {node,
// variable, 1}. A null pointer sends 0 and drops the answer; a failure leaves the caller's value
// untouched.
bool ComManager::setDefaultSensor(u8 node, u8 variable, u32 *hardReset)
{
    const u32 flag = hardReset != nullptr ? *hardReset : 0;
    ZAN_LOG_INFO("Set default var %?i on sensor %?i (hard reset flag %?i)", static_cast<int>(variable),
                 static_cast<int>(node), flag);
    ZANPacket request{};
    ZANPacket reply{};
    bool ok = beginRequest(request, ZAN_CMD_SET_SENSOR_DEFAULT, HeaderClass::Full);
    if (ok) {
        const ZANNodeVarValue query{node, variable, flag};
        ZANPayload_packNodeVarValue(&request, &query);
        // The length test runs only after a successful exchange and protects the getVarValue call
        // below, which gets the bare payload pointer without a length.
        ok = exchange(request, reply, checkFirstPayloadByte, {}) && carries(reply, ZAN_PAYLOAD_VAR_VALUE_SIZE);
    }
    if (!ok) {
        ZAN_LOG_WARNING("Set default NOT ok");
        return false;
    }
    u8 echoed = 0;
    u32 value = 0;
    ZANPayload_getVarValue(reply.payload, &echoed, &value);
    if (hardReset != nullptr) {
        *hardReset = value;
    }
    ZAN_LOG_INFO("Set default ok");
    return true;
}

} // namespace Corvane
