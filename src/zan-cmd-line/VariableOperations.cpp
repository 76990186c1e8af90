/*
 * Carries variable requests in two stages. The fill functions copy a message's ids and values into
 * the slots of CommandLineArgs, and the operations then hand those slots to the manager and leave
 * the outcome in the OperationContext, reads adding a reply. A fill must therefore run before its
 * operation. Both stages share the table text4: a single controller variable uses slot 0, while
 * the every-sensor requests use slot sensor id minus one. Those operations first ask the
 * controller how many sensors it has, and the write also goes back to the message, because the
 * table alone cannot show which slots the request filled.
 */
#include "VariableOperations.h"

#include "ConfigurationValueRanges.h"
#include "ErrorWords.h"
#include "GetMultipleSensorVariableReplyMessage.h"
#include "GetSensorVariableReplyMessage.h"
#include "GetVariableReplyMessage.h"
#include "Log.h"
#include "RequestIntake.h"
#include "SensorCount.h"
#include "SensorVariableParam.h"
#include "ZANControllerVariables.h"
#include "ZANPayloadStatus.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace Corvane {

namespace {

// The sensor id of an item as the request gives it, unwrapped; none when absent or not a node id of the bus.
std::optional<std::uint32_t> sensorIdOf(const SensorVariableParam &item)
{
    const auto found = item.getMap().find("sensor_id");
    if (found == item.getMap().end()) {
        return std::nullopt;
    }
    const InputMessage::Number number = InputMessage::toNumber(found->second);
    // Zero is refused because callers index with id minus one, which would wrap around for an
    // unsigned 0.
    if (number.negative || number.bits == 0 || number.bits > kArgValueCount) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(number.bits);
}

// True when the items name each sensor 1 to `count` once, each with its value.
bool oneValuePerSensor(const std::vector<SensorVariableParam> &items, std::uint32_t count)
{
    // With the size equal to `count`, ids in range and no repeats, no sensor can be left out. For
    // a count of 3, ids 1, 3, 3 fail at the second 3, since seen[2] is already true.
    if (items.size() != count) {
        return false;
    }
    std::array<bool, ZAN_PAYLOAD_SENSORS> seen{};
    for (const SensorVariableParam &item : items) {
        const std::optional<std::uint32_t> id = sensorIdOf(item);
        // The order matters: the id must exist and be at most `count` before it may index `seen`.
        if (!id || *id > count || seen[*id - 1] || !item.has("value")) {
            return false;
        }
        seen[*id - 1] = true;
    }
    return true;
}

// The number of sensors the controller reports, at most six; none, and the operation failed, when it cannot be
// read.
std::optional<std::uint32_t> sensorCount(OperationContext &c)
{
    const std::optional<u32> reported = readReportedSensorCount(c.manager());
    if (!reported) {
        c.ok = false;
        c.errorWord = ErrorWord::GetSensorNumError;
        return std::nullopt;
    }
    // number2 keeps the count as reported, while the caller gets the limited one: 8 reported
    // leaves 8 here and returns 6.
    c.args.number2 = *reported;
    return sensorPlaces(*reported);
}

} // namespace

int fillVarGet(GetVariableMessage &message, CommandLineArgs &args)
{
    args.number1 = message.getId();
    // The id goes into both slots because readVariable passes the two to getVariable; its reply
    // then takes text4[0] alone.
    args.number2 = message.getId();
    ZAN_LOG_INFO("Get var %?i", args.number1);
    return kIntakeReady;
}

int fillVarSet(SetVariableMessage &message, CommandLineArgs &args)
{
    args.number1 = message.getId();
    args.number2 = message.getId();
    // Checked before the cast below, which would silently drop the bits above 32.
    if (!message.valueFits()) {
        ZAN_LOG_ERROR("Value of variable %?i out of range", args.number1);
        return kIntakeMalformed;
    }
    args.text4[0] = static_cast<std::uint32_t>(message.getValue());
    ZAN_LOG_INFO("Set var %?i", args.number1);
    return kIntakeReady;
}

int fillSensorVarGet(GetSensorVariableMessage &message, CommandLineArgs &args)
{
    args.number1 = message.getNodeId();
    args.number2 = message.getVarId();
    ZAN_LOG_INFO("Get sensor var %?i of node ID %?i", args.number2, args.number1);
    return kIntakeReady;
}

int fillMultipleSensorVarSet(SetMultipleSensorVariableMessage &message, CommandLineArgs &args)
{
    args.number1 = static_cast<std::uint32_t>(message.getVarId());
    const std::vector<SensorVariableParam> items = message.getValues();
    // Capped at ZAN_PAYLOAD_SENSORS, so this may be less than the items given; oneValuePerSensor
    // later compares the true size.
    args.number3 = static_cast<std::uint32_t>(std::min<std::size_t>(items.size(), ZAN_PAYLOAD_SENSORS));
    // The value table was emptied for this request; ids outside it are left to the operation, which refuses them.
    for (const SensorVariableParam &item : items) {
        // A value beyond the variable's 32 bits would be written as its low bits.
        if (!ValueRanges::fits(item, std::span(&ValueRanges::kVariableValue, 1), "value")) {
            ZAN_LOG_ERROR("Value of sensor variable %?i out of range", args.number1);
            return kIntakeMalformed;
        }
        const std::optional<std::uint32_t> id = sensorIdOf(item);
        std::uint32_t value = 0;
        // An item without a usable id or value is skipped here, not refused. Of two items with the
        // same id, the later value stays in the table, and the write then refuses the request as a
        // duplicate.
        if (id && item.getValue(value)) {
            args.text4[*id - 1] = value;
        }
    }
    ZAN_LOG_INFO("Set sensor var %?i for all node ids", args.number1);
    return kIntakeReady;
}

int fillMultipleSensorVarGet(GetMultipleSensorVariableMessage &message, CommandLineArgs &args)
{
    args.number1 = static_cast<std::uint32_t>(message.getVarId());
    ZAN_LOG_INFO("Get sensor var %?i for all node ids", args.number1);
    return kIntakeReady;
}

void readVariable(OperationContext &c)
{
    CommandLineArgs &args = c.args;
    c.ok = c.manager().getVariable(static_cast<u8>(args.number1), static_cast<u8>(args.number2), args.text4.data());
    if (!c.ok) {
        ZAN_LOG_WARNING("Var get NOT ok");
        return;
    }
    auto reply = std::make_unique<GetVariableReplyMessage>();
    reply->setId(static_cast<std::uint8_t>(args.number1));
    reply->setValue(args.text4[0]);
    c.reply = std::move(reply);
}

void writeVariable(OperationContext &c)
{
    CommandLineArgs &args = c.args;
    c.ok = c.manager().setVariable(static_cast<u8>(args.number1), static_cast<u8>(args.number2), args.text4.data());
}

void readSensorVariable(OperationContext &c)
{
    CommandLineArgs &args = c.args;
    u32 value = 0;
    c.ok = c.manager().getVariableSensor(static_cast<u8>(args.number1), static_cast<u8>(args.number2), &value);
    // Stored before the outcome is tested, so number3 is overwritten on a failed read too.
    args.number3 = value;
    if (!c.ok) {
        return;
    }
    auto reply = std::make_unique<GetSensorVariableReplyMessage>();
    reply->setNodeId(args.number1);
    reply->setVarId(args.number2);
    reply->setValue(value);
    c.reply = std::move(reply);
}

// Checks the whole request against the controller's count before the first write, so a mismatch
// changes no sensor.
void writeVariableOfEverySensor(OperationContext &c)
{
    CommandLineArgs &args = c.args;
    const std::optional<std::uint32_t> count = sensorCount(c);
    if (!count) {
        return;
    }
    const auto *message = c.message<SetMultipleSensorVariableMessage>();
    // The null test must come before `message` is dereferenced; a wrong count, a missing message
    // and a repeated or missing sensor all give the same error word.
    if (*count != args.number3 || message == nullptr || !oneValuePerSensor(message->getValues(), *count)) {
        c.ok = false;
        c.errorWord = ErrorWord::InvalidSensorNumError;
        return;
    }
    c.ok = true;
    for (std::uint32_t s = 1; s <= *count; ++s) {
        // The first failure ends the loop with nothing rolled back: if sensor 3 of 4 fails, 1 and
        // 2 keep the new value and 4 is not tried.
        if (!c.manager().setVariableSensor(static_cast<u8>(s), static_cast<u8>(args.number1), args.text4[s - 1])) {
            c.ok = false;
            c.errorWord = ErrorWord::SetSensorVariableError;
            return;
        }
    }
}

void readVariableOfEverySensor(OperationContext &c)
{
    CommandLineArgs &args = c.args;
    const std::optional<std::uint32_t> count = sensorCount(c);
    if (!count) {
        return;
    }
    c.ok = true;
    for (std::uint32_t s = 1; s <= *count; ++s) {
        if (!c.manager().getVariableSensor(static_cast<u8>(s), static_cast<u8>(args.number1), &args.text4[s - 1])) {
            c.ok = false;
            c.errorWord = ErrorWord::GetSensorVariableError;
            // Leaves only the loop, so the reply is still built while c.ok stays false and the
            // error word is kept.
            break;
        }
    }
    // Made after a failure too: the sensors not read report what the table held.
    std::vector<SensorVariableParam> items(*count);
    for (std::uint32_t s = 1; s <= *count; ++s) {
        items[s - 1].setSensorId(static_cast<std::uint8_t>(s));
        items[s - 1].setValue(args.text4[s - 1]);
    }
    auto reply = std::make_unique<GetMultipleSensorVariableReplyMessage>();
    reply->setVarId(args.number1);
    reply->setValues(items);
    c.reply = std::move(reply);
}

} // namespace Corvane
