// Status and system information: what the controller is (revision words, model, customer code) and how it is
// (controller, outputs, inputs and every sensor on its bus).
#include "ComManager.h"

#include "ComManagerInternal.h"
#include "ComSessionState.h"
#include "ConfigurationParams.h"
#include "ControllerStatus.h"
#include "FieldStatusParam.h"
#include "Log.h"
#include "ParserAndFormatters.h"
#include "SensorStatus.h"
#include "ZANCommandCodes.h"
#include "ZANPayloadStatus.h"

#include <algorithm>

namespace Corvane {

using namespace ComManagerDetail;

namespace {

// Asks the controller for its revision words and its status reply, and turns them into the texts
// and flags of ConfigurationParams, ControllerStatus and SensorStatus. The system information
// stops early for a controller in boot mode; otherwise it picks its commands by controller
// revision and fills the configuration from numbered words. The status goes through one raw read
// that checks the reply's length before unpacking, so the decoding after it can rely on the bytes
// it indexes. Both depend on session state, such as boot mode and revision, that must be set
// beforehand.
constexpr u8 kCustomerCodeNode = 10;
constexpr const char *kNotAvailable = "n.a.";

bool bit(u32 value, unsigned index)
{
    return ((value >> index) & 1u) != 0;
}

std::string versionOrNotAvailable(u32 word)
{
    return word == 0 ? std::string(kNotAvailable) : formatVersion(word, true);
}

// Bytes of the status reply this session reads: the status block, the sensors' details (revision 23 on), the
// temperature (25 on) and the teach-in feedback (33 on). A reply that stops short of them would read as a
// controller that boots with its outputs off.
u32 statusBytesRead()
{
    if (controllerHas(kTeachInRevision)) {
        return ZAN_PAYLOAD_STATUS_SIZE;
    }
    if (controllerHas(kTemperatureStatusRevision)) {
        // All but the last byte, which holds the teach-in feedback.
        return ZAN_PAYLOAD_STATUS_SIZE - 1;
    }
    if (controllerHas(kSensorErrorDetailRevision)) {
        // The 14 bytes are seven 16-bit detail values: the controller's, then one for each of six
        // sensors.
        return ZAN_PAYLOAD_STATUS_BLOCK_SIZE + 14;
    }
    return ZAN_PAYLOAD_STATUS_BLOCK_SIZE;
}

} // namespace

// True means boot mode, and the caller must stop there: the parameter version is set only in the
// other case.
bool ComManager::markBootState(ConfigurationParams &configuration)
{
    if (comSessionState.bootMode) {
        ZAN_LOG_ERROR("Connected to a controller in boot state");
        configuration.setBootState(true);
        return true;
    }
    configuration.setBootState(false);
    configuration.setParamVers(comSessionState.paramVers);
    return false;
}

// Words 0 to 4 are required, and failing to read them fails the call. The customer code and words
// 5 to 11 are optional and fall back to defaults. A true result can come with fields left unset,
// as in boot mode or when the boot version word is 0.
bool ComManager::getSystemInfo(ConfigurationParams *configuration)
{
    if (configuration == nullptr) {
        return false;
    }
    if (markBootState(*configuration)) {
        return true;
    }

    u32 words[16] = {};
    if (controllerHas(kControllerRevisionsCommandRevision)) {
        if (!getControllerFwHwRev(0, 4, words)) {
            return false;
        }
    } else {
        for (u8 i = 0; i <= 4; ++i) {
            if (!getFwHwRevSensor(0, i, &words[i], false)) {
                return false;
            }
        }
    }

    std::string producer;
    if (controllerHas(kIdentityInRevisionReplyRevision)) {
        producer = formatSerialNumber(comSessionState.controllerCustomerCode);
    } else {
        u32 code = 0;
        if (!getSerialNumber(kCustomerCodeNode, &code, &producer, false)) {
            producer = "WW000";
        }
    }
    configuration->setControllerProducer(producer.c_str());

    if (controllerHas(kControllerRevisionsCommandRevision)) {
        if (!getControllerFwHwRev(5, 11, words + 5)) {
            // The end is exclusive, so this clears words 5 to 11, including any that the failed
            // read had already written.
            std::fill(words + 5, words + 12, 0u);
        }
    } else {
        for (u8 i = 5; i <= 11; ++i) {
            if (!getFwHwRevSensor(0, i, &words[i], false)) {
                words[i] = 0;
            }
        }
    }

    if (words[0] == 0) {
        configuration->setBootVers(kNotAvailable);
        return true;
    }
    configuration->setBootVers(formatVersion(words[0], true).c_str());
    configuration->setFirmwareVers(formatVersion(words[1], true).c_str());
    // The low 24 bits are the version and bit 24 is a separate flag: 0x01020304 gives version word
    // 0x020304 with the flag set.
    configuration->setHardwareVers(formatVersion(words[2] & 0xFFFFFFu, false).c_str(), bit(words[2], 24));
    configuration->setModel(formatControllerModel(words[3], words[1], words[11]).c_str());
    if (capabilityFlags.hasSecureEthernet) {
        if (words[4] == 0) {
            configuration->setSecureEthVers(kNotAvailable);
            return true;
        }
        configuration->setSecureEthVers(formatVersion(words[4], true).c_str());
    }
    if (capabilityFlags.hasFieldbusModule) {
        configuration->setFieldbusStackVariant(words[5] == 0 ? kNotAvailable : formatFieldbusStack(words[5]).c_str());
        configuration->setFieldbusStackVers(versionOrNotAvailable(words[6]).c_str());
        configuration->setFieldbusFwVers(versionOrNotAvailable(words[7]).c_str());
    }
    configuration->setFirmwareDate(formatVersion(words[8], true).c_str());
    return true;
}

// A null status only asks whether the controller answers: the reply's length is then not checked
// and nothing is unpacked.
bool ComManager::getSystemStatusRaw(ZANStatusInfo *status)
{
    ZANPacket reply{};
    bool ok = emptyExchange(ZAN_CMD_GET_STATUS, HeaderClass::NoMirroring, acceptResponse, {}, reply);
    if (!ok) {
        ZAN_LOG_WARNING("Status get NOT ok");
        return false;
    }
    if (status == nullptr) {
        return true;
    }
    if (!carries(reply, statusBytesRead())) {
        ZAN_LOG_WARNING("Status reply of %?i bytes: unreadable", replyLength(reply));
        return false;
    }
    ZANPayload_unpackGetStatus(&reply, status);
    return true;
}

// Sensors are appended to the list, and a failed read leaves both outputs untouched. The sensors
// take two passes, because their level depends on whether anything in the system has an error,
// which is known only after the last one is read.
bool ComManager::getSystemStatus(ControllerStatus *controller, std::vector<SensorStatus> &sensors, u32 sensorCount)
{
    ZANStatusInfo raw{};
    if (!getSystemStatusRaw(&raw)) {
        return false;
    }
    const u8 *b = raw.statusBlock;
    const u16 *w = raw.values;
    // Older controllers need not send the detail values, so zeros are passed in their place.
    const bool details = controllerHas(kSensorErrorDetailRevision);
    ControllerStatus status;
    status.setFromSystemStatus(b[5], details ? w[0] : 0, b[0], b[1], b[2], b[3], b[4], b[19]);
    bool anyError = status.hasError();

    // The status block has room for six sensors: a larger count names sensors that do not exist.
    const u32 count = std::min<u32>(sensorCount, ZAN_PAYLOAD_SENSORS);
    const std::size_t firstNew = sensors.size();
    for (u32 i = 1; i <= count; ++i) {
        SensorStatus sensor;
        sensor.setId(static_cast<u8>(i));
        sensor.setErrorContext(b[6]);
        sensor.setRunning(bit(b[1], i - 1));
        // Sensor i has its error byte at 6 + i, its field bits at 12 + i and its detail value at
        // i: for sensor 2 these are b[8], b[14] and w[2].
        sensor.setError(b[6 + i], details ? w[i] : 0, b[5], details ? w[0] : 0);
        sensor.setInBoot(false);
        std::vector<FieldStatusParam> fields;
        for (u32 j = 1; j <= 4; ++j) {
            FieldStatusParam field;
            field.setId(j);
            // The low four bits mark absent fields and the high four give the working modes. With
            // 0x1E, field 1 is present in mode 1, and fields 2 to 4 are absent in mode 0.
            field.setPresence(!bit(b[12 + i], j - 1));
            field.setWorkingMode(static_cast<u8>(bit(b[12 + i], j + 3) ? 1 : 0));
            fields.push_back(field);
        }
        sensor.addFieldStatus(fields);
        anyError = anyError || sensor.hasError();
        sensors.push_back(sensor);
    }
    status.setSystemHasError(anyError);
    const bool configuring = !bit(b[0], 7);
    // Starts at the first sensor added here, so entries the caller already had keep their level.
    for (std::size_t k = firstNew; k < sensors.size(); ++k) {
        sensors[k].setLevelAndConfiguring(anyError, configuring);
    }
    if (controllerHas(kTemperatureStatusRevision)) {
        status.setTemperature(raw.word);
    }
    if (controllerHas(kTeachInRevision)) {
        status.setTeachinFeedback(raw.lastByte);
    }
    if (controller != nullptr) {
        *controller = status;
    }
    return true;
}

bool ComManager::debugGetStatus()
{
    return getSystemStatusRaw(nullptr);
}

} // namespace Corvane
