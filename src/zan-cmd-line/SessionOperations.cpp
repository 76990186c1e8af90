/*
 * Carries out the session-level requests. The fill functions check a request message and copy its
 * values into the shared arguments; the matching operations later read those arguments and act on
 * the device, so a fill has to come first. Closing and the configuration check take no arguments.
 * Client initialisation needs no device and answers from constants and the table below.
 */
#include "SessionOperations.h"

#include "ConfigurationParams.h"
#include "InitCliReplyMessage.h"
#include "Log.h"
#include "RequestMapping.h"

#include <cstring>
#include <memory>

namespace Corvane {

namespace {

struct OtpRow {
    const char *prefix;
    const char *secret;
};

// Searched from the top by the first two characters, so each prefix must be two characters long
// and unique.
constexpr OtpRow kOtpSecrets[] = {
    {"WW", "MZRT4QKX7PLC2VNB6WDYH3JAEG5SIOFUKM7RTXQ2LBNP4CVDWZ6Y"},
    {"JX", "HQ6NVW2ZKT4RPYXB7LDMC3SAFJ5GOEUIRW2XTNQ7MPZLC4VBYKH6"},
    {"YQ", "TXB3KWQ7ZRN2MLPV6YCDHA4JSEG5FUIOQT3VRXZ7NKBLW2MPDC6Y"},
    {"KF", "DLW5QZTB2XKN7RPVM3YCH6AJGSE4FOUIZQ5TXBNR2KWLM7PVDC3H"},
};

} // namespace

int fillConfigSession(SetConfigSessionMessage &session, CommandLineArgs &args)
{
    // Stored before the range check, so the argument is already changed when the request is
    // refused as malformed.
    args.number1 = static_cast<std::uint32_t>(session.getValue());
    if (!session.valueFits()) {
        ZAN_LOG_ERROR("Configuration session value out of range");
        return kIntakeMalformed;
    }
    ZAN_LOG_INFO("SetConfigSession %u", args.number1);
    return kIntakeReady;
}

int fillOutputControl(OutputControlMessage &output, CommandLineArgs &args)
{
    args.number1 = output.getId();
    args.number2 = output.getValue() ? 1u : 0u;
    ZAN_LOG_INFO("Set OSSD %?i", args.number1);
    return kIntakeReady;
}

void outputControl(OperationContext &context)
{
    context.ok = context.manager().setOssd(static_cast<u8>(context.args.number1 & 0xFFu),
                                           static_cast<u8>(context.args.number2 & 0xFFu));
}

int fillInitCli(InitCliMessage &init, CommandLineArgs &args)
{
    if (!copyRequestText(args.text1, init.getCustomerCode(), "customer_code")) {
        return kIntakeMalformed;
    }
    ZAN_LOG_INFO("Init CLI been asked");
    return kIntakeReady;
}

void setConfigSession(OperationContext &c)
{
    // Any non-zero value counts as 1: a request with 5 has the same effect as one with 1.
    c.ok = c.manager().setConfigSession(c.args.number1 != 0 ? 1 : 0);
}

void closeSession(OperationContext &c)
{
    // Served without a device, so it never connects: the request loop ends the pipe after the reply and
    // disconnects a connection that exists.
    c.ok = true;
}

// Reads the whole configuration only to tell whether the connection and the session work.
void checkConfiguration(OperationContext &c)
{
    ConfigurationParams configuration;
    c.ok = c.manager().getJsonSystemConfiguration(&configuration);
}

// Succeeds for an unknown customer code too; the reply then carries an empty secret.
void initCli(OperationContext &c)
{
    auto reply = std::make_unique<InitCliReplyMessage>();
    reply->setCliInfo(kCliVersion, kCliBuildDate, kCliBuildTime);
    reply->setOtpSecret(otpSecretFor(c.args.text1));
    c.reply = std::move(reply);
    c.ok = true;
}

std::string otpSecretFor(const char *customerCode)
{
    for (const OtpRow &row : kOtpSecrets) {
        // Case counts, and text after the second character is ignored: "WW12" matches "WW", while
        // "W" or "ww" does not.
        if (std::strncmp(customerCode, row.prefix, 2) == 0) {
            return row.secret;
        }
    }
    return "";
}

} // namespace Corvane
