// The configuration bag's conversions as fuzz runs, shared by fuzz_config_<conversion> (one conversion each)
// and fuzz_configuration_bag (any of them, chosen by an input byte). Include from one file per program only.
//
// Each run starts with byte 0, which picks the parameter revision that the capability flags follow: any from the
// oldest whose configuration record the tools read to the newest served (22 to 35), so the same input after
// another first byte reaches each revision's record.
// Library type errors are the documented refusal of a wrong-typed member; a crash, a sanitizer report, a CIP
// name without its terminating zero, written text that reads back as another bag, a reply's text other than its
// tree's, or a field written from the record other than its field bag writes it is a finding.
#pragma once

#include "CapabilityFlags.h"
#include "CipFieldbusParams.h"
#include "CipFieldbusRecord.h"
#include "ComSessionState.h"
#include "CommandFactory.h"
#include "ConfigurationParams.h"
#include "ConfigurationReplyText.h"
#include "JsonText.h"
#include "OutputMessage.h"
#include "RawSystemConfiguration.h"
#include "ZANControllerVariables.h"
#include "ZANParameterRevisions.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

// Each run builds and frees about a megabyte of small JSON nodes. With the default quarantine of 256 MB every
// run touches fresh memory, which costs more than the conversion; 16 MB still holds the blocks freed in the
// last several runs, so a use after free within a run is still caught.
extern "C" const char *__asan_default_options()
{
    return "quarantine_size_mb=16";
}

namespace ConfigurationFuzz {

// A real request is a few kilobytes; a larger input only makes each run slower without new paths.
inline constexpr std::size_t kMaxInput = 16 * 1024;

inline constexpr std::uint32_t kFirstRevision = kConfigurationRecordRevision;
inline constexpr std::uint32_t kRevisions = Corvane::kMaxSupportedParamVers - kFirstRevision + 1;

// Byte 0 picks the parameter revision; returns the rest of the input.
inline std::string_view selectRevision(const std::uint8_t *data, std::size_t size)
{
    Corvane::ComSessionState session;
    session.paramVers = kFirstRevision + data[0] % kRevisions;
    Corvane::refreshCapabilityFlags(session, Corvane::capabilityFlags);
    return std::string_view(reinterpret_cast<const char *>(data + 1), size - 1);
}

class Bytes {
public:
    explicit Bytes(std::string_view data) : _data(data) {}

    // Copies as many bytes as are left into the object; the rest stays as it was.
    template <class T>
    void fill(T &object)
    {
        const std::size_t count = std::min(sizeof(T), _data.size() - _offset);
        std::memcpy(&object, _data.data() + _offset, count);
        _offset += count;
    }

private:
    std::string_view _data;
    std::size_t _offset = 0;
};

// A CIP name without its terminating zero would be read past its end by every later user.
inline void checkCipNames(const Corvane::CipFieldbusRecord &record)
{
    if (record.domainName[sizeof record.domainName - 1] != 0 || record.hostName[sizeof record.hostName - 1] != 0) {
        std::abort();
    }
}

inline bool parse(std::string_view text, nlohmann::json &out)
{
    const std::string terminated(text);
    return Corvane::parseJsonText(terminated.c_str(), out) == Corvane::PARSE_JSON_OK;
}

// One record for every run: a fresh 40 KB record per run would cost more than a conversion.
inline Corvane::RawSystemConfiguration &clearedRecord()
{
    static Corvane::RawSystemConfiguration record;
    static const Corvane::RawSystemConfiguration empty;
    record = empty;
    return record;
}

// The text a reply writes of the bag must be the compact text of the bag's tree, or fail with the same error.
inline void checkReplyText(const Corvane::ConfigurationParams &bag, const nlohmann::json &tree)
{
    std::string expected;
    std::string expectedError;
    try {
        expected = Corvane::OutputMessage::writeCompact(tree);
    } catch (const nlohmann::json::exception &e) {
        expectedError = e.what();
    }
    std::string text;
    std::string error;
    try {
        text = Corvane::Testing::configurationReplyParams(bag);
    } catch (const nlohmann::json::exception &e) {
        error = e.what();
    }
    if (error != expectedError || (error.empty() && text != expected)) {
        std::abort();
    }
}

// Request text to bag: the "params" of a "controller_cfg_set" parsed into the bag and written back as JSON
// text, which must read back as the same bag; its reply text must be that of its tree.
inline void requestToBag(std::string_view text)
{
    nlohmann::json params;
    if (!parse(text, params)) {
        return;
    }
    try {
        Corvane::ConfigurationParams bag;
        bag.parse(std::move(params));
        nlohmann::json out = nlohmann::json::object();
        bag.toJson(out);
        const std::string written = Corvane::toJsonText(out);
        checkReplyText(bag, out);

        nlohmann::json reread;
        if (!parse(written, reread)) {
            std::abort();
        }
        Corvane::ConfigurationParams again;
        again.parse(std::move(reread));
        nlohmann::json outAgain = nlohmann::json::object();
        again.toJson(outAgain);
        if (Corvane::toJsonText(outAgain) != written) {
            std::abort();
        }
    } catch (const nlohmann::json::exception &) {
    }
}

// Bag to record: a bag parsed from request text converted to the system-configuration record, and its CIP
// settings to the CIP record.
inline void bagToRecord(std::string_view text)
{
    nlohmann::json params;
    if (!parse(text, params)) {
        return;
    }
    Corvane::RawSystemConfiguration &record = clearedRecord();
    try {
        Corvane::ConfigurationParams bag;
        bag.parse(std::move(params));
        (void)bag.getSystemConfig(record);
        Corvane::CipFieldbusParams cip;
        if (bag.getCipFieldbusParams(cip)) {
            Corvane::CipFieldbusRecord cipRecord;
            (void)cip.getToDevice(cipRecord);
            checkCipNames(cipRecord);
        }
    } catch (const nlohmann::json::exception &) {
    }
}

// The mock device's merge: the stored configuration's text, a zero byte, and the received one's (without a
// zero byte both are the same text); the merged bag is written as JSON text.
inline void merge(std::string_view texts)
{
    const std::size_t split = texts.find('\0');
    const std::string_view storedText = texts.substr(0, split);
    const std::string_view receivedText = split == std::string_view::npos ? texts : texts.substr(split + 1);
    nlohmann::json stored;
    nlohmann::json received;
    if (!parse(storedText, stored) || !parse(receivedText, received)) {
        return;
    }
    try {
        Corvane::ConfigurationParams device;
        device.parse(std::move(stored));
        Corvane::ConfigurationParams request;
        request.parse(std::move(received));
        (void)device.update(request);
        nlohmann::json out = nlohmann::json::object();
        device.toJson(out);
        (void)Corvane::toJsonText(out);
    } catch (const nlohmann::json::exception &) {
    }
}

// The read writes each field straight from the record; the first field of the first sensor part and the last
// field of the last must be what the field bag writes when set through its setters (more would only repeat
// them at the price of a bag each), but for the distance: the read gives the depth of the field as the
// device sent it (`sent`, before the record was scaled to millimetres), which 16 bits may not hold.
inline void checkFieldsAsBags(const Corvane::ConfigurationParams &bag, const Corvane::RawSystemConfiguration &record,
                              const Corvane::RawFieldSets &sent)
{
    const auto configs = bag.getMap().find(std::string_view("dynamic_configs"));
    if (configs == bag.getMap().end() || configs->second.empty()) {
        return;
    }
    const auto check = [&](std::size_t d, std::size_t s, std::uint32_t f) {
        nlohmann::json expected = nlohmann::json::object();
        Corvane::ConfigurationParams::fieldParam(record.fieldSets[d][s][f], f + 1,
                                                 record.params[CORVANE_IDX_PARAM_SENSOR_MODEL])
            .toJson(expected);
        expected["distance"] = Corvane::fieldDepthMm(sent[d][s][f]);
        if (configs->second.at(d).at("sensor_configs").at(s).at("fields").at(f) != expected) {
            std::abort();
        }
    };
    const std::size_t parts = configs->second.at(0).at("sensor_configs").size();
    if (parts == 0) {
        return;
    }
    check(0, 0, 0);
    check(configs->second.size() - 1, parts - 1, Corvane::kRawFieldsPerSensor - 1);
}

// Record to bag: the bytes fill the system-configuration record and the CIP record, and both are converted to
// their bags; the CIP bag goes back to its record. Writing a bag as text is left to requestToBag, whose bags
// hold anything a record can produce.
//
// Every sensor becomes a JSON object of some forty members, written twice, and so does every field of it in
// every configuration: in the sanitized build a run costs about half a millisecond more per sensor, and full
// records would slow the target to a few dozen runs a second (coverage counters reward longer loops, so the
// fuzzer drifts to the largest counts it can reach). The counts and the number of fieldbus addresses come from
// weighted tables instead of the record: mostly small, with two sensors in two configurations for the indexes
// beyond the first, and counts beyond their maximum, which the conversion must bound.
inline void recordToBag(std::string_view input)
{
    struct Counts {
        std::uint32_t sensors;
        std::uint32_t configurations;
    };
    static constexpr Counts kCounts[] = {
        {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 1}, {0, 1}, {0, 1}, {0, 1},
        {1, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 1}, {2, 2}, {7, 0}, {0, 33},
    };
    static constexpr std::uint32_t kAddressCounts[] = {0, 0, 0, 0, 0, 1, 16, 255};

    Bytes bytes(input);
    Corvane::RawSystemConfiguration &record = clearedRecord();
    std::uint8_t selector = 0;
    bytes.fill(selector);
    const std::size_t addressIndex = selector / std::size(kCounts) % std::size(kAddressCounts);
    Corvane::capabilityFlags.fieldbusParamCount = kAddressCounts[addressIndex];
    bytes.fill(record.params);
    const Counts &counts = kCounts[selector % std::size(kCounts)];
    record.params[16] = counts.sensors;
    record.params[17] = counts.configurations;
    Corvane::CipFieldbusRecord cipRecord;
    bytes.fill(cipRecord);
    bytes.fill(record.fieldSetCrcs);
    bytes.fill(record.controllerRevisions);
    bytes.fill(record.sensorRevisions);
    bytes.fill(record.sensorInternalFirmware);
    bytes.fill(record.statusSnapshot);
    bytes.fill(record.environmentalRobustness2);
    bytes.fill(record.fieldSets); // last: the size bound leaves the fields of later configurations zero

    static Corvane::RawFieldSets sent;
    std::memcpy(&sent, &record.fieldSets, sizeof sent);
    Corvane::ConfigurationParams bag;
    (void)bag.setFromSystemConfig(record);
    checkFieldsAsBags(bag, record, sent);

    const Corvane::CipFieldbusParams cip = Corvane::CipFieldbusParams::setFromDevice(cipRecord);
    nlohmann::json cipOut = nlohmann::json::object();
    cip.toJson(cipOut);
    (void)Corvane::toJsonText(cipOut);
    Corvane::CipFieldbusRecord cipBack;
    (void)cip.getToDevice(cipBack);
    checkCipNames(cipBack);
}

} // namespace ConfigurationFuzz
