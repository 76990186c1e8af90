/*
 * Guards the binary layout of the communication manager interface and the behaviour of its two
 * test implementations. Compile-time checks keep both implementations concrete and the destructor
 * virtual. The layout test reads each operation's vtable index out of its member pointer and
 * compares it with a fixed table, so inserting, removing or swapping operations fails here. The
 * remaining tests cover registration of progress callbacks, the error result record, and how the
 * scripted manager picks its answers and records its calls.
 */
#include "IComManager.h"

#include "NullComManager.h"
#include "ScriptedComManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace Corvane;

// The kit's stand-ins implement every operation: the interface must stay implementable by the real manager and
// the mock.
using Testing::NullComManager;
using Testing::ScriptedComManager;

// A new pure virtual operation that an implementation does not override makes it abstract, and the
// build stops here with a clear cause.
static_assert(!std::is_abstract_v<NullComManager>);
static_assert(!std::is_abstract_v<ScriptedComManager>);
// Deleting a manager through an IComManager pointer is only defined with a virtual destructor. The
// slot arithmetic below also counts on the two vtable entries it takes.
static_assert(std::has_virtual_destructor_v<IComManager>);

// Index of a virtual member in the vtable (Itanium C++ ABI: the pointer holds 1 + the byte offset; the
// virtual destructor takes the first two entries).
template <typename F>
std::ptrdiff_t slotOf(F member)
{
    // Mirrors the two words of a member function pointer in this ABI. For a virtual member the
    // first word is an encoded table offset and not a code address, so slotOf gives a meaningful
    // result only for virtual members.
    struct {
        std::uintptr_t ptr;
        // The adjustment applied to the object pointer before the call; it plays no part in
        // finding the slot.
        std::ptrdiff_t adj;
    } repr;
    // Stops the build on a platform whose member pointers have another size, where the copy below
    // would read the wrong bytes.
    static_assert(sizeof(member) == sizeof(repr));
    // Copying the bytes is the defined way to look inside a member pointer; a cast to an integer
    // type is not allowed.
    std::memcpy(&repr, &member, sizeof(repr));
    // With 8-byte pointers, a stored value of 17 means byte offset 16 and therefore slot 2, the
    // first entry after the destructor's pair.
    return static_cast<std::ptrdiff_t>((repr.ptr - 1) / sizeof(void *));
}

// One row of the expected layout: the slot measured from the compiled interface beside the
// position written down by hand. The name only serves to identify a failing row.
struct Slot {
    std::ptrdiff_t slot;
    int number; // position in the interface, the destructor being 0
    const char *name;
};

// Code compiled against the interface calls operations by vtable index, so a reordered declaration
// would make an already built caller reach the wrong function. New operations keep the existing
// numbers intact only when they come after the last one.
TEST(IComManager, OperationsKeepTheirOrder)
{
    // The rows follow declaration order. Each operation's name must stay free of overloads,
    // because slotOf deduces its parameter from the address and could not choose between several
    // functions of one name.
    const Slot slots[] = {
        {slotOf(&IComManager::disconnect), 1, "disconnect"},
        {slotOf(&IComManager::connect), 2, "connect"},
        {slotOf(&IComManager::isProtocolSupported), 3, "isProtocolSupported"},
        {slotOf(&IComManager::isHttpOrBulkUsb), 4, "isHttpOrBulkUsb"},
        {slotOf(&IComManager::holdSession), 5, "holdSession"},
        {slotOf(&IComManager::setUpdateProgressCallback), 6, "setUpdateProgressCallback"},
        {slotOf(&IComManager::setComProgressCallback), 7, "setComProgressCallback"},
        {slotOf(&IComManager::sendProgress), 8, "sendProgress"},
        {slotOf(&IComManager::getSystemInfo), 9, "getSystemInfo"},
        {slotOf(&IComManager::getJsonSystemConfiguration), 10, "getJsonSystemConfiguration"},
        {slotOf(&IComManager::setJsonSystemConfiguration), 11, "setJsonSystemConfiguration"},
        {slotOf(&IComManager::getSystemConfiguration), 12, "getSystemConfiguration"},
        {slotOf(&IComManager::setSystemConfiguration), 13, "setSystemConfiguration"},
        {slotOf(&IComManager::getVariableLegacy), 14, "getVariableLegacy"},
        {slotOf(&IComManager::getVariable), 15, "getVariable"},
        {slotOf(&IComManager::resetNext), 16, "resetNext"},
        {slotOf(&IComManager::getConfigurationCrc), 17, "getConfigurationCrc"},
        {slotOf(&IComManager::getConfigurationHash), 18, "getConfigurationHash"},
        {slotOf(&IComManager::getVariableSensor), 19, "getVariableSensor"},
        {slotOf(&IComManager::getMutingTime), 20, "getMutingTime"},
        {slotOf(&IComManager::getTimestamp), 21, "getTimestamp"},
        {slotOf(&IComManager::setTimestamp), 22, "setTimestamp"},
        {slotOf(&IComManager::changeSensorSerialFormat), 23, "changeSensorSerialFormat"},
        {slotOf(&IComManager::setVariable), 24, "setVariable"},
        {slotOf(&IComManager::setVariableSensor), 25, "setVariableSensor"},
        {slotOf(&IComManager::setFieldV0), 26, "setFieldV0"},
        {slotOf(&IComManager::getFieldV0), 27, "getFieldV0"},
        {slotOf(&IComManager::extFlashEncode), 28, "extFlashEncode"},
        {slotOf(&IComManager::extFlashDecode), 29, "extFlashDecode"},
        {slotOf(&IComManager::extFlashOpen), 30, "extFlashOpen"},
        {slotOf(&IComManager::extFlashClose), 31, "extFlashClose"},
        {slotOf(&IComManager::extFlashWrite), 32, "extFlashWrite"},
        {slotOf(&IComManager::extFlashWriteProfiles), 33, "extFlashWriteProfiles"},
        {slotOf(&IComManager::extFlashReadProfiles), 34, "extFlashReadProfiles"},
        {slotOf(&IComManager::extFlashTest), 35, "extFlashTest"},
        {slotOf(&IComManager::extFlashRead), 36, "extFlashRead"},
        {slotOf(&IComManager::setFieldsetId), 37, "setFieldsetId"},
        {slotOf(&IComManager::setOssd), 38, "setOssd"},
        {slotOf(&IComManager::debugGetStatus), 39, "debugGetStatus"},
        {slotOf(&IComManager::setNonSafeString), 40, "setNonSafeString"},
        {slotOf(&IComManager::getNonSafeString), 41, "getNonSafeString"},
        {slotOf(&IComManager::askEventLogRaw), 42, "askEventLogRaw"},
        {slotOf(&IComManager::askEventLog), 43, "askEventLog"},
        {slotOf(&IComManager::getSensorTestResults), 44, "getSensorTestResults"},
        {slotOf(&IComManager::verifyLog), 45, "verifyLog"},
        {slotOf(&IComManager::askConfigurationLog), 46, "askConfigurationLog"},
        {slotOf(&IComManager::commit), 47, "commit"},
        {slotOf(&IComManager::setConfigSession), 48, "setConfigSession"},
        {slotOf(&IComManager::getConfigState), 49, "getConfigState"},
        {slotOf(&IComManager::checkReadyState), 50, "checkReadyState"},
        {slotOf(&IComManager::checkReconnection), 51, "checkReconnection"},
        {slotOf(&IComManager::checkSensorsState), 52, "checkSensorsState"},
        {slotOf(&IComManager::getBootVariable), 53, "getBootVariable"},
        {slotOf(&IComManager::setBootVariable), 54, "setBootVariable"},
        {slotOf(&IComManager::formatLog), 55, "formatLog"},
        {slotOf(&IComManager::getLogParameters), 56, "getLogParameters"},
        {slotOf(&IComManager::resetCanStatistics), 57, "resetCanStatistics"},
        {slotOf(&IComManager::getCanStatistics), 58, "getCanStatistics"},
        {slotOf(&IComManager::getCanStatisticsNodes), 59, "getCanStatisticsNodes"},
        {slotOf(&IComManager::setDefaultParams), 60, "setDefaultParams"},
        {slotOf(&IComManager::setDefaultParamsDynamic), 61, "setDefaultParamsDynamic"},
        {slotOf(&IComManager::setDefaultSensor), 62, "setDefaultSensor"},
        {slotOf(&IComManager::setPassword), 63, "setPassword"},
        {slotOf(&IComManager::verifyPassword), 64, "verifyPassword"},
        {slotOf(&IComManager::getSessionState), 65, "getSessionState"},
        {slotOf(&IComManager::keepAliveSession), 66, "keepAliveSession"},
        {slotOf(&IComManager::injectFaultExtended), 67, "injectFaultExtended"},
        {slotOf(&IComManager::injectFault), 68, "injectFault"},
        {slotOf(&IComManager::setNodeId), 69, "setNodeId"},
        {slotOf(&IComManager::resetNodeId), 70, "resetNodeId"},
        {slotOf(&IComManager::setNodeIdsAutomatic), 71, "setNodeIdsAutomatic"},
        {slotOf(&IComManager::setSerialNumber), 72, "setSerialNumber"},
        {slotOf(&IComManager::getSerialNumber), 73, "getSerialNumber"},
        {slotOf(&IComManager::writeFeePage), 74, "writeFeePage"},
        {slotOf(&IComManager::readFeePage), 75, "readFeePage"},
        {slotOf(&IComManager::getSensorsList), 76, "getSensorsList"},
        {slotOf(&IComManager::getSensorsInfoRev), 77, "getSensorsInfoRev"},
        {slotOf(&IComManager::getFwHwRevSensor), 78, "getFwHwRevSensor"},
        {slotOf(&IComManager::getControllerFwHwRev), 79, "getControllerFwHwRev"},
        {slotOf(&IComManager::getSensorsInternalFw), 80, "getSensorsInternalFw"},
        {slotOf(&IComManager::getSystemStatus), 81, "getSystemStatus"},
        {slotOf(&IComManager::getDetectedSensors), 82, "getDetectedSensors"},
        {slotOf(&IComManager::getSensorsDiscovery), 83, "getSensorsDiscovery"},
        {slotOf(&IComManager::getParamRev), 84, "getParamRev"},
        {slotOf(&IComManager::lock), 85, "lock"},
        {slotOf(&IComManager::unlock), 86, "unlock"},
        {slotOf(&IComManager::startValidation), 87, "startValidation"},
        {slotOf(&IComManager::getTargetRcs), 88, "getTargetRcs"},
        {slotOf(&IComManager::getHeatmap), 89, "getHeatmap"},
        {slotOf(&IComManager::startRcsAcquisition), 90, "startRcsAcquisition"},
        {slotOf(&IComManager::getTargetRcsValues), 91, "getTargetRcsValues"},
        {slotOf(&IComManager::getSensorDebugInfo), 92, "getSensorDebugInfo"},
        {slotOf(&IComManager::getSingleSensorDebugInfo), 93, "getSingleSensorDebugInfo"},
        {slotOf(&IComManager::snapshotAlarmInfo), 94, "snapshotAlarmInfo"},
        {slotOf(&IComManager::doCipSafetyAction), 95, "doCipSafetyAction"},
        {slotOf(&IComManager::setCipFieldbusParams), 96, "setCipFieldbusParams"},
        {slotOf(&IComManager::getCipFieldbusParams), 97, "getCipFieldbusParams"},
        {slotOf(&IComManager::blinkLed), 98, "blinkLed"},
        {slotOf(&IComManager::getNodeAlarmStatus), 99, "getNodeAlarmStatus"},
        {slotOf(&IComManager::fixAngle), 100, "fixAngle"},
        {slotOf(&IComManager::runFwUpdateController), 101, "runFwUpdateController"},
        {slotOf(&IComManager::runFwUpdateNetx), 102, "runFwUpdateNetx"},
        {slotOf(&IComManager::runFwUpdateControllerSlaves), 103, "runFwUpdateControllerSlaves"},
        {slotOf(&IComManager::runPackagedUpdate), 104, "runPackagedUpdate"},
        {slotOf(&IComManager::runFwUpdateSensor), 105, "runFwUpdateSensor"},
        {slotOf(&IComManager::programSensorsModel), 106, "programSensorsModel"},
        {slotOf(&IComManager::enterBootMode), 107, "enterBootMode"},
        {slotOf(&IComManager::enterBootModeSelect), 108, "enterBootModeSelect"},
        {slotOf(&IComManager::rebootSensor), 109, "rebootSensor"},
        {slotOf(&IComManager::getVariableWithStatus), 110, "getVariableWithStatus"},
        {slotOf(&IComManager::formatUser), 111, "formatUser"},
        {slotOf(&IComManager::getUserList), 112, "getUserList"},
        {slotOf(&IComManager::makeUser), 113, "makeUser"},
        {slotOf(&IComManager::deleteUser), 114, "deleteUser"},
        {slotOf(&IComManager::setUserAccessLevel), 115, "setUserAccessLevel"},
        {slotOf(&IComManager::selectUser), 116, "selectUser"},
    };
    // Protects the table itself: a row lost in an edit would otherwise just make the test check
    // less.
    ASSERT_EQ(std::size(slots), 116u);
    for (const Slot &s : slots) {
        // The offset of one comes from the destructor, which is position 0 but fills slots 0 and
        // 1. So disconnect, position 1, sits in slot 2, and selectUser, position 116, in slot 117.
        EXPECT_EQ(s.slot, s.number + 1) << s.name;
    }
    // These slots are written out as plain numbers, so they still catch a mistake made in both the
    // table's numbering and the offset rule. For getVariable, position 15 gives slot 16.
    EXPECT_EQ(slotOf(&IComManager::getVariable), 16);
    EXPECT_EQ(slotOf(&IComManager::verifyPassword), 65);
    EXPECT_EQ(slotOf(&IComManager::getTargetRcsValues), 92);
}

// The callbacks are free functions with no object to write to, so what they receive is gathered in
// this global. A test that uses it has to clear it first.
std::vector<std::string> g_progress;

// Keeps phase and both counters in one string, for example "system-params-get:1/3", so a single
// comparison covers the arguments and their order.
void recordProgress(std::string phase, int done, int total)
{
    g_progress.push_back(phase + ":" + std::to_string(done) + "/" + std::to_string(total));
}

// The "other " prefix shows which of the two callbacks received a message after the registration
// was replaced.
void otherProgress(std::string phase, int, int)
{
    g_progress.push_back("other " + phase);
}

// Left empty because the test only registers it and looks at the returned flag.
void updateProgress(std::string, std::string, int, int) {}

// Registration reports whether a callback was accepted: null is refused with false and changes
// nothing, and a second callback takes the place of the first. There is thus no way to unregister
// by passing null.
TEST(IComManager, ProgressCallbacks)
{
    g_progress.clear();
    NullComManager manager;
    manager.sendProgress("connection-in-progress", 0, 0); // nothing registered: nothing happens
    EXPECT_TRUE(g_progress.empty());

    EXPECT_FALSE(manager.setComProgressCallback(nullptr));
    EXPECT_TRUE(manager.setComProgressCallback(&recordProgress));
    EXPECT_FALSE(manager.setComProgressCallback(nullptr)); // the registered one stays
    // Sent after the refused null, so its arrival in recordProgress proves that the earlier
    // registration survived.
    manager.sendProgress("system-params-get", 1, 3);
    EXPECT_TRUE(manager.setComProgressCallback(&otherProgress));
    manager.sendProgress("commit-in-progress", 0, 0);
    // Exactly two entries: the second message reached only the new callback, and the one sent
    // before any registration was not kept for later delivery.
    EXPECT_EQ(g_progress, (std::vector<std::string>{"system-params-get:1/3", "other commit-in-progress"}));

    // The update callback has a different signature and its own registration, but follows the same
    // rule for null.
    EXPECT_FALSE(manager.setUpdateProgressCallback(nullptr));
    EXPECT_TRUE(manager.setUpdateProgressCallback(&updateProgress));
}

// The default constructor means success with no code, while constructing from a code means
// failure. A function that returns the record by default therefore reports success.
TEST(IComManager, ErrorResultRecord)
{
    const ErrCodeRetVal_t ok;
    EXPECT_TRUE(ok.ok);
    EXPECT_TRUE(ok.errorCode.empty());
    const ErrCodeRetVal_t failed("commit-error");
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.errorCode, "commit-error");
}

// The scripted stand-in records each call with its plain arguments, never a password, and answers in script order.
TEST(IComManager, ScriptedManagerRecordsAndAnswers)
{
    ScriptedComManager manager;
    // Answers are used up one per call. The first two commits take 1 and 0, and the third finds
    // the script empty.
    manager.script("commit", {1, 0});
    // A default set for one operation comes before the common default, which is why holdSession
    // gives 7 and not 0.
    manager.setDefault("holdSession", 7);
    EXPECT_TRUE(manager.commit("PC-1", 2, nullptr));
    EXPECT_FALSE(manager.commit("PC-1", 2, nullptr));
    EXPECT_FALSE(manager.commit(nullptr, 0, nullptr)); // script used up, common default 0
    EXPECT_EQ(manager.holdSession(nullptr), 7);
    EXPECT_FALSE(manager.connect("http", "10.0.0.7", "admin", "Secret-1"));
    // Applies from here on to operations with neither a script nor a default of their own. The
    // same number serves the different return types: it becomes ok == true in a result record and
    // 1 in an integer.
    manager.setCommonDefault(1);
    EXPECT_TRUE(manager.setJsonSystemConfiguration(nullptr, "", nullptr, false, true).ok);
    EXPECT_EQ(manager.verifyPassword("admin", "Secret-1", nullptr, nullptr), 1);
    // Pointer arguments such as the trailing nullptr of commit are left out, whereas a null string
    // is shown as "(null)". An empty string still takes its place, hence the two spaces before "0
    // 1", and flags appear as 0 or 1.
    EXPECT_EQ(manager.calls(), (std::vector<std::string>{"commit PC-1 2", "commit PC-1 2", "commit (null) 0",
                                                         "holdSession", "connect http 10.0.0.7 admin",
                                                         "setJsonSystemConfiguration  0 1", "verifyPassword admin"}));
    EXPECT_EQ(manager.callCount("commit"), 3u);
    // Counting goes by the whole operation name; a prefix of "commit" matches none of the three
    // recorded calls.
    EXPECT_EQ(manager.callCount("comm"), 0u);
    NullComManager null;
    // The null manager answers with a failed record, unlike a default-constructed ErrCodeRetVal_t.
    EXPECT_FALSE(null.setJsonSystemConfiguration(nullptr, "", nullptr, false, false).ok);
}

} // namespace
