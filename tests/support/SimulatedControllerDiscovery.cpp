// The sensor bus of the simulated controller: discovery of the six places and the node-id commands.
#include "SimulatedController.h"
#include "SimulatedPacket.h"

#include "ZANControllerVariables.h"
#include "ZANPayload.h"
#include "ZANPayloadStatus.h"

#include <algorithm>

namespace Corvane::Testing {

using namespace SimPacket;

namespace {

constexpr u8 kSensorsModelV2 = 3;

} // namespace

void SimulatedController::discoverySerials(const ZANPacket &, ZANPacket &reply)
{
    ZANDiscoveryInfo info{};
    for (std::size_t i = 0; i < _state.bus.size(); ++i) {
        info.sensors[i].serial = _state.bus[i].serial;
        info.sensors[i].nodeId = _state.bus[i].serial == 0 ? 0 : _state.bus[i].nodeId;
    }
    ZANPayload_packDiscoverySerialNumber(&reply, &info);
}

// SET_NODEID: node 0 takes the node id from the sensor with the serial; node n gives it to that sensor (serial 0:
// to the first sensor without one). A second generation bus (sensors model 3) refuses a node id that another
// sensor holds until the holder has given it up. RESET_NODEID clears every node id.
void SimulatedController::nodeIdCommand(const ZANPacket &request, ZANPacket &reply, bool reset)
{
    ZANNodeVarValue value{};
    ZANPayload_unpackNodeVarValue(&request, &value);
    auto &bus = _state.bus;
    if (reset) {
        for (SimBusSensor &sensor : bus) {
            sensor.nodeId = 0;
        }
    } else {
        auto target = std::find_if(bus.begin(), bus.end(), [&](const SimBusSensor &sensor) {
            return sensor.serial != 0 && (value.value != 0 ? sensor.serial == value.value : sensor.nodeId == 0);
        });
        if (value.node > bus.size() || target == bus.end()) {
            nack(request, reply, ZAN_NACK_INVALID_INPUT);
            return;
        }
        if (target->refusesNodeId) {
            nack(request, reply, ZAN_NACK_COMMAND_FAILED);
            return;
        }
        const bool held = std::any_of(bus.begin(), bus.end(), [&](const SimBusSensor &sensor) {
            return &sensor != &*target && sensor.serial != 0 && sensor.nodeId == value.node;
        });
        if (value.node != 0 && held && _state.parameters[CORVANE_IDX_PARAM_SENSOR_MODEL] == kSensorsModelV2) {
            nack(request, reply, ZAN_NACK_COMMAND_FAILED);
            return;
        }
        target->nodeId = value.node;
    }
    ZANPayload_packNodeVarValue(&reply, &value);
}

} // namespace Corvane::Testing
