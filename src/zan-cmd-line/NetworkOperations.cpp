// Network settings operations: the Ethernet interface, the Modbus server, both MAC addresses and the nicknames.
#include "NetworkOperations.h"

#include "CommunicationSettingsInternal.h"
#include "ConfigurationValueRanges.h"
#include "ErrorWords.h"
#include "GetModbusParamsReplyMessage.h"
#include "GetNetworkParamsReplyMessage.h"
#include "GetNicknamesParamsReplyMessage.h"
#include "JsonText.h"
#include "Log.h"
#include "MacAddressReplyMessage.h"
#include "ParserAndFormatters.h"
#include "RequestIntake.h"
#include "ZANControllerVariables.h"

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace Corvane {

using namespace CommunicationSettingsDetail;

namespace {

// Written to the configuration mask with every set of network parameters; getNetworkParams reports
// the mask as read, which need not be this value.
constexpr u32 kConfigMaskWritten = 8;
// One byte of each slot is kept back for the terminating zero.
constexpr std::size_t kNicknameLength = kNicknameSlotSize - 1;
constexpr std::size_t kNonSafeStringBuffer = 33; // 32 bytes and a terminating zero

// A port beyond 16 bits (or below 0) would be written as its low bits, so it is refused like a missing one.
bool readPort(const BaseJsonParam &bag, std::uint32_t &port, const char *unrecognized)
{
    // The range check comes before getUInt32 so that a value out of range is logged with its own
    // text. That log line dereferences the map entry, so it relies on the check failing only when
    // the bag holds a port.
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

// The controller gives a nickname back up to its first byte beyond ASCII (or its first zero byte): a name
// with such a byte would read back as another name. The whole name is looked at, not only the characters that
// are written, since a cut made at a byte count could otherwise drop such a character without a word.
bool readableNickname(const std::string &name, const char *whose)
{
    for (std::size_t i = 0; i < name.size(); ++i) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte == 0 || byte > 0x7F) {
            ZAN_LOG_ERROR("Unrecognized %s nickname value", std::string(whose));
            return false;
        }
    }
    return true;
}

// Copies at most kNicknameLength bytes and adds no terminator, so the slot must be zeroed
// beforehand. The length comes from utf8PrefixLength, which also limits longer names.
void putNickname(char *slot, const std::string &name)
{
    std::memcpy(slot, name.data(), utf8PrefixLength(name, kNicknameLength));
}

// The variables one per request, in order; the first failure ends.
bool writeEach(OperationContext &c, std::initializer_list<std::pair<u8, u32>> values)
{
    // Nothing is rolled back: values written before a failed request stay written on the
    // controller.
    for (const auto &[variable, value] : values) {
        const u32 word = value;
        if (!c.manager().setVariable(variable, variable, &word)) {
            return false;
        }
    }
    return true;
}

// Reads one variable per request and stops at the first failure; targets before it have then
// already been overwritten, so callers must look at the result before using them.
bool readEach(OperationContext &c, std::initializer_list<std::pair<u8, u32 *>> targets)
{
    for (const auto &[variable, target] : targets) {
        if (!c.manager().getVariable(variable, variable, target)) {
            return false;
        }
    }
    return true;
}

} // namespace

// ---- Fills ----

int fillNetworkParamsSet(SetNetworkParamsMessage &message, CommandLineArgs &args)
{
    const NetworkParams &bag = *message.getParams();
    // The three addresses land in number1 to number3 and the port in number4, the order in which
    // setNetworkParams writes them out. The checks stop at the first bad value, so a refused
    // request can leave the arguments partly filled.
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
    // setNetworkParams commits only when this is 1; with 0 it ends after writing the variables.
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

int fillMacAddressSet(MacAddressSetMessage &message, CommandLineArgs &args)
{
    const std::int32_t id = message.getInterfaceId();
    // Interface 1 is the network side and 2 the fieldbus side; getMacAddress puts the same numbers
    // in its reply.
    if (id != 1 && id != 2) {
        ZAN_LOG_ERROR("Unrecognized network interface value");
        return kIntakeMalformed;
    }
    // An empty text would wipe the interface's address to 00:00:00:00:00:00, as a blank field in a script does: it
    // is refused as any other text that is not an address.
    if (!parseWholeMacAddress(message.getMacAddress(), &args.number1, &args.number2)) {
        ZAN_LOG_ERROR("Unrecognized mac address value");
        return kIntakeMalformed;
    }
    // The message covers both interfaces, so the operation is settled only here. setMacAddress
    // reads it again to choose the pair of variables, with number1 going to the high one and
    // number2 to the low one.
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

int fillNicknamesParamsSet(SetNicknamesParamsMessage &message, CommandLineArgs &args)
{
    const NicknamesParams &bag = *message.getParams();
    const std::string controller = bag.getController();
    const std::vector<std::string> sensors = bag.getSensors();
    if (!readableNickname(controller, "controller")) {
        return kIntakeMalformed;
    }
    // Slot 0 belongs to the controller, which leaves kNicknameSlots - 1 for sensors. Names beyond
    // that are neither checked nor copied, so this bound must match the one in the copying loop
    // below.
    for (std::size_t s = 0; s < sensors.size() && s + 1 < kNicknameSlots; ++s) {
        if (!readableNickname(sensors[s], "sensor")) {
            return kIntakeMalformed;
        }
    }
    // Clearing comes after all the checks and before any copy: a refused name leaves the text
    // untouched, and the zeros end each name that putNickname copies.
    std::memset(args.text1, 0, kArgResetBytes);
    putNickname(args.text1, controller);
    for (std::size_t s = 0; s < sensors.size() && s + 1 < kNicknameSlots; ++s) {
        // The first sensor, s = 0, goes to slot 1, directly behind the controller's.
        putNickname(args.text1 + (s + 1) * kNicknameSlotSize, sensors[s]);
    }
    ZAN_LOG_INFO("Set nicknames params message");
    return kIntakeReady;
}

// ---- Operations ----

void setNetworkParams(OperationContext &c)
{
    const CommandLineArgs &args = c.args;
    c.ok = writeEach(c, {{CORVANE_IDX_PARAM_IP_ADDRESS, args.number1},
                         {CORVANE_IDX_PARAM_NETMASK, args.number2},
                         {CORVANE_IDX_PARAM_GATEWAY, args.number3},
                         {CORVANE_IDX_PARAM_PORT, args.number4},
                         {CORVANE_IDX_PARAM_ETH_CONFIG_MASK, kConfigMaskWritten}});
    // A failed write ends here without a commit, even when saving was requested.
    if (!c.ok || args.flag != 1) {
        return;
    }
    pauseAndCommit(c, "network-params", ErrorWord::SetNetworkError);
}

void getNetworkParams(OperationContext &c)
{
    CommandLineArgs &args = c.args;
    u32 mask = 0;
    c.ok = readEach(c, {{CORVANE_IDX_PARAM_IP_ADDRESS, &args.number1},
                        {CORVANE_IDX_PARAM_NETMASK, &args.number2},
                        {CORVANE_IDX_PARAM_GATEWAY, &args.number3},
                        {CORVANE_IDX_PARAM_PORT, &args.number4},
                        {CORVANE_IDX_PARAM_ETH_CONFIG_MASK, &mask}});
    if (!c.ok) {
        return;
    }
    NetworkParams bag = NetworkParams::fromVariables(args.number1, args.number2, args.number3, args.number4);
    bag.setConfigMask(mask);
    auto reply = std::make_unique<GetNetworkParamsReplyMessage>();
    reply->setParams(bag);
    c.reply = std::move(reply);
}

void setModbusParams(OperationContext &c)
{
    c.ok = writeEach(
        c, {{CORVANE_IDX_PARAM_MODBUS_ENABLE, c.args.number1}, {CORVANE_IDX_PARAM_MODBUS_PORT, c.args.number2}});
    // There is no save flag as with the network parameters: once both writes succeed, the commit
    // step always follows.
    if (!c.ok) {
        return;
    }
    pauseAndCommit(c, "modbus-params", ErrorWord::SetModbusError);
}

void getModbusParams(OperationContext &c)
{
    c.ok = readEach(
        c, {{CORVANE_IDX_PARAM_MODBUS_ENABLE, &c.args.number1}, {CORVANE_IDX_PARAM_MODBUS_PORT, &c.args.number2}});
    if (!c.ok) {
        return;
    }
    ModbusParams bag;
    // Any non-zero value read from the controller counts as enabled.
    bag.setEnable(c.args.number1 != 0);
    bag.setPort(c.args.number2);
    auto reply = std::make_unique<GetModbusParamsReplyMessage>();
    reply->setParams(bag);
    c.reply = std::move(reply);
}
void setNicknames(OperationContext &c)
{
    // Each copy fills all bytes but the last, so the final zero survives and nothing of the
    // previous name remains when the buffer is used again.
    char slot[kNicknameSlotSize] = {};
    std::memcpy(slot, c.args.text1, kNicknameLength);
    c.ok = c.manager().setNonSafeString(1, slot);
    if (!c.ok) {
        c.errorWord = ErrorWord::SetControlUnitNicknameError;
        return;
    }
    for (u32 s = 1; s < kNicknameSlots; ++s) {
        std::memcpy(slot, c.args.text1 + s * kNicknameSlotSize, kNicknameLength);
        // The controller's name is string 1, so slot s is string s + 1 and the first sensor has
        // string 2. Every slot is sent, including those the request gave no name for; a failure
        // leaves the earlier names written.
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
    // The length is bounded by the buffer, so the read stays inside it even if no zero byte is
    // found.
    bag.setController(std::string(text, strnlen(text, sizeof text)));
    std::vector<std::string> names;
    for (u32 s = 1; s < kNicknameSlots; ++s) {
        std::memset(text, 0, sizeof text);
        c.ok = c.manager().getNonSafeString(static_cast<u8>(s + 1), text);
        if (!c.ok) {
            c.errorWord = ErrorWord::GetSensorNicknameError;
            // Unlike a failure on the controller's name, which returns without a reply, this only
            // leaves the loop: the reply is still built with the names read so far, while ok stays
            // false and the error word is set.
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
    // The high part is written first; if the low part then fails, the new high part stays beside
    // the old low one. No commit is made here.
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
    // The address has 48 bits: the lower 16 of the high variable followed by all 32 of the low
    // one. The cast drops whatever the high variable holds above its 16 bits.
    const std::string text = formatMacAddress(static_cast<std::uint16_t>(c.args.number1), c.args.number2);
    ZAN_LOG_INFO(network ? "Preparing network params reply msg" : "Preparing fieldbus params reply msg");
    auto reply = std::make_unique<MacAddressReplyMessage>();
    reply->setInterfaceId(network ? 1 : 2);
    reply->setMacAddress(text);
    c.reply = std::move(reply);
}

} // namespace Corvane
