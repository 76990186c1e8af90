/*
 * Adapts a raw configuration after it is read and before it is written, and brings a controller's
 * fieldbus identity in line with its edition. The identity path reads the serial data and ids,
 * looks up the expected values by the first two letters of the customer code, and writes only when
 * they differ. Such a write runs between making and deleting a temporary user, and a commit
 * follows the delete. Credentials, the model type and the mark that a temporary user is still on
 * the controller are shared through comSessionState, so the mark outlives a single call.
 */
#include "CommitHiddenParams.h"

#include "CapabilityFlags.h"
#include "ComManager.h"
#include "ComManagerInternal.h"
#include "ComSessionState.h"
#include "ErrorWords.h"
#include "Log.h"
#include "ParserAndFormatters.h"
#include "ZANControllerVariables.h"
#include "ZANPayloadStatus.h"
#include "ZANSensorVariables.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>

namespace Corvane {

using ComManagerDetail::waitMs;

namespace {

// Bits 8 and up of this parameter are flags, one for each sensor; see legacyRobustnessAsked.
constexpr u32 kRobustnessParam = 158;
constexpr u32 kHiddenParam = 239;
// The device id and the vendor id have neighbouring numbers, so one range request reads or writes
// both, in this order.
constexpr u8 kDeviceIdParam = 242;
constexpr u8 kVendorIdParam = 243;
constexpr u8 kServiceLevel = 4;
// Login and user operations report success differently: verifyPassword gives 0, while makeUser,
// setPassword and deleteUser give 4. A result has to be compared with the constant of its own
// kind.
constexpr int kLoginOk = 0;
constexpr int kOperationOk = 4;
constexpr int kUserNotFound = 14;
constexpr int kResultNoAnswer = 5;
constexpr u32 kUserAttempts = 5;
constexpr u32 kIdentityAttempts = 5;

// The default runner: the fix of this manager. A manager of another kind has no sensors to fix.
ErrCodeRetVal_t defaultRcsFix(IComManager &manager, RawSystemConfiguration &record, const std::string &firmwarePath)
{
    // The cast gives null for any other kind of IComManager, and the default result is then
    // returned without touching the record.
    auto *own = dynamic_cast<ComManager *>(&manager);
    return own != nullptr ? CommitHiddenParams::runEnvironmentalRobustness(*own, record, firmwarePath)
                          : ErrCodeRetVal_t();
}

// Holds a callable runner at all times, because the setter puts the default in place of null. It
// is atomic so that it can be swapped while another thread loads it.
std::atomic<CommitHiddenParams::EnvironmentalRobustnessRunner> g_rcsFixRunner{&defaultRcsFix};

u32 fieldsetCount(const RawSystemConfiguration &record)
{
    // The count comes from the record itself, so it is cut to the array size before it serves as a
    // loop bound.
    return std::min<u32>(record.params[CORVANE_IDX_PARAM_NUM_FIELD_SET], kRawDynamicConfigs);
}

// Gives the amount to take off a field's gain, larger for shorter fields. The limits are inclusive
// and tested from the smallest up: 300 gives 400, 301 gives 300, 450 gives 200 and 501 gives 0.
i16 rcsReductionFor(u16 maxRangeCm)
{
    if (maxRangeCm <= 300) {
        return 400;
    }
    if (maxRangeCm <= 400) {
        return 300;
    }
    if (maxRangeCm <= 500) {
        return 200;
    }
    return 0;
}

int login(ComManager &manager, const std::string &user, const std::string &password, ZANUserRecord &record)
{
    u8 locked = 0;
    // Cleared before each login, because callers log the record even after a failed one and would
    // otherwise show the user of an earlier login.
    record = ZANUserRecord{};
    const int r = manager.verifyPassword(user.c_str(), password.c_str(), &locked, &record);
    // The pause follows a failed login too, so the next request is held back in either case.
    waitMs(300);
    return r;
}

} // namespace

void CommitHiddenParams::logTemporaryUserStays(const std::string &user)
{
    ZAN_LOG_ERROR("Temporary user %s stays on the controller: the login as %s was refused", std::string(kTemporaryUser),
                  user);
}

namespace {

void logLoginRecord(const ZANUserRecord &record)
{
    UserListEntry entry{};
    // The name comes with a length, so the copy is bounded by that length, by the source array and
    // by the target less one byte. The entry starts zeroed, which leaves the last byte as
    // terminator.
    const std::size_t length = std::min<std::size_t>({record.nameLength, sizeof record.name, sizeof entry.name - 1});
    std::memcpy(entry.name, record.name, length);
    entry.state = record.state;
    entry.role = record.accessLevel;
    entry.timestamp = record.timestamp;
    printUserEntry(entry);
}

// The identity that one edition presents on one fieldbus.
struct Identity {
    u32 deviceId;
    u32 vendorId;
    struct Text {
        // Number of the string on the controller, as setNonSafeString takes it.
        u8 slot;
        const char *value;
        // Log format with a single %s, which receives value.
        const char *line;
    };
    Text texts[3];
    // Entries of texts in use. The others hold null pointers, so loops must stop here and not at
    // the array size.
    u32 textCount;
};

enum class Fieldbus { Profinet, Fsoe, Cip };

// Returns null when the edition has no identity on this bus, which the caller takes as nothing to
// force. The tables are static, so the pointer stays valid after the call.
const Identity *identityFor(Fieldbus bus, const std::string &edition)
{
    // On Profinet the first text must stay the one for slot 0, because forceEditionIdentity
    // compares texts[0] with the string it reads from that slot.
    static const Identity profinetJx{640, 1877, {{0, "4E000007", "Set order id: %s"}}, 1};
    static const Identity profinetKf{7170, 613, {{0, "5190702", "Set order id: %s"}}, 1};
    static const Identity profinetYq{4410, 905, {{0, "3027648x", "Set order id: %s"}}, 1};
    static const Identity fsoeJx{0x4E000003,
                                 471,
                                 {{0, "KWARN kv7.x I/O FSoE", "Set customerFsoeTypeInfo id: %s"},
                                  {9, "KWARNradar", "Set customerFsoeGroupTypeInfo id: %s"},
                                  {8, "KWARN kv7", "Set customerFsoeNameInfo id: %s"}},
                                 3};
    static const Identity fsoeKf{7170,
                                 0x0100003D,
                                 {{0, "OMX3", "Set customerFsoeTypeInfo id: %s"},
                                  {9, "OMV", "Set customerFsoeGroupTypeInfo id: %s"},
                                  {8, "ombrix3 Control Unit", "Set customerFsoeNameInfo id: %s"}},
                                 3};
    static const Identity fsoeYq{0x4A10,
                                 547,
                                 {{0, "ULVAR ZAN Radar Controller", "Set customerFsoeTypeInfo id: %s"},
                                  {9, "Vigil Radar System", "Set customerFsoeGroupTypeInfo id: %s"},
                                  {8, "ULVAR ZAN7xxx-F", "Set customerFsoeNameInfo id: %s"}},
                                 3};
    static const Identity cipYq710{4411, 862, {{0, "ULVAR ZAN710E", "Set customerCIPProductName id: %s"}}, 1};
    static const Identity cipYq700{4412, 862, {{0, "ULVAR ZAN700E", "Set customerCIPProductName id: %s"}}, 1};
    switch (bus) {
    case Fieldbus::Profinet:
        return edition == "JX" ? &profinetJx : edition == "KF" ? &profinetKf : edition == "YQ" ? &profinetYq : nullptr;
    case Fieldbus::Fsoe:
        return edition == "JX" ? &fsoeJx : edition == "KF" ? &fsoeKf : edition == "YQ" ? &fsoeYq : nullptr;
    case Fieldbus::Cip:
        if (edition != "YQ") {
            return nullptr;
        }
        // CIP has one identity for each model: type 7 gets the first, any other type the second.
        return comSessionState.controllerModelType == 7 ? &cipYq710 : &cipYq700;
    }
    return nullptr;
}

// Runs up to five attempts of read, compare, write and commit. With gate false the loop is never
// entered and the call succeeds without any request. restartNeeded is only ever set to true here,
// so a value from the caller survives when nothing is written.
ErrCodeRetVal_t forceEditionIdentity(ComManager &manager, Fieldbus bus, bool gate, bool &restartNeeded)
{
    const std::string user = comSessionState.sessionUser;
    const std::string password = comSessionState.sessionPassword;
    // Stays true across attempts. If the values were written but the commit failed, the next read
    // may already match, and the write and commit must still be repeated.
    bool change = false;
    std::string customerCode;
    u32 ids[2] = {0, 0};
    std::string orderId;
    for (u32 attempt = 0; gate;) {
        u32 serial = 0;
        bool readOk = manager.getSerialNumber(10, &serial, &customerCode, false);
        readOk = readOk && manager.getVariable(kDeviceIdParam, kVendorIdParam, ids);
        if (readOk && bus == Fieldbus::Profinet) {
            char text[ComManager::kNonSafeStringBufferSize] = {};
            readOk = manager.getNonSafeString(0, text);
            if (readOk) {
                orderId = text;
            }
        }
        ZAN_LOG_INFO("Result: %?i", readOk ? 1 : 0);
        // A code shorter than two characters is used as it is and then matches no edition; a code
        // starting with JX selects that edition whatever follows.
        const std::string edition = customerCode.substr(0, std::min<std::size_t>(2, customerCode.size()));
        const Identity *identity = identityFor(bus, edition);
        // Only values this attempt has read are compared.
        if (identity != nullptr && readOk) {
            const bool differs = ids[0] != identity->deviceId || ids[1] != identity->vendorId ||
                                 (bus == Fieldbus::Profinet && orderId != identity->texts[0].value);
            if (differs) {
                ZAN_LOG_INFO("Forcing fieldbus paramerter for %s needed", edition);
                change = true;
            }
        }
        ZAN_LOG_INFO("Result: %?i", readOk ? 1 : 0);
        if (readOk && change && identity != nullptr) {
            // Only a refused login stops here. UserStep::Failed is let through, and the writes are
            // then tried with the rights the connection has.
            if (CommitHiddenParams::makeTemporaryUser(manager, user, password) ==
                CommitHiddenParams::UserStep::LoginRefused) {
                // Nothing was written; a further attempt would only meet the same refusal.
                return ErrCodeRetVal_t(ErrorWord::FieldbusParameterError);
            }
            ZAN_LOG_INFO("Set device id: %u", static_cast<unsigned>(identity->deviceId));
            ZAN_LOG_INFO("Set vendor id: %u", static_cast<unsigned>(identity->vendorId));
            const u32 values[2] = {identity->deviceId, identity->vendorId};
            bool written = manager.setVariable(kDeviceIdParam, kVendorIdParam, values);
            for (u32 t = 0; t < identity->textCount; ++t) {
                ZAN_LOG_INFO(identity->texts[t].line, std::string(identity->texts[t].value));
                // The first failed write stops the later ones, while the log lines still go out
                // for each text.
                if (written) {
                    written = manager.setNonSafeString(identity->texts[t].slot, identity->texts[t].value);
                }
            }
            // The delete runs whether or not the writes succeeded, and before the commit. It logs
            // in as the original user first, so the commit comes after that login.
            if (CommitHiddenParams::deleteTemporaryUser(manager, user, password) ==
                CommitHiddenParams::UserStep::LoginRefused) {
                CommitHiddenParams::logTemporaryUserStays(user);
                // Set although the call fails, because the ids and texts may already have been
                // written by now.
                restartNeeded = true;
                return ErrCodeRetVal_t(ErrorWord::FieldbusParameterError);
            }
            // An incomplete write is not committed; readOk then becomes false and leads to another
            // attempt.
            readOk = written && manager.commit("fieldbus-params", 1, nullptr);
            ZAN_LOG_INFO("Result: %?i", readOk ? 1 : 0);
            restartNeeded = true;
        }
        if (readOk && !change && comSessionState.temporaryUserLeft) {
            // The identity is in line, but an earlier request of this run left the temporary user behind: it goes
            // now, as it would before a new one were made.
            if (CommitHiddenParams::deleteTemporaryUser(manager, user, password) ==
                CommitHiddenParams::UserStep::LoginRefused) {
                return ErrCodeRetVal_t(ErrorWord::FieldbusParameterError);
            }
        }
        ++attempt;
        // By now readOk stands for the whole attempt, including the write and commit if there were
        // any. An edition without an identity also ends here, as a success, once its values were
        // read.
        if (readOk) {
            return ErrCodeRetVal_t();
        }
        if (attempt == kIdentityAttempts) {
            return ErrCodeRetVal_t(ErrorWord::FieldbusParameterError);
        }
    }
    return ErrCodeRetVal_t();
}

} // namespace

// Cuts the count in the record to the sensors a payload can hold, so that it can serve as a bound
// for the loops over sensors.
u32 CommitHiddenParams::sensorCount(const RawSystemConfiguration &record)
{
    return std::min<u32>(record.params[CORVANE_IDX_PARAM_NUM_SENSORS], ZAN_PAYLOAD_SENSORS);
}

// i counts from 0, so sensor 1 has bit 8. A value of 0x0500 has bits 8 and 10 set and asks for
// sensors 1 and 3.
bool CommitHiddenParams::legacyRobustnessAsked(const RawSystemConfiguration &record, u32 i)
{
    return ((record.params[kRobustnessParam] >> (8 + i)) & 1u) != 0;
}

bool CommitHiddenParams::jupSensors(const RawSystemConfiguration &record)
{
    return record.params[CORVANE_IDX_PARAM_SENSOR_MODEL] == 2;
}

// Lowers the gain of the fields of each flagged sensor and notes the amounts in rcsReduction. The
// gain changes in place and the flag stays set, so a second call on the same record would lower it
// again.
bool CommitHiddenParams::customizeConfigurationAfterGet(ComManager &manager, RawSystemConfiguration &record)
{
    // Done before the revision test, so that the amounts read as 0 on controllers that leave right
    // after it.
    std::memset(record.rcsReduction, 0, sizeof record.rcsReduction);
    if (!controllerHas(kEnvironmentalRobustnessRevision)) {
        return true;
    }
    const u32 n = sensorCount(record);
    const u32 m = fieldsetCount(record);
    for (u32 i = 0; i < n; ++i) {
        if (!legacyRobustnessAsked(record, i)) {
            continue;
        }
        for (u32 j = 0; j < m; ++j) {
            ZAN_LOG_DEBUG("[EnvironmentalRobustness] Sensor %?i needs to revert the Environmental robustness feature",
                          i + 1);
            for (u32 k = 0; k < kRawFieldsPerSensor; ++k) {
                RawFieldRecord &field = record.fieldSets[j][i][k];
                // Unused fields and those in working mode 1 keep their gain and get an amount of
                // 0.
                if (field.isUsed == 0 || field.workingMode == 1) {
                    record.rcsReduction[j][i][k] = 0;
                    continue;
                }
                const i16 amount = rcsReductionFor(field.maxRangeCm);
                // The full amount is stored even where the gain cannot drop that far. At a range
                // of 350, a gain of 900 becomes 600; at 280, a gain of 250 becomes 0 with 400
                // stored.
                record.rcsReduction[j][i][k] = amount;
                // A threshold below the reduction goes to 0 instead of wrapping to a huge gain.
                const int gain = std::max(0, static_cast<int>(field.RCSGain) - amount);
                field.RCSGain = static_cast<u16>(gain);
                ZAN_LOG_DEBUG("[EnvironmentalRobustness] Changed RCS for S %?i DC %?i DF %?i RANGE %?i-%?i to: %?i "
                              "(-%?i)",
                              i + 1, j + 1, k + 1, static_cast<int>(field.minRangeCm),
                              static_cast<int>(field.maxRangeCm), gain, static_cast<int>(amount));
            }
        }
    }
    if (jupSensors(record)) {
        for (u32 i = 0; i < n; ++i) {
            u32 value = 0;
            // Nodes count from 1, the array from 0. A sensor that cannot be read is entered as 0
            // and does not fail the call.
            if (!manager.getVariableSensor(static_cast<u8>(i + 1), CORVANE_IDX_SENSOR_VAR_ENVIRONMENTAL_ROBUSTNESS,
                                           &value)) {
                value = 0;
            }
            record.environmentalRobustness2[i] = value;
        }
    }
    return true;
}

// Returns false as soon as one sensor is still flagged in the record. The parameter above the test
// is set first, so a refused record may already have been changed.
bool CommitHiddenParams::customizeConfigurationBeforeSet(RawSystemConfiguration &record)
{
    if (controllerHas(kHiddenParameterRevision)) {
        record.params[kHiddenParam] = 600;
    }
    if (!controllerHas(kEnvironmentalRobustnessRevision)) {
        return true;
    }
    const u32 n = sensorCount(record);
    for (u32 i = 0; i < n; ++i) {
        if (legacyRobustnessAsked(record, i)) {
            ZAN_LOG_DEBUG("[EnvironmentalRobustness] Sensor %?i needs to apply the Environmental robustness feature",
                          i + 1);
            ZAN_LOG_ERROR("[EnvironmentalRobustness] FATAL ERROR: Sensor %?i has the UNSUPPORTED Environmental "
                          "robustness feature enabled!",
                          i + 1);
            return false;
        }
    }
    return true;
}

// Only a failed identity step makes this fail. The mask that follows is a best effort: if it
// cannot be read it is not written, and the result is success either way.
ErrCodeRetVal_t CommitHiddenParams::prepareFieldbusParams(ComManager &manager, const RawSystemConfiguration &,
                                                          bool &restartNeeded)
{
    ErrCodeRetVal_t r = forceIdentity(manager, restartNeeded);
    if (!r.ok) {
        ZAN_LOG_ERROR("Cannot fix fieldbus parameters: %s", r.errorCode);
        return r;
    }
    if (controllerHas(kEthConfigMaskRevision)) {
        ZAN_LOG_INFO("Forcing ETH_CONFIG_MASK to 8");
        u32 mask = 0;
        if (manager.getVariable(CORVANE_IDX_PARAM_ETH_CONFIG_MASK, CORVANE_IDX_PARAM_ETH_CONFIG_MASK, &mask)) {
            // Adds one bit and keeps the others, so a mask of 5 becomes 13. This is why the mask
            // has to be read first.
            mask |= 8u;
            manager.setVariable(CORVANE_IDX_PARAM_ETH_CONFIG_MASK, CORVANE_IDX_PARAM_ETH_CONFIG_MASK, &mask);
        }
    }
    return ErrCodeRetVal_t();
}

// The first matching model flag decides, and the later ones are not looked at. A controller with
// none of the three succeeds without a request.
ErrCodeRetVal_t CommitHiddenParams::forceIdentity(ComManager &manager, bool &restartNeeded)
{
    if (capabilityFlags.isProfinetModel) {
        return forceProfinetIdentity(manager, restartNeeded);
    }
    if (capabilityFlags.isFsoeModel) {
        return forceFsoeIdentity(manager, restartNeeded);
    }
    if (capabilityFlags.isCipModel) {
        return forceCipIdentity(manager, restartNeeded);
    }
    return ErrCodeRetVal_t();
}

ErrCodeRetVal_t CommitHiddenParams::forceProfinetIdentity(ComManager &manager, bool &restartNeeded)
{
    return forceEditionIdentity(manager, Fieldbus::Profinet, controllerHas(kFieldbusEditionIdentityRevision),
                                restartNeeded);
}

ErrCodeRetVal_t CommitHiddenParams::forceFsoeIdentity(ComManager &manager, bool &restartNeeded)
{
    return forceEditionIdentity(manager, Fieldbus::Fsoe, controllerHas(kFieldbusEditionIdentityRevision),
                                restartNeeded);
}

// CIP is gated by a revision of its own, while Profinet and FSoE share one.
ErrCodeRetVal_t CommitHiddenParams::forceCipIdentity(ComManager &manager, bool &restartNeeded)
{
    return forceEditionIdentity(manager, Fieldbus::Cip, controllerHas(kCipEditionIdentityRevision), restartNeeded);
}

ErrCodeRetVal_t CommitHiddenParams::EnvironmentalRobustness(ComManager &manager, RawSystemConfiguration &record,
                                                            std::string firmwarePath)
{
    return g_rcsFixRunner.load()(manager, record, firmwarePath);
}

// Returns the runner that was in place, so a caller can put it back later. Null restores the
// default.
CommitHiddenParams::EnvironmentalRobustnessRunner
CommitHiddenParams::setEnvironmentalRobustnessRunner(EnvironmentalRobustnessRunner runner)
{
    return g_rcsFixRunner.exchange(runner != nullptr ? runner : &defaultRcsFix);
}

// Builds 12 characters: 3 upper case letters, 4 lower case letters, 4 digits and 1 sign, so each
// kind is present in every result. The sets leave out I, O, l, 0 and 1, which are easily misread.
std::string CommitHiddenParams::makeTemporaryPassword()
{
    static const char upper[] = "ABCDEFGHJKLMNPQRSTUVWXYZ";
    static const char lower[] = "abcdefghijkmnopqrstuvwxyz";
    static const char digits[] = "23456789";
    static const char signs[] = "!#%+-=?";
    std::random_device device;
    std::mt19937 generator(device());
    auto pick = [&](const char *set, std::size_t size) {
        // size counts the terminator and the distribution includes its upper end, so the last
        // index is size - 2: for the 8 digits, size is 9 and the indices run from 0 to 7.
        return set[std::uniform_int_distribution<std::size_t>(0, size - 2)(generator)];
    };
    std::string password;
    for (int i = 0; i < 3; ++i) {
        password += pick(upper, sizeof upper);
        password += pick(lower, sizeof lower);
        password += pick(digits, sizeof digits);
    }
    password += pick(signs, sizeof signs);
    password += pick(lower, sizeof lower);
    password += pick(digits, sizeof digits);
    // Without the shuffle each position would have a fixed kind of character.
    std::shuffle(password.begin(), password.end(), generator);
    return password;
}

// Leaves the connection logged in as a fresh temporary user when it returns Done. LoginRefused
// means that the original user was refused; a refusal of the temporary user gives Failed instead.
CommitHiddenParams::UserStep CommitHiddenParams::makeTemporaryUser(ComManager &manager, std::string user,
                                                                   std::string password)
{
    // The temporary user has a fixed name, so one left from before is removed first. Its password
    // would not match the new one made below.
    if (deleteTemporaryUser(manager, user, password) == UserStep::LoginRefused) {
        return UserStep::LoginRefused;
    }
    // Made once for all attempts, so that a user created in one attempt can still log in during
    // the next, when creating it again may fail.
    const std::string temporaryPassword = makeTemporaryPassword();
    ZANUserRecord record{};
    for (u32 i = 0; i < kUserAttempts; ++i) {
        ZAN_LOG_DEBUG("[EnvironmentalRobustness] Create temporary user retry: %?i", i);
        ZAN_LOG_DEBUG("[EnvironmentalRobustness] Login as original user");
        const int r = login(manager, user, password, record);
        if (r != kLoginOk) {
            ZAN_LOG_WARNING("[EnvironmentalRobustness] Login as original user error: %s", formatUserOperationResult(r));
            if (r == kLoginWithoutPassword) {
                break; // nobody gave one: the writes go on with the rights the connection has
            }
            if (loginRefused(r)) {
                return UserStep::LoginRefused;
            }
            continue;
        }
        ZAN_LOG_DEBUG("[EnvironmentalRobustness] Create temporary user");
        const int c = manager.makeUser(kTemporaryUser, temporaryPassword.c_str(), kServiceLevel);
        if (c == kOperationOk) {
            comSessionState.temporaryUserLeft = true; // until a delete of it succeeds
        }
        waitMs(4000);
        // A failed create does not end the attempt: the login that follows shows whether the user
        // is there.
        if (c != kOperationOk) {
            ZAN_LOG_WARNING("[EnvironmentalRobustness] Create temporary user error: %s", formatUserOperationResult(c));
        }
        const int d = login(manager, kTemporaryUser, temporaryPassword, record);
        if (d != kLoginOk) {
            ZAN_LOG_WARNING("[EnvironmentalRobustness] Login as temporary user error: %s",
                            formatUserOperationResult(d));
            if (loginRefused(d)) {
                // Its password is refused: any further attempt would only send it again.
                break;
            }
        }
        logLoginRecord(record);
        // Sets the same password again, now from the temporary user's own session. The login after
        // it decides whether the attempt succeeded.
        const int e = manager.setPassword(kTemporaryUser, temporaryPassword.c_str());
        waitMs(300);
        if (e != kOperationOk) {
            ZAN_LOG_WARNING("[EnvironmentalRobustness] Set password for temporary user error: %s",
                            formatUserOperationResult(e));
        }
        const int f = login(manager, kTemporaryUser, temporaryPassword, record);
        if (f != kLoginOk) {
            ZAN_LOG_WARNING("[EnvironmentalRobustness] Second login as temporary user error: %s",
                            formatUserOperationResult(f));
        }
        logLoginRecord(record);
        if (f == kLoginOk || f == kOperationOk) {
            ZAN_LOG_INFO("[EnvironmentalRobustness] Successfully created temporary user");
            return UserStep::Done;
        }
        if (loginRefused(f)) {
            break;
        }
    }
    ZAN_LOG_ERROR("[EnvironmentalRobustness] Create temporary user failed after all the retries");
    return UserStep::Failed;
}

// Logs in as the original user and deletes the temporary one, in up to five attempts. A user that
// is not there counts as Done, so the call can be made without knowing whether one exists.
CommitHiddenParams::UserStep CommitHiddenParams::deleteTemporaryUser(ComManager &manager, std::string user,
                                                                     std::string password)
{
    ZANUserRecord record{};
    int why = kResultNoAnswer;
    UserStep step = UserStep::Failed;
    for (u32 i = 0; i < kUserAttempts; ++i) {
        ZAN_LOG_DEBUG("[EnvironmentalRobustness] Delete temporary user retry: %?i", i);
        ZAN_LOG_DEBUG("[EnvironmentalRobustness] Login as original user");
        const int r = login(manager, user, password, record);
        if (r != kLoginOk) {
            ZAN_LOG_WARNING("[EnvironmentalRobustness] Login as original user error: %s", formatUserOperationResult(r));
            // Keeps the latest failure, so that the report at the end can name what kept the user
            // in place.
            why = r;
            if (r == kLoginWithoutPassword) {
                break; // nobody gave one, and without it no user was made either
            }
            if (loginRefused(r)) {
                step = UserStep::LoginRefused;
                break;
            }
            continue;
        }
        logLoginRecord(record);
        ZAN_LOG_DEBUG("[EnvironmentalRobustness] Delete temporary user");
        const int d = manager.deleteUser(kTemporaryUser);
        waitMs(300);
        if (d == kUserNotFound) {
            ZAN_LOG_DEBUG("[EnvironmentalRobustness] Temporary user not found");
            step = UserStep::Done;
            break;
        }
        if (d == kOperationOk) {
            ZAN_LOG_DEBUG("[EnvironmentalRobustness] Successfully deleted temporary user");
            step = UserStep::Done;
            break;
        }
        why = d;
        ZAN_LOG_WARNING("[EnvironmentalRobustness] Delete temporary user error: %s", formatUserOperationResult(d));
    }
    // The mark is cleared only after a delete or a not found answer. Otherwise the leftover is
    // reported only if the mark is set, so a failed clean-up before any user was made adds no such
    // note.
    if (step == UserStep::Done) {
        comSessionState.temporaryUserLeft = false;
    } else if (comSessionState.temporaryUserLeft) {
        // A user this run made stays: the reply names it, with the word of what kept it.
        ZAN_LOG_ERROR("Temporary user %s stays on the controller (%s)", std::string(kTemporaryUser),
                      formatUserOperationResult(why));
        comSessionState.noteUserLeft(kTemporaryUser, why);
    }
    if (step == UserStep::Failed) {
        ZAN_LOG_ERROR("[EnvironmentalRobustness] Delete service user failed after all the retries");
    }
    return step;
}

} // namespace Corvane
