#include "NetworkOperations.h"

#include "CapabilityFlags.h"
#include "CipFieldbusParams.h"
#include "Clock.h"
#include "ComSessionState.h"
#include "ConfigurationValueRanges.h"
#include "ErrorWords.h"
#include "GetCipFieldbusParamsReplyMessage.h"
#include "GetFieldbusParamsReplyMessage.h"
#include "GetModbusParamsReplyMessage.h"
#include "GetNetworkParamsReplyMessage.h"
#include "GetNicknamesParamsReplyMessage.h"
#include "InputMessage.h"
#include "JsonText.h"
#include "Log.h"
#include "MacAddressReplyMessage.h"
#include "ParserAndFormatters.h"
#include "RequestIntake.h"
#include "ZANControllerVariables.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace Corvane {

CipFieldbusRecord pendingCipFieldbusParams;

namespace {

constexpr u32 kConfigMaskWritten = 8;
constexpr u32 kFieldbusMaxAddresses = 20;
constexpr long long kCommitPauseMs = 200;
constexpr u8 kCipPage = 9;
constexpr u32 kCipPageSize = 181;
constexpr u8 kCipActionResetOwnership = 1;
constexpr u8 kCipActionResetSafety = 2;
constexpr std::size_t kNicknameLength = kNicknameSlotSize - 1;
constexpr std::size_t kNonSafeStringBuffer = 33; // 32 bytes and a terminating zero

void pause(long long milliseconds)
{
    processClock().sleepFor(std::chrono::milliseconds(milliseconds));
}

bool commitAs(OperationContext &c, const char *pcName)
{
    std::string hash;
    return c.manager().commit(pcName, 1, &hash);
}

// An address text: absent or empty gives 0; one that is there but does not read as an address refuses the
// request, so a typing error never becomes 0.0.0.0 on the controller.
bool readAddress(const std::string &text, std::uint32_t &out, const char *what)
{
    out = 0;
    if (text.empty()) {
        return true;
    }
    if (!parseIpAddress(text, &out)) {
        ZAN_LOG_ERROR("Unrecognized %s value", std::string(what));
        return false;
    }
    return true;
}

// A port beyond 16 bits (or below 0) would be written as its low bits, so it is refused like a missing one.
bool readPort(const BaseJsonParam &bag, std::uint32_t &port, const char *unrecognized)
{
    if (!ValueRanges::fits(bag, std::span(&ValueRanges::kPort, 1), "port")) {
        ZAN_LOG_ERROR("Port %s out of range", toJsonText(bag.getMap().find(std::string_view("port"))->second));
        return false;
    }
    if (!bag.getUInt32("port", port)) {
        ZAN_LOG_ERROR(unrecognized);
        return false;
    }
    return true;
}

void putNickname(char *slot, const std::string &name)
{
    std::memcpy(slot, name.data(), utf8PrefixLength(name, kNicknameLength));
}

// The variables one per request, in order; the first failure ends.
bool writeEach(OperationContext &c, std::initializer_list<std::pair<u8, u32>> values)
{
    for (const auto &[variable, value] : values) {
        const u32 word = value;
        if (!c.manager().setVariable(variable, variable, &word)) {
            return false;
        }
    }
    return true;
}

bool readEach(OperationContext &c, std::initializer_list<std::pair<u8, u32 *>> targets)
{
    for (const auto &[variable, target] : targets) {
        if (!c.manager().getVariable(variable, variable, target)) {
            return false;
        }
    }
    return true;
}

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

int fillNetworkParamsSet(SetNetworkParamsMessage &message, CommandLineArgs &args)
{
    const NetworkParams &bag = *message.getParams();
    if (!readAddress(bag.getIpAddress(), args.number1, "ip address") ||
        !readAddress(bag.getNetmask(), args.number2, "netmask") ||
        !readAddress(bag.getGateway(), args.number3, "gateway")) {
        return kIntakeMalformed;
    }
    if (!readPort(bag, args.number4, "Unrecognized network port value")) {
        return kIntakeMalformed;
    }
    bool save = false;
    if (!bag.getSave(save)) {
        ZAN_LOG_ERROR("Unrecognized network save value");
        return kIntakeMalformed;
    }
    args.flag = save ? 1 : 0;
    ZAN_LOG_INFO("Set network params message");
    return kIntakeReady;
}

int fillModbusParamsSet(SetModbusParamsMessage &message, CommandLineArgs &args)
{
    const ModbusParams &bag = *message.getParams();
    bool enable = false;
    if (!bag.getEnable(enable)) {
        ZAN_LOG_ERROR("Unrecognized modbus enable value");
        return kIntakeMalformed;
    }
    args.number1 = enable ? 1 : 0;
    if (!readPort(bag, args.number2, "Unrecognized modbus port value")) {
        return kIntakeMalformed;
    }
    ZAN_LOG_INFO("Set modbus params message");
    return kIntakeReady;
}

int fillFieldbusParamsSet(SetFieldbusParamsMessage &message, CommandLineArgs &args)
{
    const FieldbusParams &bag = *message.getParams();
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
        if (id < 1 || id > kFieldbusMaxAddresses) {
            ZAN_LOG_ERROR("Fieldbus f_address id %?i out of range", id);
            return kIntakeMalformed;
        }
        // An address is a 16-bit word: the bag keeps the low 16 bits of a larger value, which would be written
        // as another address.
        const InputMessage::Number given = InputMessage::toNumber(addresses[i].getMap().at("value"));
        if (given.negative || given.bits > 0xFFFF) {
            ZAN_LOG_ERROR("Fieldbus f_address value %?i out of range", static_cast<std::int64_t>(given.bits));
            return kIntakeMalformed;
        }
        args.text4[CORVANE_IDX_PARAM_FIELDBUS_ADDRESS_BASE + id] = value;
    }
    ZAN_LOG_INFO("Set fieldbus params message");
    return kIntakeReady;
}

int fillMacAddressSet(MacAddressSetMessage &message, CommandLineArgs &args)
{
    const std::int32_t id = message.getInterfaceId();
    if (id != 1 && id != 2) {
        ZAN_LOG_ERROR("Unrecognized network interface value");
        return kIntakeMalformed;
    }
    const std::string text = message.getMacAddress();
    if (!text.empty() && !parseMacAddress(text, &args.number1, &args.number2)) {
        ZAN_LOG_ERROR("Unrecognized mac address value");
        return kIntakeMalformed;
    }
    if (text.empty()) {
        args.number1 = 0;
        args.number2 = 0;
    }
    args.operation = id == 1 ? Op::NetworkMacSet : Op::FieldbusMacSet;
    ZAN_LOG_INFO(id == 1 ? "Set network MAC address message" : "Set fieldbus MAC address message");
    return kIntakeReady;
}

int fillMacAddressGet(MacAddressGetMessage &message, CommandLineArgs &args)
{
    const std::int32_t id = message.getInterfaceId();
    if (id != 1 && id != 2) {
        ZAN_LOG_ERROR("Unrecognized network interface value");
        return kIntakeMalformed;
    }
    args.operation = id == 1 ? Op::NetworkMacGet : Op::FieldbusMacGet;
    ZAN_LOG_INFO(id == 1 ? "Get network MAC address message" : "Get fieldbus MAC address message");
    return kIntakeReady;
}

int fillCipFieldbusParamsSet(SetCipFieldbusParamsMessage &message, CommandLineArgs &)
{
    CipFieldbusRecord record;
    if (!message.getParams()->getToDevice(record)) {
        ZAN_LOG_ERROR("Error in cip fieldbus parameters");
        return kIntakeMalformed;
    }
    pendingCipFieldbusParams = record;
    ZAN_LOG_INFO("Set cip fieldbus params message");
    return kIntakeReady;
}

int fillNicknamesParamsSet(SetNicknamesParamsMessage &message, CommandLineArgs &args)
{
    const NicknamesParams &bag = *message.getParams();
    std::memset(args.text1, 0, kArgResetBytes);
    putNickname(args.text1, bag.getController());
    const std::vector<std::string> sensors = bag.getSensors();
    for (std::size_t s = 0; s < sensors.size() && s + 1 < kNicknameSlots; ++s) {
        putNickname(args.text1 + (s + 1) * kNicknameSlotSize, sensors[s]);
    }
    ZAN_LOG_INFO("Set nicknames params message");
    return kIntakeReady;
}

// ---- Operations ----

void setNetworkParams(OperationContext &c)
{
    const CommandLineArgs &a = c.args;
    c.ok = writeEach(c, {{CORVANE_IDX_PARAM_IP_ADDRESS, a.number1},
                         {CORVANE_IDX_PARAM_NETMASK, a.number2},
                         {CORVANE_IDX_PARAM_GATEWAY, a.number3},
                         {CORVANE_IDX_PARAM_PORT, a.number4},
                         {CORVANE_IDX_PARAM_ETH_CONFIG_MASK, kConfigMaskWritten}});
    if (!c.ok || a.flag != 1) {
        return;
    }
    pause(kCommitPauseMs);
    c.ok = commitAs(c, "network-params");
    if (!c.ok) {
        c.errorWord = ErrorWord::SetNetworkError;
    }
}

void getNetworkParams(OperationContext &c)
{
    CommandLineArgs &a = c.args;
    u32 mask = 0;
    c.ok = readEach(c, {{CORVANE_IDX_PARAM_IP_ADDRESS, &a.number1},
                        {CORVANE_IDX_PARAM_NETMASK, &a.number2},
                        {CORVANE_IDX_PARAM_GATEWAY, &a.number3},
                        {CORVANE_IDX_PARAM_PORT, &a.number4},
                        {CORVANE_IDX_PARAM_ETH_CONFIG_MASK, &mask}});
    if (!c.ok) {
        return;
    }
    NetworkParams bag;
    bag.setIpAddress(formatIpAddress(a.number1));
    bag.setNetmask(formatIpAddress(a.number2));
    bag.setGateway(formatIpAddress(a.number3));
    bag.setPort(a.number4);
    bag.setConfigMask(mask);
    auto reply = std::make_unique<GetNetworkParamsReplyMessage>();
    reply->setParams(bag);
    c.reply = std::move(reply);
}

void setModbusParams(OperationContext &c)
{
    c.ok = writeEach(c, {{CORVANE_IDX_PARAM_MODBUS_ENABLE, c.args.number1},
                         {CORVANE_IDX_PARAM_MODBUS_PORT, c.args.number2}});
    if (!c.ok) {
        return;
    }
    pause(kCommitPauseMs);
    c.ok = commitAs(c, "modbus-params");
    if (!c.ok) {
        c.errorWord = ErrorWord::SetModbusError;
    }
}

void getModbusParams(OperationContext &c)
{
    c.ok = readEach(c, {{CORVANE_IDX_PARAM_MODBUS_ENABLE, &c.args.number1},
                        {CORVANE_IDX_PARAM_MODBUS_PORT, &c.args.number2}});
    if (!c.ok) {
        return;
    }
    ModbusParams bag;
    bag.setEnable(c.args.number1 != 0);
    bag.setPort(c.args.number2);
    auto reply = std::make_unique<GetModbusParamsReplyMessage>();
    reply->setParams(bag);
    c.reply = std::move(reply);
}

void setFieldbusParams(OperationContext &c)
{
    CommandLineArgs &a = c.args;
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
                                       &a.text4[CORVANE_IDX_PARAM_FIELDBUS_ENDIANNESS]);
    }
    const u32 n = std::min<u32>(a.flag, count);
    const u32 last = CORVANE_IDX_PARAM_FIELDBUS_ADDRESS_BASE + n;
    a.number1 = last;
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
            c.ok = c.manager().setVariable(static_cast<u8>(first), static_cast<u8>(end), &a.text4[first]);
            if (!c.ok) {
                c.errorWord = ErrorWord::SetFieldbusError;
                return;
            }
        }
    }
    pause(kCommitPauseMs);
    c.ok = commitAs(c, "fieldbus-params");
    if (!c.ok) {
        c.errorWord = ErrorWord::SetFieldbusError;
    }
}

void getFieldbusParams(OperationContext &c)
{
    CommandLineArgs &a = c.args;
    const u32 block = capabilityFlags.variablesPerRequest;
    // A block size of 0 would never move on.
    c.ok = block != 0;
    for (u32 first = CORVANE_IDX_PARAM_FIELDBUS_ADDRESS_FIRST; c.ok && first <= CORVANE_IDX_PARAM_FIELDBUS_ENDIANNESS;
         first += block) {
        const u32 end = std::min<u32>(first + block - 1, CORVANE_IDX_PARAM_FIELDBUS_ENDIANNESS);
        c.ok = c.manager().getVariable(static_cast<u8>(first), static_cast<u8>(end), &a.text4[first]);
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
        address.setValue(static_cast<std::uint16_t>(a.text4[CORVANE_IDX_PARAM_FIELDBUS_ADDRESS_FIRST + i]));
        addresses.push_back(std::move(address));
    }
    bag.setFAddresses(addresses);
    if (comSessionState.paramVers >= kFieldbusEndiannessRevision) {
        bag.setEndianness(a.text4[CORVANE_IDX_PARAM_FIELDBUS_ENDIANNESS]);
    }
    auto reply = std::make_unique<GetFieldbusParamsReplyMessage>();
    reply->setParams(bag);
    c.reply = std::move(reply);
}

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
    pause(kCommitPauseMs);
    c.ok = commitAs(c, "fieldbus-params");
    if (!c.ok) {
        c.errorWord = ErrorWord::SetConfigurationError;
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

void setNicknames(OperationContext &c)
{
    char slot[kNicknameSlotSize] = {};
    std::memcpy(slot, c.args.text1, kNicknameLength);
    c.ok = c.manager().setNonSafeString(1, slot);
    if (!c.ok) {
        c.errorWord = ErrorWord::SetControlUnitNicknameError;
        return;
    }
    for (u32 s = 1; s < kNicknameSlots; ++s) {
        std::memcpy(slot, c.args.text1 + s * kNicknameSlotSize, kNicknameLength);
        c.ok = c.manager().setNonSafeString(static_cast<u8>(s + 1), slot);
        if (!c.ok) {
            c.errorWord = ErrorWord::SetSensorNicknameError;
            return;
        }
    }
}

void getNicknames(OperationContext &c)
{
    char text[kNonSafeStringBuffer] = {};
    c.ok = c.manager().getNonSafeString(1, text);
    if (!c.ok) {
        c.errorWord = ErrorWord::GetControlUnitNicknameError;
        return;
    }
    NicknamesParams bag;
    bag.setController(std::string(text, strnlen(text, sizeof text)));
    std::vector<std::string> names;
    for (u32 s = 1; s < kNicknameSlots; ++s) {
        std::memset(text, 0, sizeof text);
        c.ok = c.manager().getNonSafeString(static_cast<u8>(s + 1), text);
        if (!c.ok) {
            c.errorWord = ErrorWord::GetSensorNicknameError;
            break;
        }
        names.emplace_back(text, strnlen(text, sizeof text));
    }
    bag.setSensors(names);
    auto reply = std::make_unique<GetNicknamesParamsReplyMessage>();
    reply->setParams(bag);
    c.reply = std::move(reply);
}

void setMacAddress(OperationContext &c)
{
    const bool network = c.args.operation == Op::NetworkMacSet;
    const u8 high = network ? CORVANE_IDX_PARAM_NETWORK_MAC_HIGH : CORVANE_IDX_PARAM_FIELDBUS_MAC_HIGH;
    const u8 low = network ? CORVANE_IDX_PARAM_NETWORK_MAC_LOW : CORVANE_IDX_PARAM_FIELDBUS_MAC_LOW;
    c.ok = writeEach(c, {{high, c.args.number1}, {low, c.args.number2}});
}

void getMacAddress(OperationContext &c)
{
    const bool network = c.args.operation == Op::NetworkMacGet;
    const u8 high = network ? CORVANE_IDX_PARAM_NETWORK_MAC_HIGH : CORVANE_IDX_PARAM_FIELDBUS_MAC_HIGH;
    const u8 low = network ? CORVANE_IDX_PARAM_NETWORK_MAC_LOW : CORVANE_IDX_PARAM_FIELDBUS_MAC_LOW;
    c.ok = readEach(c, {{high, &c.args.number1}, {low, &c.args.number2}});
    if (!c.ok) {
        return;
    }
    const std::string text = formatMacAddress(static_cast<std::uint16_t>(c.args.number1), c.args.number2);
    ZAN_LOG_INFO(network ? "Preparing network params reply msg" : "Preparing fieldbus params reply msg");
    auto reply = std::make_unique<MacAddressReplyMessage>();
    reply->setInterfaceId(network ? 1 : 2);
    reply->setMacAddress(text);
    c.reply = std::move(reply);
}

} // namespace Corvane
