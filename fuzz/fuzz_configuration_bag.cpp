// The configuration bag against hostile input from both sides. Byte 0 picks the parameter revision (22 to 34)
// and byte 1 the direction:
//  - even: the rest is a "controller_cfg_set" params text; it is written as JSON, converted to the device record
//    and merged into a copy of itself, and its CIP settings are converted to their record;
//  - odd: the rest fills the device record (parameters, fields, revision words, status) and the CIP record; both
//    are converted to their bags, written as JSON text and, for the configuration, read back and sent again.
// Library type errors are the documented refusal of a wrong-typed member; a crash, a sanitizer report or a CIP
// name without its terminating zero is a finding.
#include "CapabilityFlags.h"
#include "CipFieldbusParams.h"
#include "CommandFactory.h"
#include "ConfigurationParams.h"
#include "JsonText.h"
#include "RawSystemConfiguration.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

using Corvane::CipFieldbusParams;
using Corvane::CipFieldbusRecord;
using Corvane::ConfigurationParams;
using Corvane::RawSystemConfiguration;
using nlohmann::json;

class Bytes {
public:
    Bytes(const std::uint8_t *data, std::size_t size) : _data(data), _size(size) {}

    // Copies as many bytes as are left into the object; the rest stays as it was.
    template <class T>
    void fill(T &object)
    {
        const std::size_t count = std::min(sizeof(T), _size - _offset);
        std::memcpy(&object, _data + _offset, count);
        _offset += count;
    }

private:
    const std::uint8_t *_data;
    std::size_t _size;
    std::size_t _offset = 0;
};

void checkNames(const CipFieldbusRecord &record)
{
    if (record.domainName[sizeof record.domainName - 1] != 0 || record.hostName[sizeof record.hostName - 1] != 0) {
        std::abort();
    }
}

void fromRequest(const std::string &text)
{
    json params;
    if (Corvane::parseJsonText(text.c_str(), params) != Corvane::PARSE_JSON_OK) {
        return;
    }
    try {
        ConfigurationParams bag;
        bag.parse(&params);
        json out = json::object();
        bag.toJson(out);
        (void)Corvane::toJsonText(out);
        auto record = std::make_unique<RawSystemConfiguration>();
        (void)bag.getSystemConfig(*record);
        ConfigurationParams stored = bag;
        stored.update(bag);
        CipFieldbusParams cip;
        if (bag.getCipFieldbusParams(cip)) {
            CipFieldbusRecord cipRecord;
            (void)cip.getToDevice(cipRecord);
            checkNames(cipRecord);
        }
    } catch (const json::exception &) {
    }
}

void fromDevice(Bytes bytes)
{
    auto record = std::make_unique<RawSystemConfiguration>();
    bytes.fill(record->params);
    bytes.fill(record->fieldSetCrcs);
    bytes.fill(record->controllerRevisions);
    bytes.fill(record->sensorRevisions);
    bytes.fill(record->sensorInternalFirmware);
    bytes.fill(record->statusSnapshot);
    bytes.fill(record->environmentalRobustness2);
    bytes.fill(record->fieldSets);
    CipFieldbusRecord cipRecord;
    bytes.fill(cipRecord);
    std::uint8_t addressCount = 0;
    bytes.fill(addressCount);
    Corvane::capabilityFlags.fieldbusParamCount = addressCount;

    ConfigurationParams bag;
    (void)bag.setFromSystemConfig(*record);
    json out = json::object();
    bag.toJson(out);
    const json reread = json::parse(Corvane::toJsonText(out));
    ConfigurationParams request;
    request.parse(&reread);
    auto written = std::make_unique<RawSystemConfiguration>();
    (void)request.getSystemConfig(*written);

    const CipFieldbusParams cip = CipFieldbusParams::setFromDevice(cipRecord);
    json cipOut = json::object();
    cip.toJson(cipOut);
    (void)Corvane::toJsonText(cipOut);
    CipFieldbusRecord cipBack;
    (void)cip.getToDevice(cipBack);
    checkNames(cipBack);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    Corvane::ComSessionState session;
    session.paramVers = 22 + data[0] % 13;
    Corvane::refreshCapabilityFlags(session, Corvane::capabilityFlags);
    if (data[1] % 2 == 0) {
        fromRequest(std::string(reinterpret_cast<const char *>(data + 2), size - 2));
    } else {
        fromDevice(Bytes(data + 2, size - 2));
    }
    return 0;
}
