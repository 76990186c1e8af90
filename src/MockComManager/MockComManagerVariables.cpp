// Variables: controller parameters by range or one at a time, kept in the device file, sensor variables, boot
// variables, and the waits built on them (configuration ready, sensors connected).
#include "MockComManager.h"
#include "MockComManagerInternal.h"

#include "ConfigurationParamTable.h"
#include "ConfigurationParams.h"
#include "ConfigurationValueRanges.h"
#include "DynamicConfigParam.h"
#include "FieldbusParams.h"
#include "GenericParam.h"
#include "ModbusParams.h"
#include "NetworkParams.h"
#include "NicknamesParams.h"
#include "ParserAndFormatters.h"
#include "SensorDynamicConfigParam.h"
#include "SensorFieldV0Param.h"
#include "ZANControllerVariables.h"
#include "ZANPayload.h"
#include "ZANPayloadStatus.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <vector>

namespace Corvane {

using namespace MockDetail;

namespace {

// The communication settings the device file keeps, as the controller variables that hold them (Modbus, network
// and fieldbus); false for any other variable.
bool communicationVariable(const ConfigurationParams &config, std::uint32_t id, u32 &value)
{
    // The results of the reads here are not checked, and true means that the variable belongs to
    // this group, not that a value was found. Callers should set `value` beforehand, as
    // getVariable does with 0.
    if (id == CORVANE_IDX_PARAM_MODBUS_ENABLE || id == CORVANE_IDX_PARAM_MODBUS_PORT) {
        ModbusParams modbus;
        tolerant([&] { return config.getModbusParams(modbus); });
        bool enable = false;
        if (id == CORVANE_IDX_PARAM_MODBUS_ENABLE) {
            tolerant([&] { return modbus.getEnable(enable); });
            value = enable ? 1 : 0;
        } else {
            tolerant([&] { return modbus.getPort(value); });
        }
        return true;
    }
    // Relies on the numbering of the variables: the ids up to the gateway are addresses kept as
    // text, and those after it are plain numbers.
    if (id >= CORVANE_IDX_PARAM_IP_ADDRESS && id <= CORVANE_IDX_PARAM_ETH_CONFIG_MASK) {
        NetworkParams net;
        tolerant([&] { return config.getNetworkParams(net); });
        if (id <= CORVANE_IDX_PARAM_GATEWAY) {
            const std::string text = id == CORVANE_IDX_PARAM_IP_ADDRESS ? net.getIpAddress()
                                     : id == CORVANE_IDX_PARAM_NETMASK  ? net.getNetmask()
                                                                        : net.getGateway();
            // The file keeps the address as text while the controller variable is a 32-bit number;
            // writeCommunicationVariable converts the other way with formatIpAddress.
            parseIpAddress(text, &value);
        } else {
            tolerant([&] {
                return id == CORVANE_IDX_PARAM_PORT ? net.getPort(value) : net.getUInt32("config_mask", value);
            });
        }
        return true;
    }
    if (id >= CORVANE_IDX_PARAM_FIELDBUS_ADDRESS_FIRST && id <= CORVANE_IDX_PARAM_FIELDBUS_ENDIANNESS) {
        FieldbusParams fieldbus;
        tolerant([&] { return config.getFieldbusParams(fieldbus); });
        if (id == CORVANE_IDX_PARAM_FIELDBUS_ENDIANNESS) {
            tolerant([&] { return fieldbus.getEndianness(value); });
            return true;
        }
        std::vector<GenericParam> addresses;
        tolerant([&] { return fieldbus.getFAddresses(addresses); });
        // An address the device does not have keeps the caller's value and still counts as
        // handled. With two addresses stored, the variable at offset 2 is read as 0 through
        // getVariable.
        if (id - CORVANE_IDX_PARAM_FIELDBUS_ADDRESS_FIRST < addresses.size()) {
            tolerant([&] { return addresses[id - CORVANE_IDX_PARAM_FIELDBUS_ADDRESS_FIRST].getValue(value); });
        }
        return true;
    }
    return false;
}

// The row of a simple parameter that the mock keeps as the configuration member the record conversions use.
template <std::size_t Index>
const ConfigurationTable::ConfigurationParam &rowOf()
{
    // Stops the build for an index without a row, so the pointer below needs no test at run time.
    static_assert(ConfigurationTable::hasRow(Index), "not a parameter of the table");
    return *ConfigurationTable::paramAt(Index);
}

// The communication sub-objects of a configuration under change: read once, then written back whole each
// time one of their variables changes.
struct CommunicationParts {
    // The parts are read from `working`, so it must already hold the device's configuration. A
    // part that cannot be read does not stop the others from being read.
    explicit CommunicationParts(const ConfigurationParams &working)
    {
        tolerant([&] { return working.getNetworkParams(net); });
        tolerant([&] { return working.getModbusParams(modbus); });
        tolerant([&] { return working.getFieldbusParams(fieldbus); });
    }

    // These copies collect the changes of one setVariable call. Setting address and then netmask
    // changes the same `net` twice, so the second write back still contains the first change.
    NetworkParams net;
    ModbusParams modbus;
    FieldbusParams fieldbus;
};

// The file keeps a port as the number it is given; a controller's port is 16 bits. True (with an error line)
// for a port variable beyond that.
bool portRefused(std::uint32_t id, u32 v)
{
    // Covers both port variables, the Modbus port and the network port; any other id passes
    // whatever its value.
    if ((id == CORVANE_IDX_PARAM_MODBUS_PORT || id == CORVANE_IDX_PARAM_PORT) &&
        !ValueRanges::fits(nlohmann::json(v), ValueRanges::kPort)) {
        ZAN_LOG_ERROR("Port %?i out of range refused", v);
        return true;
    }
    return false;
}

// NotCommunication is no failure: setVariable moves on to the next id. Refused makes it give up
// the whole range.
enum class CommunicationWrite { Written, NotCommunication, Refused };

// A fieldbus address variable, refused (with an error line) when the device has no such address.
bool writeFieldbusAddress(ConfigurationParams &working, FieldbusParams &fieldbus, std::uint32_t id, u32 v)
{
    // Read from `fieldbus`, which already holds the addresses written earlier in the same call, so
    // writing several in a row adds up.
    std::vector<GenericParam> addresses;
    tolerant([&] { return fieldbus.getFAddresses(addresses); });
    const std::size_t index = id - CORVANE_IDX_PARAM_FIELDBUS_ADDRESS_FIRST;
    if (index >= addresses.size()) {
        // The message counts addresses from 1, while the index counts from 0.
        ZAN_LOG_ERROR("No fieldbus address %?i on the mock device", static_cast<std::uint32_t>(index + 1));
        return false;
    }
    addresses[index].setValue(static_cast<std::uint16_t>(v));
    fieldbus.setFAddresses(addresses);
    working.setFieldbusParams(fieldbus);
    return true;
}

// Writes a Modbus, network or fieldbus variable into its sub-object and the sub-object into `working`.
CommunicationWrite writeCommunicationVariable(ConfigurationParams &working, CommunicationParts &parts, std::uint32_t id,
                                              u32 v)
{
    if (id == CORVANE_IDX_PARAM_MODBUS_ENABLE) {
        // The value 1 alone switches Modbus on; any other number, such as 2, switches it off.
        parts.modbus.setEnable(v == 1);
        working.setModbusParams(parts.modbus);
    } else if (id == CORVANE_IDX_PARAM_MODBUS_PORT) {
        parts.modbus.setPort(v);
        working.setModbusParams(parts.modbus);
    } else if (id >= CORVANE_IDX_PARAM_IP_ADDRESS && id <= CORVANE_IDX_PARAM_GATEWAY) {
        const std::string address = formatIpAddress(v);
        if (id == CORVANE_IDX_PARAM_IP_ADDRESS) {
            parts.net.setIpAddress(address);
        } else if (id == CORVANE_IDX_PARAM_NETMASK) {
            parts.net.setNetmask(address);
        } else {
            parts.net.setGateway(address);
        }
        working.setNetworkParams(parts.net);
    } else if (id == CORVANE_IDX_PARAM_PORT) {
        parts.net.setPort(v);
        working.setNetworkParams(parts.net);
    } else if (id >= CORVANE_IDX_PARAM_FIELDBUS_ADDRESS_FIRST && id <= CORVANE_IDX_PARAM_FIELDBUS_ADDRESS_FIRST + 15) {
        if (!writeFieldbusAddress(working, parts.fieldbus, id, v)) {
            return CommunicationWrite::Refused;
        }
    } else if (id == CORVANE_IDX_PARAM_FIELDBUS_ENDIANNESS) {
        parts.fieldbus.setEndianness(v);
        working.setFieldbusParams(parts.fieldbus);
    } else {
        // Nothing has been changed in `working` or `parts` on this path.
        return CommunicationWrite::NotCommunication;
    }
    return CommunicationWrite::Written;
}

// Gives each of the first `count` sensors of a field set its id and its four fields, adding defaults for any
// the field set lacks.
template <class DefaultField>
void fillSensorParts(DynamicConfigParam &config, std::uint32_t count, DefaultField defaultField)
{
    // The list is extended but not shortened: with one entry and a count of 3 two entries are
    // added, and with four entries and a count of 2 the last two stay as they are.
    std::vector<SensorDynamicConfigParam> parts;
    tolerant([&] { return config.getSensorDynamicConfigs(parts); });
    while (parts.size() < count) {
        parts.emplace_back();
    }
    for (std::uint32_t k = 1; k <= count; ++k) {
        SensorDynamicConfigParam &part = parts[k - 1];
        // The id follows from the place in the list and overwrites a stored one, so entry 0
        // becomes sensor 1.
        part.setSensorId(static_cast<std::uint8_t>(k));
        std::vector<SensorFieldV0Param> fields;
        tolerant([&] { return part.getSensorsFields(fields); });
        // Fields already present are kept. A sensor with two fields receives defaults with the ids
        // 3 and 4.
        while (fields.size() < 4) {
            const auto fieldId = static_cast<std::uint8_t>(fields.size() + 1);
            fields.push_back(defaultField(fieldId));
        }
        part.setSensorsFields(fields);
    }
    // The lists above are copies, so without this write the configuration would not change.
    config.setSensorDynamicConfigs(parts);
}

// A nickname place for each of `count` sensors (the controller's nickname is a member of its own).
void growNicknames(ConfigurationParams &working, std::uint32_t count)
{
    NicknamesParams nicknames;
    tolerant([&] { return working.getNicknamesParams(nicknames); });
    std::vector<std::string> names;
    // getSensors hands back the names themselves rather than a success flag, so the lambda
    // supplies the flag.
    tolerant([&] {
        names = nicknames.getSensors();
        return true;
    });
    // Existing names are kept and the new places are empty strings. A lower sensor count does not
    // remove names, and nothing is written back when there are enough places.
    if (names.size() < count) {
        names.resize(count);
        nicknames.setSensors(names);
        working.setNicknamesParams(nicknames);
    }
}

} // namespace

// Reports 0 for any variable, without looking at the configuration.
bool MockComManager::getVariableLegacy(u8, int, u32 *value)
{
    if (value != nullptr) {
        *value = 0;
    }
    return true;
}

// Fills one entry per id, starting at values[0] for `first`, so the caller must provide last -
// first + 1 entries: ids 10 to 12 need three. On the early false nothing is written.
bool MockComManager::getVariable(u8 first, u8 last, u32 *values)
{
    if (values == nullptr || last < first || !configuration) {
        return false;
    }
    const ConfigurationParams &config = *configuration;
    bool ok = true;
    // The counter is wider than the u8 bounds, so a range ending at 255 still ends; a u8 counter
    // would wrap to 0 and go on.
    for (std::uint32_t id = first; id <= last; ++id) {
        u32 &value = values[id - first];
        // Cleared first, so an id that is unknown or cannot be read reports 0 instead of what the
        // caller's array held.
        value = 0;
        switch (id) {
        case CORVANE_IDX_PARAM_NUM_SENSORS:
            // The read stands before `&& ok` so that it still runs after an earlier variable has
            // failed; the other way round it would be skipped.
            ok = uint32Of(config, "num_sensors", value) && ok;
            // Keeps the reported count within what the payload can carry, even if the
            // configuration holds a larger number.
            value = std::min<std::uint32_t>(value, ZAN_PAYLOAD_SENSORS);
            break;
        case CORVANE_IDX_PARAM_CONTROLLER_ID:
            value = parseShortSerialNumber(textOf(config, rowOf<CORVANE_IDX_PARAM_CONTROLLER_ID>().member));
            break;
        case CORVANE_IDX_PARAM_SENSOR_MODEL: {
            std::int32_t family = 0;
            const bool parsed = parseSensorsModel(family);
            value = parsed ? static_cast<u32>(family) : 0;
            ok = parsed && ok;
            break;
        }
        case CORVANE_IDX_PARAM_PASSWORD_SET: {
            std::uint32_t passwordSet = 0;
            const bool present = uint32Of(config, rowOf<CORVANE_IDX_PARAM_PASSWORD_SET>().member, passwordSet);
            // Any stored number other than 0 is reported as 1.
            value = passwordSet != 0 ? 1 : 0;
            ok = present && ok;
            break;
        }
        // The return value is dropped on purpose of the range read: an id outside the
        // communication group reads as 0 and does not make the call fail.
        default: communicationVariable(config, id, value); break;
        }
    }
    // False means that at least one of the checked variables could not be read; the rest of the
    // range has been filled all the same.
    return ok;
}

// Changes `working` alone, and the caller decides whether it replaces the device's configuration.
// The limit is tested before the first change.
bool MockComManager::writeSensorCount(ConfigurationParams &working, std::uint32_t count)
{
    if (count > ZAN_PAYLOAD_SENSORS) {
        ZAN_LOG_ERROR("Number of sensors %?i above %?i refused", count, ZAN_PAYLOAD_SENSORS);
        return false;
    }
    working.setNumSensors(count);
    std::int32_t family = SensorFamilyUlvarV2;
    // The model text decides which default fields new sensors get. The result is not checked, and
    // `family` goes in with a usable starting value.
    parseSensorFamily(textOf(working, "sensors_model"), &family);
    std::vector<DynamicConfigParam> configs;
    // Field sets that cannot be read are left alone, while the sensor count and the nicknames are
    // still brought up to date.
    if (tolerant([&] { return working.getDynamicConfigs(configs); })) {
        for (DynamicConfigParam &config : configs) {
            fillSensorParts(config, count,
                            [family](std::uint8_t fieldId) { return makeDefaultField(fieldId, family); });
        }
        working.setDynamicConfigs(configs);
    }
    growNicknames(working, count);
    return true;
}

// Takes one value per id, values[0] belonging to `first`. The range is applied as a whole: a
// refused port, sensor count or fieldbus address ends the call before the copy replaces the
// configuration, so earlier ids of the range are dropped too.
bool MockComManager::setVariable(u8 first, u8 last, const u32 *values)
{
    return guarded([&]() -> bool {
        if (values == nullptr || last < first || !configuration) {
            return false;
        }
        const std::uint32_t firstId = std::min<std::uint32_t>(first, CORVANE_IDX_PARAM_HIGHEST);
        // A range that starts at or below the highest parameter and runs past it is cut there, and
        // the surplus values are not read.
        const std::uint32_t lastId = std::min<std::uint32_t>(last, CORVANE_IDX_PARAM_HIGHEST);

        // Worked on a copy: a refused value leaves the device as it was.
        ConfigurationParams working = *configuration;
        // Built once before the loop, so that all ids of the range work on the same sub-objects.
        CommunicationParts parts(working);

        bool subObjectWritten = false;
        for (std::uint32_t id = firstId; id <= lastId; ++id) {
            const u32 v = values[id - firstId];
            // Tested before any write for this id, because writeCommunicationVariable stores a
            // port without a check of its own.
            if (portRefused(id, v)) {
                return false;
            }
            if (id == CORVANE_IDX_PARAM_NUM_SENSORS) {
                if (!writeSensorCount(working, v)) {
                    return false;
                }
            } else if (id == CORVANE_IDX_PARAM_EXPECTED_SENSOR_MODEL_TYPE) {
                ConfigurationTable::toBag(working, rowOf<CORVANE_IDX_PARAM_EXPECTED_SENSOR_MODEL_TYPE>(), v);
            } else if (id == CORVANE_IDX_PARAM_SENSOR_MODEL) {
                ConfigurationTable::toBag(working, rowOf<CORVANE_IDX_PARAM_SENSOR_MODEL>(), v);
            } else {
                const CommunicationWrite written = writeCommunicationVariable(working, parts, id, v);
                if (written == CommunicationWrite::Refused) {
                    return false;
                }
                // Stays true once a communication variable has been written, whatever ids follow
                // it. An id that belongs to no known group is passed over without an error.
                subObjectWritten = subObjectWritten || written == CommunicationWrite::Written;
            }
        }
        *configuration = working;
        // A sensor count or sensor model alone ends here: it changes the configuration in memory
        // and does not trigger a save.
        if (!subObjectWritten) {
            return true;
        }
        // The configuration in memory has been replaced by now, so a save that fails makes the
        // call return false but does not take the new values back.
        return saveDeviceFile(*configuration, false, true);
    });
}

// Reports 0 for any sensor and variable; setVariableSensor keeps nothing that could be read back
// here.
bool MockComManager::getVariableSensor(u8, u8, u32 *value)
{
    if (value != nullptr) {
        *value = 0;
    }
    return true;
}

bool MockComManager::setVariableSensor(u8, u8, u32)
{
    return true;
}

// Reports failure and leaves both outputs untouched, so callers must not read them afterwards.
bool MockComManager::getVariableWithStatus(u8, u32 *, u32 *)
{
    return false;
}

// The result is 0 whatever setBootVariable was given, since that call stores nothing.
bool MockComManager::getBootVariable(u8, u8, u8, u32 *result)
{
    if (result != nullptr) {
        *result = 0;
    }
    return true;
}

bool MockComManager::setBootVariable(u8, u32)
{
    return true;
}

bool MockComManager::getConfigState(u32 *value)
{
    if (value != nullptr) {
        *value = 0;
    }
    return true;
}

// Answers at once without waiting or looking at its arguments; a configuration change is therefore
// followed by no delay here.
bool MockComManager::checkReadyState(u32, u32)
{
    return true;
}

// Reports success for any arguments, independent of the sensor count in the configuration.
bool MockComManager::checkSensorsState(u8, u8, u32)
{
    return true;
}

} // namespace Corvane
