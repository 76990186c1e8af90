// Fieldbus settings operations: the byte order and the fieldbus address table.
#include "FieldbusOperations.h"

#include "CapabilityFlags.h"
#include "ComSessionState.h"
#include "CommunicationSettingsInternal.h"
#include "ConfigurationValueRanges.h"
#include "ErrorWords.h"
#include "GetFieldbusParamsReplyMessage.h"
#include "Log.h"
#include "RequestIntake.h"
#include "ZANControllerVariables.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace Corvane {

using namespace CommunicationSettingsDetail;

namespace {

constexpr u32 kFieldbusMaxAddresses = ValueRanges::kFieldbusAddressCount;

} // namespace

// ---- Fills ----

int fillFieldbusParamsSet(SetFieldbusParamsMessage &message, CommandLineArgs &args)
{
    const FieldbusParams &bag = *message.getParams();
    // A byte order beyond the variable's 32 bits would be written as its low bits.
    if (const std::string outside = ValueRanges::firstOutOfRange(bag, ValueRanges::kFieldbusKeys); !outside.empty()) {
        ZAN_LOG_ERROR("Fieldbus %s out of range", outside);
        return kIntakeMalformed;
    }
    if (!bag.getEndianness(args.number1)) {
        ZAN_LOG_ERROR("Missing fieldbus endianness");
        return kIntakeMalformed;
    }
    args.text4[CORVANE_IDX_PARAM_FIELDBUS_ENDIANNESS] = args.number1;
    std::vector<GenericParam> addresses;
    if (!bag.getFAddresses(addresses)) {
        ZAN_LOG_ERROR("Missing fieldbus f_addresses");
        return kIntakeMalformed;
    }
    args.flag = static_cast<std::uint8_t>(addresses.size());
    // Only the address table's own entries may be written: id 1 to 20 name variables 215 to 234.
    if (addresses.size() > kFieldbusMaxAddresses) {
        ZAN_LOG_ERROR("Too many fieldbus f_addresses: %?i", static_cast<u32>(addresses.size()));
        return kIntakeMalformed;
    }
    for (std::size_t i = 0; i < addresses.size(); ++i) {
        std::uint32_t id = 0;
        std::uint32_t value = 0;
        if (!addresses[i].getId(id) || !addresses[i].getValue(value)) {
            ZAN_LOG_ERROR("Missing id or value for f_address %?i", static_cast<u32>(i));
            return kIntakeMalformed;
        }
        // The getters keep the low bits: an id or an address beyond its width would name or write another one.
        const std::string outside = ValueRanges::firstOutOfRange(addresses[i], ValueRanges::kFieldbusAddressKeys);
        if (!outside.empty()) {
            ZAN_LOG_ERROR("Fieldbus f_address %s out of range", outside);
            return kIntakeMalformed;
        }
        args.text4[CORVANE_IDX_PARAM_FIELDBUS_ADDRESS_BASE + id] = value;
    }
    ZAN_LOG_INFO("Set fieldbus params message");
    return kIntakeReady;
}

// ---- Operations ----

void setFieldbusParams(OperationContext &c)
{
    CommandLineArgs &args = c.args;
    const u32 count = std::min<u32>(capabilityFlags.fieldbusParamCount, kFieldbusMaxAddresses);
    // The addresses are written from the first one on, so the list must name 1 to k, each once, with k at most
    // this controller type's count: a gap would leave an address unwritten and an id beyond the count would
    // name one the controller does not have. An empty list writes the byte order alone.
    if (const auto *message = c.message<SetFieldbusParamsMessage>()) {
        std::vector<GenericParam> addresses;
        message->getParams()->getFAddresses(addresses);
        std::set<u32> ids;
        for (const GenericParam &address : addresses) {
            u32 id = 0;
            address.getId(id);
            ids.insert(id);
        }
        const bool exact = ids.size() == addresses.size() && addresses.size() <= count &&
                           (ids.empty() || (*ids.begin() == 1 && *ids.rbegin() == ids.size()));
        if (!exact) {
            ZAN_LOG_ERROR("Fieldbus f_addresses must be 1 to k, each once, with k at most %?i", count);
            c.ok = false;
            c.errorWord = ErrorWord::InputError;
            return;
        }
    }
    // Only a written byte order or written addresses make the operation succeed.
    c.ok = false;
    if (capabilityFlags.isProfinetModel) {
        c.ok = c.manager().setVariable(CORVANE_IDX_PARAM_FIELDBUS_ENDIANNESS, CORVANE_IDX_PARAM_FIELDBUS_ENDIANNESS,
                                       &args.text4[CORVANE_IDX_PARAM_FIELDBUS_ENDIANNESS]);
    }
    const u32 n = std::min<u32>(args.flag, count);
    const u32 last = CORVANE_IDX_PARAM_FIELDBUS_ADDRESS_BASE + n;
    args.number1 = last;
    if (n == 0 && !c.ok) {
        return;
    }
    const u32 block = capabilityFlags.variablesPerRequest;
    if (n != 0) {
        if (block == 0) {
            c.ok = false;
            c.errorWord = ErrorWord::SetFieldbusError;
            return;
        }
        for (u32 first = CORVANE_IDX_PARAM_FIELDBUS_ADDRESS_FIRST; first <= last; first += block) {
            const u32 end = std::min(first + block - 1, last);
            c.ok = c.manager().setVariable(static_cast<u8>(first), static_cast<u8>(end), &args.text4[first]);
            if (!c.ok) {
                c.errorWord = ErrorWord::SetFieldbusError;
                return;
            }
        }
    }
    pauseAndCommit(c, "fieldbus-params", ErrorWord::SetFieldbusError);
}

void getFieldbusParams(OperationContext &c)
{
    CommandLineArgs &args = c.args;
    const u32 block = capabilityFlags.variablesPerRequest;
    // A block size of 0 would never move on.
    c.ok = block != 0;
    for (u32 first = CORVANE_IDX_PARAM_FIELDBUS_ADDRESS_FIRST; c.ok && first <= CORVANE_IDX_PARAM_FIELDBUS_ENDIANNESS;
         first += block) {
        const u32 end = std::min<u32>(first + block - 1, CORVANE_IDX_PARAM_FIELDBUS_ENDIANNESS);
        c.ok = c.manager().getVariable(static_cast<u8>(first), static_cast<u8>(end), &args.text4[first]);
    }
    if (!c.ok) {
        return;
    }
    FieldbusParams bag;
    std::vector<GenericParam> addresses;
    const u32 count = std::min<u32>(capabilityFlags.fieldbusParamCount, kFieldbusMaxAddresses);
    for (u32 i = 0; i < count; ++i) {
        GenericParam address;
        address.setId(i + 1);
        address.setValue(static_cast<std::uint16_t>(args.text4[CORVANE_IDX_PARAM_FIELDBUS_ADDRESS_FIRST + i]));
        addresses.push_back(std::move(address));
    }
    bag.setFAddresses(addresses);
    if (comSessionState.paramVers >= kFieldbusEndiannessRevision) {
        bag.setEndianness(args.text4[CORVANE_IDX_PARAM_FIELDBUS_ENDIANNESS]);
    }
    auto reply = std::make_unique<GetFieldbusParamsReplyMessage>();
    reply->setParams(bag);
    c.reply = std::move(reply);
}

} // namespace Corvane
