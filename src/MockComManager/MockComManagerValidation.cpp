// Validation picture and alarm snapshot: one simulated target per sensor, moving through the sensor's fields as
// the process clock advances.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

#include "ConfigurationParams.h"
#include "ControllerStatus.h"
#include "SensorFieldValidation.h"
#include "SensorStatus.h"
#include "SensorValidation.h"
#include "Clock.h"
#include "DynamicConfigParam.h"
#include "SensorDynamicConfigParam.h"
#include "SensorFieldV0Param.h"
#include "ZANPayloadStatus.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace Corvane {

using namespace MockDetail;

namespace {

// One moving target per sensor position; distance 0 means none.
struct SimulatedTarget {
    std::int32_t distance = 0;
    // In degrees: evaluateTarget converts it to radians before taking the sine.
    std::int32_t angle = 0;
    // Added to the distance once per tick, so a negative value brings the target towards the
    // sensor.
    std::int32_t speed = 0;
    // Full change of angle per tick; advanceTarget scales it by distance before applying it.
    std::int32_t angularStep = 0;
};

// `distance` is the depth of this field alone, not its far edge: evaluateTarget stacks the fields
// one behind the other. The values are 64-bit so that sums over several fields cannot overflow on
// 32-bit inputs.
struct SimulatedFieldGeometry {
    std::int64_t distance = 0;
    std::int64_t fovLeft = 0;
    std::int64_t fovRight = 0;
    std::int64_t corridorLeft = 0;
    std::int64_t corridorRight = 0;
};

// Process-wide: the simulation initialises on its first successful call and then only advances.
struct ValidationSimulation {
    // Set last during initialisation, so a first call that fails part way leaves it false and the
    // next call tries again.
    bool initialised = false;
    std::int32_t family = 1;
    u32 fieldsPerSensor = 2;
    std::int32_t maxDistance = 4000;
    std::int32_t maxAngle = 0;
    std::int32_t maxSpeed = 60;
    std::uint8_t dynamicConfigId = 0;
    std::optional<std::chrono::steady_clock::time_point> lastTick; // empty: never ticked
    std::array<SimulatedTarget, ZAN_PAYLOAD_SENSORS> targets{};
};

ValidationSimulation g_validationSimulation;

constexpr std::chrono::milliseconds kSimulationTick{250};
constexpr std::chrono::milliseconds kSimulationPause{100};
constexpr int kNewTargetPercent = 30;

// The fields of the sensor entry at `position` of dynamic configuration `id`; missing values count as 0.
std::vector<SimulatedFieldGeometry> simulatedFields(const ConfigurationParams &configuration, std::uint8_t id,
                                                    u32 position)
{
    std::vector<SimulatedFieldGeometry> result;
    std::vector<DynamicConfigParam> configs;
    // An unreadable configuration gives an empty list, which the callers treat as a sensor without
    // fields: no new target appears and no field reports a hit.
    if (!tolerant([&] { return configuration.getDynamicConfigs(configs); })) {
        return result;
    }
    for (const DynamicConfigParam &config : configs) {
        std::uint8_t configId = 0;
        // A configuration whose id cannot be read is passed over like one with another id, so a
        // later match can still be found.
        if (!tolerant([&] { return config.getId(configId); }) || configId != id) {
            continue;
        }
        std::vector<SensorDynamicConfigParam> parts;
        if (!tolerant([&] { return config.getSensorDynamicConfigs(parts); }) || position >= parts.size()) {
            return result;
        }
        std::vector<SensorFieldV0Param> fields;
        tolerant([&] { return parts[position].getSensorsFields(fields); });
        for (const SensorFieldV0Param &field : fields) {
            SimulatedFieldGeometry g;
            std::uint32_t distance = 0;
            std::int16_t value = 0;
            if (tolerant([&] { return field.getDistance(distance); })) {
                g.distance = distance;
            }
            if (tolerant([&] { return field.getFovLeft(value); })) {
                g.fovLeft = value;
            }
            value = 0;
            if (tolerant([&] { return field.getFovRight(value); })) {
                g.fovRight = value;
            }
            value = 0;
            if (tolerant([&] { return field.getCorridorLeft(value); })) {
                g.corridorLeft = value;
            }
            value = 0;
            if (tolerant([&] { return field.getCorridorRight(value); })) {
                g.corridorRight = value;
            }
            result.push_back(g);
        }
        // The first configuration with the wanted id settles the result; later ones with the same
        // id are not looked at.
        return result;
    }
    return result;
}

// Outward speed for a target entering from the side. With maxSpeed 60 the draw runs from -60 to
// 59: 0 to 59 are kept, and a negative draw becomes 100. maxSpeed must be above 0, since it forms
// the divisor.
std::int32_t speedDraw(std::int32_t maxSpeed)
{
    const std::int32_t r = std::rand() % (2 * maxSpeed) - maxSpeed;
    return r >= 0 && r < 100 ? r : 100;
}

// One tick for one sensor. An existing target is moved and perhaps removed; an empty slot may
// receive a new target, which makes its first move on the next tick.
void advanceTarget(const ValidationSimulation &sim, SimulatedTarget &t,
                   const std::vector<SimulatedFieldGeometry> &fields)
{
    if (t.distance > 0) {
        t.distance += t.speed;
        // The turn shrinks as the target gets farther away. With maxDistance 4000, a new distance
        // of 2000 and a step of 4, the factor is 1 - 1000/4000 = 0.75 and the angle changes by 3.
        // Below a distance of 1000 the factor exceeds 1.
        const double r = (1.0 - (static_cast<double>(t.distance) - 1000.0) / sim.maxDistance) * t.angularStep;
        t.angle = static_cast<std::int32_t>(t.angle + std::lround(r));
        // A target exactly at maxAngle or maxDistance stays. Resetting the whole struct sets
        // distance to 0, which frees the slot for a new draw on the next tick.
        if (t.angle > sim.maxAngle || t.angle < -sim.maxAngle || t.distance > sim.maxDistance || t.distance < 1) {
            t = SimulatedTarget{};
        }
        return;
    }
    if (std::rand() % 100 >= kNewTargetPercent) {
        return;
    }
    std::int64_t e = 0;
    std::int64_t f = 0;
    // `e` becomes the far edge of the stacked fields and `f` the widest opening to either side.
    for (const SimulatedFieldGeometry &g : fields) {
        e += g.distance;
        f = std::max({f, g.fovLeft, g.fovRight});
    }
    // No span to place a target in.
    if (e <= 0 || f <= 0 || e > INT32_MAX || f > INT32_MAX / 2) {
        return;
    }
    const std::int32_t span = static_cast<std::int32_t>(e);
    const std::int32_t fov = static_cast<std::int32_t>(f);
    const std::int32_t g = std::rand() % 100;
    // Three ways in: 0 to 32 starts near the positive edge of the opening, 33 to 66 near the
    // negative edge, and 67 to 99 at the far end of the fields.
    if (g < 33) {
        // The draw can be 0, which means no target; the slot is then drawn again on the next tick.
        t.distance = std::rand() % span;
        t.angle = fov - 1;
        t.speed = speedDraw(sim.maxSpeed);
        // The sign turns the target back across the opening from the edge it starts at. The size
        // is 1 to 4, as a draw of 0 is raised to 1.
        t.angularStep = -std::max(1, std::rand() % 5);
    } else if (g <= 66) {
        t.distance = std::rand() % span;
        t.angle = 1 - fov;
        t.speed = speedDraw(sim.maxSpeed);
        t.angularStep = std::max(1, std::rand() % 5);
    } else {
        t.distance = span;
        t.angle = std::rand() % (2 * fov) - fov;
        // From the far end the target approaches or, on a draw of 0, keeps its distance.
        t.speed = -(std::rand() % sim.maxSpeed);
        const std::int32_t r = std::rand() % 10 - 5;
        // A step of 0 is replaced by 1, so the result is -5 to -1 or 1 to 4.
        t.angularStep = r == 0 || r == 1 ? 1 : r;
    }
}

// Tests the sensor's target against its fields from near to far. `position` counts from 0, while
// the sensor and field ids set here count from 1.
SensorValidation evaluateTarget(const ValidationSimulation &sim, u32 position,
                                const std::vector<SimulatedFieldGeometry> &fields)
{
    const SimulatedTarget &t = sim.targets[position];
    const std::int64_t d = t.distance;
    const std::int64_t a = t.angle;
    std::vector<SensorFieldValidation> results;
    std::int64_t start = 0;
    for (u32 j = 0; j < sim.fieldsPerSensor; ++j) {
        // A field missing from the configuration gets zero depth, so it cannot be hit, but it
        // still appears in the result: the caller receives fieldsPerSensor entries in any case.
        const SimulatedFieldGeometry g = j < fields.size() ? fields[j] : SimulatedFieldGeometry{};
        // The near edge is excluded and the far edge included, so a target lies in at most one
        // band. With depths 1000 and 1500, a target at 1000 belongs to the first field and one at
        // 1001 to the second, which ends at 2500.
        const bool inBand = d != 0 && start < d && d <= start + g.distance;
        const bool inAperture = d != 0 && -g.fovLeft < a && a <= g.fovRight;
        bool inCorridor = true;
        // Two zero corridor values mean no corridor limit, and inCorridor keeps its initial true.
        if (inBand && inAperture && (g.corridorLeft != 0 || g.corridorRight != 0)) {
            // Sideways offset from the sensor's axis, cut to a whole number: a distance of 2000 at
            // 10 degrees gives 347.
            const auto x = static_cast<std::int64_t>(std::sin(static_cast<double>(a) * 2.0 * M_PI / 360.0) * d);
            inCorridor = -g.corridorRight <= x && x <= g.corridorLeft;
        }
        ZAN_LOG_TRACE("S%?iF%?i %4?i-%4?i %?i -> ", position + 1, j + 1, start, start + g.distance, d);
        const bool hit = inBand && inAperture && inCorridor;
        SensorFieldValidation field;
        field.setId(j + 1);
        // Distance and angle are reported for a hit field alone; the others carry 0, even while
        // the sensor has a target elsewhere.
        field.setDistance(hit ? static_cast<std::uint32_t>(d) : 0u);
        field.setAngle(hit ? static_cast<std::int32_t>(a) : 0);
        field.setTargetFound(hit);
        field.setAlarm(hit);
        results.push_back(field);
        // Moves the near edge on for the next field, whether or not this one was hit.
        start += g.distance;
    }
    SensorValidation validation;
    validation.setId(position + 1);
    validation.setFields(results);
    return validation;
}

} // namespace

// Each of the three outputs may be null and is then skipped, but the simulation still advances.
// The vectors are appended to, not cleared.
bool MockComManager::startValidation(std::vector<SensorValidation> *validation, std::vector<SensorStatus> *sensors,
                                     ControllerStatus *controller, u32 sensorCount)
{
    return guarded([&]() -> bool {
        ValidationSimulation &sim = g_validationSimulation;
        if (!configuration) {
            return false;
        }
        // Family, limits and dynamic configuration id are taken from the device once. A later
        // change of sensor model or of the first dynamic configuration does not reach a running
        // simulation.
        if (!sim.initialised) {
            std::int32_t family = 0;
            if (!parseSensorsModel(family)) {
                return false;
            }
            std::vector<DynamicConfigParam> configs;
            std::uint8_t id = 0;
            if (!configuration->getDynamicConfigs(configs) || configs.empty() ||
                !tolerant([&] { return configs.front().getId(id); })) {
                return false;
            }
            const bool jup = family == SensorFamilyJup;
            sim.family = family;
            sim.fieldsPerSensor = jup ? 4 : 2;
            sim.maxDistance = jup ? 5000 : 4000;
            sim.maxAngle = jup ? 40 : 0;
            // Gives 60 for a maxDistance of 4000 and 75 for 5000.
            sim.maxSpeed = sim.maxDistance * 3 / 200;
            sim.dynamicConfigId = id;
            sim.initialised = true;
        }
        // The targets are held in an array of ZAN_PAYLOAD_SENSORS entries, so a larger request is
        // cut to that size before it is used as an index.
        const u32 count = std::min<u32>(sensorCount, ZAN_PAYLOAD_SENSORS);
        std::vector<std::vector<SimulatedFieldGeometry>> geometry(count);
        for (u32 i = 0; i < count; ++i) {
            // Read again on each call, unlike the values above, so changed field sizes take effect
            // in the next picture.
            geometry[i] = simulatedFields(*configuration, sim.dynamicConfigId, i);
        }

        if (controller != nullptr) {
            ControllerStatus status;
            status.setFromSystemStatus(0, 0, 0xF0, 0, 0, 0, 0, sim.dynamicConfigId);
            status.setTeachinFeedback(0);
            *controller = status;
        }

        // The targets move at most once per tick, however often the picture is asked for.
        const auto now = processClock().now();
        // A long gap between calls counts as one tick: after 250 ms or after ten seconds the
        // targets move at most one step, with no catching up. An empty lastTick lets the first
        // call move them at once.
        if (!sim.lastTick || now - *sim.lastTick > kSimulationTick) {
            for (u32 i = 0; i < count; ++i) {
                advanceTarget(sim, sim.targets[i], geometry[i]);
            }
            sim.lastTick = now;
        }

        if (validation != nullptr) {
            // Evaluated after the move and outside the tick test, so a call between two ticks
            // still gets a full picture, with the targets where they were.
            for (u32 i = 0; i < count; ++i) {
                validation->push_back(evaluateTarget(sim, i, geometry[i]));
            }
        }
        if (sensors != nullptr) {
            // Covers all ZAN_PAYLOAD_SENSORS nodes regardless of sensorCount, so this list can be
            // longer than the validation list.
            for (u32 node = 1; node <= ZAN_PAYLOAD_SENSORS; ++node) {
                SensorStatus sensor;
                sensor.setId(static_cast<std::uint8_t>(node));
                sensor.setErrorContext(sim.family);
                sensor.setRunning(true);
                sensor.setError(0, 0, 0, 0);
                sensor.setInBoot(false);
                sensor.setLevelAndConfiguring(false, false);
                sensor.addFieldStatus({});
                sensors->push_back(sensor);
            }
        }
        // Slows down a caller that polls in a loop. It comes after the outputs are filled, so the
        // pause does not delay the tick taken in this call.
        processClock().sleepFor(kSimulationPause);
        return true;
    });
}

// Not tied to the simulation above: the vector is left untouched and the id is reported as 0.
bool MockComManager::snapshotAlarmInfo(std::vector<SensorValidation> *, u8 *dynamicConfigId)
{
    if (dynamicConfigId != nullptr) {
        *dynamicConfigId = 0;
    }
    return true;
}

} // namespace Corvane
