// CIP fieldbus module operations: its settings read, written and reset to the factory page, its ownership reset.
#include "CipOperations.h"

#include "CipFieldbusParams.h"
#include "CommunicationSettingsInternal.h"
#include "ConfigurationValueRanges.h"
#include "ErrorWords.h"
#include "GetCipFieldbusParamsReplyMessage.h"
#include "Log.h"
#include "RequestIntake.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <utility>

namespace Corvane {

using namespace CommunicationSettingsDetail;

CipFieldbusRecord pendingCipFieldbusParams;

namespace {

constexpr u8 kCipPage = 9;
constexpr u32 kCipPageSize = 181;
constexpr u8 kCipActionResetOwnership = 1;
constexpr u8 kCipActionResetSafety = 2;

void readBackCip(OperationContext &c)
{
    CipFieldbusRecord record;
    c.ok = c.manager().getCipFieldbusParams(record);
    if (!c.ok) {
        c.errorWord = ErrorWord::GetFieldbusError;
        return;
    }
    pendingCipFieldbusParams = record;
    auto reply = std::make_unique<GetCipFieldbusParamsReplyMessage>();
    reply->setParams(CipFieldbusParams::setFromDevice(record));
    c.reply = std::move(reply);
}

// The factory CIP settings as the 181-byte page 9, and the record they stand for.
std::array<u8, kCipPageSize> factoryCipPage(CipFieldbusRecord &record)
{
    record = CipFieldbusRecord{};
    record.valid = 1;
    record.configurationControl = 2; // DHCP, no DNS
    record.alarmEnable = 1;
    record.warningEnable = 1;
    record.tunidNodeId = 0xFFFFFFFFu;
    std::fill(std::begin(record.snn), std::end(record.snn), 0xFF);
    std::array<u8, kCipPageSize> page{};
    page[0] = 1;
    page[1] = 2;
    page[139] = 1;
    page[140] = 1;
    std::fill(page.begin() + 171, page.end(), 0xFF);
    return page;
}

} // namespace

// ---- Fills ----

int fillCipFieldbusParamsSet(SetCipFieldbusParamsMessage &message, CommandLineArgs &)
{
    const CipFieldbusParams &bag = *message.getParams();
    // The record keeps the low bits of each number, and an address that does not read as one would be written
    // as 0.0.0.0. Any address may be left out or empty: the module's own factory settings are DHCP with every
    // address 0, and the controller stays reachable whatever the module holds.
    if (const std::string outside = ValueRanges::firstOutOfRange(bag, ValueRanges::kCipFieldbusKeys);
        !outside.empty()) {
        ZAN_LOG_ERROR("Cip fieldbus %s out of range", outside);
        return kIntakeMalformed;
    }
    constexpr const char *kAddresses[] = {"ip_address", "netmask", "gateway", "server1", "server2"};
    std::uint32_t address = 0;
    for (const char *key : kAddresses) {
        if (!readAddress(bag.getString(key), address, key, false)) {
            return kIntakeMalformed;
        }
    }
    CipFieldbusRecord record;
    if (!bag.getToDevice(record)) {
        ZAN_LOG_ERROR("Error in cip fieldbus parameters");
        return kIntakeMalformed;
    }
    // The record's reading takes the number as far as it goes; a typing error after the third group must not be
    // written as the number before it.
    if (std::uint8_t snn[kSnnSize] = {}; !parseWholeSnn(bag.getString("snn"), snn)) {
        ZAN_LOG_ERROR("Unrecognized snn value");
        return kIntakeMalformed;
    }
    pendingCipFieldbusParams = record;
    ZAN_LOG_INFO("Set cip fieldbus params message");
    return kIntakeReady;
}

// ---- Operations ----

void getCipFieldbusParams(OperationContext &c)
{
    readBackCip(c);
}

void setCipFieldbusParams(OperationContext &c)
{
    const CipFieldbusRecord record = pendingCipFieldbusParams;
    c.ok = c.manager().setCipFieldbusParams(record);
    if (!c.ok) {
        c.errorWord = ErrorWord::SetFieldbusError;
        return;
    }
    if (!pauseAndCommit(c, "fieldbus-params", ErrorWord::SetConfigurationError)) {
        return;
    }
    readBackCip(c);
}

void resetCipFieldbusParams(OperationContext &c)
{
    const std::array<u8, kCipPageSize> page = factoryCipPage(pendingCipFieldbusParams);
    c.ok = c.manager().writeFeePage(kCipPage, page.data(), 0, kCipPageSize);
    if (c.ok) {
        pause(kCommitPauseMs);
        c.ok = c.manager().doCipSafetyAction(kCipActionResetSafety);
    }
    c.ok = c.ok && commitAs(c, "fieldbus-params");
    if (!c.ok) {
        c.errorWord = ErrorWord::ResetFieldbusError;
        return;
    }
    pause(kCommitPauseMs);
    readBackCip(c);
}

void resetCipOwnership(OperationContext &c)
{
    c.ok = c.manager().doCipSafetyAction(kCipActionResetOwnership);
    if (!c.ok) {
        c.errorWord = ErrorWord::SetFieldbusError;
        return;
    }
    readBackCip(c);
}

} // namespace Corvane
