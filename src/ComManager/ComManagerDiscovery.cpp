// Sensors on the bus: discovery by serial number, node ids by hand and automatically, the reset of all node
// ids, and the status of the detected sensors with their in-boot state.
#include "ComManager.h"

#include "ComManagerInternal.h"
#include "ComSessionState.h"
#include "ControllerStatus.h"
#include "DiscoveredSensorParam.h"
#include "Log.h"
#include "ParserAndFormatters.h"
#include "SensorCount.h"
#include "SensorStatus.h"
#include "ZANCommandCodes.h"
#include "ZANControllerVariables.h"
#include "ZANParameterRevisions.h"
#include "ZANPayload.h"
#include "ZANPayloadStatus.h"

#include <algorithm>
#include <array>
#include <map>

namespace Corvane {

using namespace ComManagerDetail;

// Gives a node id to the sensor with the given serial number in one set-node-id exchange. Unless
// skipHolderReset is set, a sensor of the SensorFamilyUlvarV2 family that already holds the id is
// released first, by the same command sent with node id 0 and the holder's serial. A failed model
// read or a failed release returns false before the new assignment is sent.
bool ComManager::setNodeId(u8 nodeId, u32 serialNumber, bool skipHolderReset)
{
    sendProgress("node-id-assign", 0, 0);
    // With a zero serial number or a zero node id there is no holder to displace, so the model
    // read is skipped too.
    if (serialNumber != 0 && nodeId != 0 && !skipHolderReset) {
        u32 model = 0;
        if (!getVariable(CORVANE_IDX_PARAM_SENSOR_MODEL, CORVANE_IDX_PARAM_SENSOR_MODEL, &model)) {
            ZAN_LOG_WARNING("Get sensor model NOT ok");
            return false;
        }
        if (model == SensorFamilyUlvarV2) {
            u32 holder = 0;
            // An unreadable or zero holder serial is not fatal: it is logged and the assignment
            // below goes ahead, as there is no serial to address a release to.
            if (!getSerialNumber(nodeId, &holder, nullptr, false) || holder == 0) {
                ZAN_LOG_WARNING("Get S/N NOT ok");
            } else {
                // The sensor that holds the node id gives it up before another takes it.
                ZANPacket request{};
                ZANPacket reply{};
                bool ok = beginRequest(request, ZAN_CMD_SET_NODEID, HeaderClass::Full);
                if (ok) {
                    const ZANNodeVarValue value{0, 0, holder};
                    ZANPayload_packNodeVarValue(&request, &value);
                    ok = exchange(request, reply, acceptResponse, {});
                }
                if (!ok) {
                    ZAN_LOG_WARNING("Node ID reset NOT ok");
                    return false;
                }
                ZAN_LOG_INFO("Node ID reset ok");
            }
        }
    }
    ZANPacket request{};
    ZANPacket reply{};
    // The request is sent only if it could be begun; either failure ends up in ok and is reported
    // the same way.
    bool ok = beginRequest(request, ZAN_CMD_SET_NODEID, HeaderClass::Full);
    if (ok) {
        const ZANNodeVarValue value{nodeId, 0, serialNumber};
        ZANPayload_packNodeVarValue(&request, &value);
        ok = exchange(request, reply, acceptResponse, {});
    }
    return reported(ok, "Node ID set ok", "Node ID set NOT ok");
}

// Needs no model or holder lookup, unlike setNodeId: one dedicated command with an all-zero
// payload does the work, naming no single sensor.
bool ComManager::resetNodeId()
{
    ZANPacket request{};
    ZANPacket reply{};
    bool ok = beginRequest(request, ZAN_CMD_RESET_NODEID, HeaderClass::Full);
    if (ok) {
        const ZANNodeVarValue value{0, 0, 0};
        ZANPayload_packNodeVarValue(&request, &value);
        ok = exchange(request, reply, acceptResponse, {});
    }
    return reported(ok, "Node ID reset ok", "Node ID reset NOT ok");
}

// Runs one discovery exchange and turns the reply's places into sensors ordered by ascending
// numeric SID. The caller's list is replaced only after a complete reply; on failure it keeps its
// old content.
bool ComManager::getSensorsDiscoverySerials(std::vector<DiscoveredSensorParam> &sensors)
{
    sendProgress("node-id-discovery", 0, 0);
    ExchangeArgs args;
    // Tries for this one exchange: 1 with improved discovery, 3 from kQuickDiscoveryRevision on, 9
    // before it. getSensorsDiscovery multiplies them with its own attempts, so the oldest
    // controllers can see 6 x 9 = 54 tries.
    args.attempts =
        capabilityFlags.supportsImprovedDiscovery ? 1 : (comSessionState.paramVers >= kQuickDiscoveryRevision ? 3 : 9);
    args.preSendMs = 10;
    args.preReadMs = 1000;
    args.readTimeoutMs = 1500;
    ZANPacket reply{};
    const bool ok =
        emptyExchange(ZAN_CMD_GET_DISCOVERY_SERIAL_NUMBER, HeaderClass::NoMirroring, acceptResponse, args, reply);
    if (!ok) {
        return false;
    }
    // A short reply would be read as empty places and zero node ids: it is no discovery result.
    if (reply.length == ZAN_PACKET_LENGTH_UNSET || reply.length < ZAN_PAYLOAD_DISCOVERY_SIZE) {
        ZAN_LOG_WARNING("Discovery reply too short (%?i bytes)", static_cast<int>(reply.length));
        return false;
    }
    ZANDiscoveryInfo info{};
    ZANPayload_unpackGetDiscoverySerialNumber(&reply, &info);
    ZAN_LOG_INFO("Discovery execution ok");

    std::vector<DiscoveredSensorParam> found;
    std::array<u32, ZAN_PAYLOAD_SENSORS> sids{};
    for (u32 i = 0; i < ZAN_PAYLOAD_SENSORS; ++i) {
        const ZANDiscoverySensor &place = info.sensors[i];
        ZAN_LOG_DEBUG("Discovery found: NodeID %?i Serial %?i", static_cast<int>(place.nodeId), place.serial);
        // Serial 0 marks an empty place. Its entry in sids stays 0 and is dropped again below.
        if (place.serial == 0) {
            continue;
        }
        DiscoveredSensorParam sensor;
        sensor.setSerialNumber(formatSerialNumber(place.serial));
        sensor.setId(place.nodeId);
        sensor.setModel(place.serial);
        sensor.setNumericSID(getSerialNumberValue(place.serial));
        sids[i] = sensor.getNumericSID();
        found.push_back(std::move(sensor));
    }

    sensors.clear();
    // std::unique removes only adjacent duplicates, so the sort must come first. SIDs {7, 0, 9, 7,
    // 0, 0} become {0, 0, 0, 7, 7, 9} and then 0, 7, 9; the 0 is skipped.
    std::sort(sids.begin(), sids.end());
    const auto last = std::unique(sids.begin(), sids.end());
    for (auto sid = sids.begin(); sid != last; ++sid) {
        if (*sid == 0) {
            continue;
        }
        ZAN_LOG_INFO("sid[i] %?i", *sid);
        // The search does not stop at the first match, so two sensors sharing a SID are both kept,
        // next to each other, although the SID is visited once.
        for (const DiscoveredSensorParam &sensor : found) {
            ZAN_LOG_INFO("sv.getNumericSID() %?i", sensor.getNumericSID());
            if (sensor.getNumericSID() == *sid) {
                sensors.push_back(sensor);
            }
        }
    }
    return true;
}

// Repeats getSensorsDiscoverySerials and merges the findings by serial number. The merged sensors
// are appended to the caller's vector, which is not cleared here, and the whole vector is then
// sorted by serial number text.
bool ComManager::getSensorsDiscovery(std::vector<DiscoveredSensorParam> &sensors)
{
    if (comSessionState.paramVers < kSessionTokenRevision) {
        ZAN_LOG_INFO("Forcing reauthentication for sensor discovery command");
        keepAliveSession(nullptr);
    }
    const bool improved = capabilityFlags.supportsImprovedDiscovery;
    int attemptsLeft = improved ? 3 : 6;
    std::map<std::string, DiscoveredSensorParam> merged;
    bool result = false;
    // Every attempt runs with all the tries of its exchange: the attempts and the tries are what bound the wait,
    // and an older controller needs them all to find every sensor.
    while (attemptsLeft > 0) {
        ZAN_LOG_INFO("Inner sensor discovery - remaining retries: %?i", attemptsLeft);
        std::vector<DiscoveredSensorParam> list;
        result = getSensorsDiscoverySerials(list);
        if (result) {
            ZAN_LOG_INFO("Inner sensor discovery - found %?i sensors", list.size());
            for (DiscoveredSensorParam &sensor : list) {
                // A sensor found again overwrites its earlier entry, so each serial appears once,
                // with the node id from the latest successful attempt.
                merged[sensor.getSerialNumber()] = sensor;
            }
            // With improved discovery one success is enough: setting 1 here lets the decrement
            // below reach 0 and end the loop.
            if (improved) {
                attemptsLeft = 1;
            }
        } else {
            ZAN_LOG_INFO("Inner sensor discovery - failed");
            waitMs(2000);
            ZAN_LOG_INFO("Forcing reauthentication for sensor discovery command");
            // After the last attempt no further discovery would profit from a renewed session, so
            // this recovery is left out.
            if (attemptsLeft > 1) {
                keepAliveSession(nullptr);
                waitMs(500);
                (void)readReportedSensorCount(*this);
            }
        }
        // The pause follows successful and failed attempts alike, the last one included, so six
        // attempts spend 6 x 4 s = 24 s here alone. Callers must expect a long block.
        if (!improved) {
            // Older controllers miss sensors now and then: every attempt runs and the findings are merged.
            waitMs(4000);
            ZAN_LOG_INFO("Retry (not supportsImprovedDiscovery)");
        }
        --attemptsLeft;
    }
    for (auto &entry : merged) {
        sensors.push_back(std::move(entry.second));
    }
    std::stable_sort(sensors.begin(), sensors.end(),
                     [](const DiscoveredSensorParam &a, const DiscoveredSensorParam &b) {
                         return a.getSerialNumber() < b.getSerialNumber();
                     });
    ZAN_LOG_INFO("Inner sensor discovery - completed with %?i sensors", sensors.size());
    for (const DiscoveredSensorParam &sensor : sensors) {
        u8 id = 0;
        sensor.getId(id);
        ZAN_LOG_INFO("  %s %s (%?i) with nodeId %?i", sensor.getModelName(), sensor.getSerialNumber(),
                     sensor.getSerialWord(), static_cast<int>(id));
    }
    return result;
}

// Discovers the sensors, lets those with a valid, unique node id keep it, and gives the others the
// lowest free places. assignedCount is incremented from the caller's value, not reset, so the
// caller must initialise it.
bool ComManager::setNodeIdsAutomatic(u8 maxNodeId, u8 *assignedCount, u32 *highestNodeId)
{
    ZAN_LOG_INFO("Set node automatic start");
    std::array<bool, ZAN_PAYLOAD_SENSORS> taken{};
    // Node ids above the bus's six places are never valid, whatever the caller counts.
    const u8 validUpTo = std::min<u8>(maxNodeId, ZAN_PAYLOAD_SENSORS);
    bool result = false;
    std::vector<DiscoveredSensorParam> discovered;
    if (!getSensorsDiscovery(discovered)) {
        ZAN_LOG_ERROR("Sensor discovery failed: skipping Node IDs assignment");
    } else {
        ZAN_LOG_INFO("Search for free nodes ID:");
        // These pointers refer to elements of discovered, which must not be changed or resized
        // while they are in use.
        std::vector<const DiscoveredSensorParam *> toAssign;
        for (const DiscoveredSensorParam &sensor : discovered) {
            u8 id = 0;
            sensor.getId(id);
            const std::string serial = sensor.getSerialNumber();
            // The range test must precede taken[id - 1], since id 0 would index outside the array.
            // When two sensors report the same id, the first in serial order keeps it and the
            // other is reassigned.
            if (id >= 1 && id <= validUpTo && !taken[id - 1]) {
                ZAN_LOG_INFO("%s has %?i as node id", serial, static_cast<int>(id));
                taken[id - 1] = true;
            } else if (id != 0) {
                ZAN_LOG_INFO("%s has an invalid node id (%?i)", serial, static_cast<int>(id));
                toAssign.push_back(&sensor);
            } else {
                ZAN_LOG_INFO("%s does not have node id", serial);
                toAssign.push_back(&sensor);
            }
        }
        result = true;
        // Starts only once all kept ids are marked, so no new id collides with one found later in
        // the list. With A at 2, B at 0 and C at 2, A keeps 2, B gets 1 and C gets 3.
        for (const DiscoveredSensorParam *sensor : toAssign) {
            const std::string serial = sensor->getSerialNumber();
            ZAN_LOG_INFO("%s needs a node ID", serial);
            if (assignedCount != nullptr) {
                ++*assignedCount;
            }
            const auto freePlace = std::find(taken.begin(), taken.end(), false);
            if (freePlace == taken.end()) {
                ZAN_LOG_ERROR("No free nodes available");
                result = false;
                break;
            }
            *freePlace = true;
            // Places count from 0 and node ids from 1: place 2 is node id 3.
            const u8 node = static_cast<u8>(freePlace - taken.begin() + 1);
            ZAN_LOG_INFO("Setting node %?i to %s (0%08x)", static_cast<int>(node), serial,
                         static_cast<unsigned>(sensor->getSerialWord()));
            sendProgress("node-id-assign", node, ZAN_PAYLOAD_SENSORS);
            // The place was just picked as free, so setNodeId is told to skip the model read and
            // the release of a holder.
            if (setNodeId(node, sensor->getSerialWord(), true)) {
                ZAN_LOG_INFO("Set node succeded");
            } else {
                ZAN_LOG_ERROR("Set node fail");
            }
        }
    }
    if (highestNodeId != nullptr) {
        // Scans from the top, so the first taken place gives the highest id. If none is taken, as
        // after a failed discovery, the caller's value stays untouched.
        for (u32 i = ZAN_PAYLOAD_SENSORS; i > 0; --i) {
            if (taken[i - 1]) {
                *highestNodeId = i;
                break;
            }
        }
    }
    return result;
}

// Fills the list through getSystemStatus and, for the two Ulvar families, adds the in-boot state
// from a boot variable read per sensor.
bool ComManager::getDetectedSensors(ControllerStatus *controller, std::vector<SensorStatus> &sensors, u32 sensorCount,
                                    u32 sensorsModel)
{
    if (!getSystemStatus(controller, sensors, sensorCount)) {
        return false;
    }
    if (sensorsModel != SensorFamilyUlvarV1 && sensorsModel != SensorFamilyUlvarV2) {
        return true;
    }
    for (SensorStatus &sensor : sensors) {
        const u8 node = sensor.getId();
        // Sensors without a node id or beyond the counted places are skipped, which also keeps
        // node - 1 below from wrapping.
        if (node == 0 || node > sensorCount || node > ZAN_PAYLOAD_SENSORS) {
            continue;
        }
        u32 state = 0;
        // The boot variable is addressed from 0, so node 3 is read at 2. A failed read leaves that
        // sensor's in-boot state as it was and does not fail the whole call.
        if (getBootVariable(CORVANE_IDX_BOOT_SENSOR_STATUS, static_cast<u8>(node - 1), 3, &state)) {
            // Any state other than a running application counts as in boot.
            sensor.setInBoot(state != CORVANE_BOOT_STATUS_APPLICATION_RUNNING);
        }
    }
    return true;
}

} // namespace Corvane
