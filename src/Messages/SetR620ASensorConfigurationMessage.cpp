/*
 * Translates a JSON field set into the fixed records of an R620ASensorConfig. parseParams reads
 * the target ids, then the shape, which decides whether a placement is read and which members each
 * field must have. Each field is loaded into the message's own bag, from which the shape readers
 * take their values. A missing or unreadable member fails the parse, while a number that is merely
 * out of range is noted in outOfRange and parsing goes on.
 */
#include "SetR620ASensorConfigurationMessage.h"

#include "ConfigurationValueRanges.h"
#include "RawSystemConfiguration.h"
#include "ZANPayloadStatus.h"

#include <string>

namespace Corvane {

namespace {

constexpr std::uint16_t kRcsScale = 100;
constexpr std::uint16_t kRcsOffset = 2000;

// The view of a 3-D cone sensor; false for a name the device does not know.
bool fovKindOf(const std::string &fov, std::uint8_t &kind)
{
    if (fov == "classic") {
        kind = 0;
    } else if (fov == "corridor") {
        kind = 1;
    } else if (fov == "cuboid_h") {
        kind = 2;
    } else if (fov == "cuboid_v") {
        kind = 3;
    } else {
        return false;
    }
    return true;
}

// A 3-D field's ranges, angles and box, then its cuboid tail.
bool readCone3dShape(const BaseJsonParam &members, R620AFieldRecord &field)
{
    field.is3d = 1;
    // Paired by index with the keys below: targets[4] takes "el_fov_min" and box[0] takes "x_min".
    // Both lists must keep the same order and length, as the loop is bounded by the keys alone.
    std::uint16_t *const targets[] = {&field.minRangeCm,
                                      &field.maxRangeCm,
                                      &field.azFovMin,
                                      &field.azFovMax,
                                      &field.elFovMinOrCorridorLeft,
                                      &field.elFovMaxOrCorridorRight,
                                      &field.box[0],
                                      &field.box[1],
                                      &field.box[2],
                                      &field.box[3],
                                      &field.box[4],
                                      &field.box[5]};
    const char *const keys[] = {"min_range_cm", "max_range_cm", "az_fov_min", "az_fov_max", "el_fov_min", "el_fov_max",
                                "x_min",        "x_max",        "y_min",      "y_max",      "z_min",      "z_max"};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        if (!members.getInt16(keys[i], *targets[i])) {
            return false;
        }
    }
    // The tail is a single byte, so it is read apart from the 16-bit members.
    return members.getUInt8("cuboid_tail", field.cuboidTail);
}

// A flat cone field's ranges, angles and corridor.
bool readConeShape(const BaseJsonParam &members, R620AFieldRecord &field)
{
    field.is3d = 0;
    // The last two targets are the slots a 3-D field uses for its elevation angles; here they take
    // the corridor's left and right. The box and the cuboid tail are not written.
    std::uint16_t *const targets[] = {&field.minRangeCm,
                                      &field.maxRangeCm,
                                      &field.azFovMin,
                                      &field.azFovMax,
                                      &field.elFovMinOrCorridorLeft,
                                      &field.elFovMaxOrCorridorRight};
    const char *const keys[] = {"min_range_cm", "max_range_cm",  "az_fov_min",
                                "az_fov_max",   "corridor_left", "corridor_right"};
    for (std::size_t i = 0; i < std::size(keys); ++i) {
        if (!members.getInt16(keys[i], *targets[i])) {
            return false;
        }
    }
    return true;
}

} // namespace

SetR620ASensorConfigurationMessage::~SetR620ASensorConfigurationMessage() = default;

void SetR620ASensorConfigurationMessage::noteOutOfRange(const std::string &where, const std::string &what)
{
    // Keeps the first finding: once the text is set, later calls change nothing. An empty "what"
    // means the check found nothing.
    if (outOfRange.empty() && !what.empty()) {
        outOfRange = where + what;
    }
}

bool SetR620ASensorConfigurationMessage::readIds(const ParamMap &map)
{
    std::uint32_t fieldset = 0;
    std::uint32_t sensor = 0;
    // Ids beyond 32 bits are refused rather than wrapped onto another field set or sensor.
    if (readTarget(map, "fieldset_id", fieldset) != Read::Ok || readTarget(map, "sensor_id", sensor) != Read::Ok) {
        return false;
    }
    // Compared at full width, before the narrowing to bytes below. Only upper bounds are tested,
    // so an id of 0 passes.
    if (fieldset > kRawDynamicConfigs || sensor > ZAN_PAYLOAD_SENSORS) {
        return false;
    }
    fieldsetId = static_cast<std::uint8_t>(fieldset);
    sensorId = static_cast<std::uint8_t>(sensor);
    return true;
}

// Needs fieldsetId, so readIds must have run before. Each placement member is required, and the
// first one that cannot be read ends the parse.
bool SetR620ASensorConfigurationMessage::readCone3dPlacement(const ParamMap &map, const std::string &fov)
{
    config.shapeCode = R620ASensorConfig::kShapeCone3d;
    // Set for field set 1 alone: id 1 gives 1, while 0 or 2 gives 0.
    config.firstFieldset = fieldsetId == 1 ? 1 : 0;
    // These targets are 16 bits wide and the positions further down 32, hence two tables: a
    // pointer array holds one target type.
    const std::pair<const char *, std::uint16_t *> halves[] = {
        {"sensor_el", &config.sensorEl},     {"sensor_az", &config.sensorAz},
        {"sensor_ro", &config.sensorRo},     {"sensor_height", &config.sensorHeight},
        {"position_el", &config.positionEl}, {"position_az", &config.positionAz},
        {"position_ro", &config.positionRo},
    };
    for (const auto &[key, target] : halves) {
        if (!readNumber(map, key, *target)) {
            return false;
        }
    }
    const std::pair<const char *, std::int32_t *> words[] = {
        {"position_x", &config.positionX}, {"position_y", &config.positionY}, {"position_z", &config.positionZ}};
    for (const auto &[key, target] : words) {
        if (!readNumber(map, key, *target)) {
            return false;
        }
    }
    // The view name is judged only for a 3-D sensor; a flat cone's "fov_type" must be present but
    // its text is not looked at.
    if (!fovKindOf(fov, config.fovKind)) {
        return false;
    }
    config.marker = 255;
    config.one = 1;
    config.zero = 0;
    return true;
}

bool SetR620ASensorConfigurationMessage::readField(const nlohmann::json &element, std::size_t index, bool cone3d,
                                                   bool cone)
{
    const ParamMap members = toParamMap(element); // not an object: type error 302
    // The message is itself a bag: the getters below, and the shape readers given *this, read the
    // members loaded here, so this must come first for each element.
    assignMap(Map(members.begin(), members.end()));
    std::uint8_t id = 0;
    // Ids run from 1 to 4 because they select the record below.
    if (!getUInt8("id", id) || id < 1 || id > 4) {
        return false;
    }
    // The id, not the position in the list, picks the record: id 3 fills fields[2]. When two
    // elements share an id, the later one writes over the same record.
    R620AFieldRecord &field = config.fields[id - 1];
    bool staticObjects = false;
    if (!getUInt8("working_mode", field.workingMode) || !getInt16("restart_timeout", field.restartTimeout) ||
        !getBool("static_objects_detection", staticObjects) ||
        !getScaled("rcs_gain", field.rcsGain, kRcsScale, kRcsOffset)) {
        return false;
    }
    field.staticObjectsDetection = staticObjects ? 1 : 0;
    if (cone3d) {
        if (!readCone3dShape(*this, field)) {
            return false;
        }
    } else if (cone) {
        if (!readConeShape(*this, field)) {
            return false;
        }
    } else {
        // A shape that is neither kind has no member list to read, so its field is refused.
        return false;
    }
    // Set only after the field's members have been read, so a field that fails here is not newly
    // marked as used.
    field.used = 1;
    // Checked on the request's own numbers: the members above keep only the bits their width holds.
    const std::string where = "fields[" + std::to_string(index) + "].";
    // The text names the position in the request, not the id: the second element is reported as
    // "fields[1]." whatever its id. The members common to both shapes are checked before those of
    // the shape, so they are reported first.
    noteOutOfRange(where, ValueRanges::firstOutOfRange(element, ValueRanges::kFieldSetKeys));
    using Rows = std::span<const ValueRanges::ValueRange>;
    // Both arms are converted to a span, giving the conditional one type for the two tables.
    const Rows shapeRows = cone3d ? Rows(ValueRanges::kCone3dFieldKeys) : Rows(ValueRanges::kConeFieldKeys);
    noteOutOfRange(where, ValueRanges::firstOutOfRange(element, shapeRows));
    return true;
}

// The config is filled as parsing goes, so after a false result it may be partly written and is
// not to be used.
bool SetR620ASensorConfigurationMessage::parseParams(const nlohmann::json &params)
{
    const ParamMap map = toParamMap(params);
    if (!readIds(map)) {
        return false;
    }

    std::string shape;
    std::string fov;
    if (!readString(map, "shape_type", shape) || !readString(map, "fov_type", fov)) {
        return false;
    }
    const bool cone3d = shape == "cone3d";
    const bool cone = shape == "cone" || shape == "cone2d";
    // Cleared before the first check, or a finding from an earlier parse would block the new ones.
    outOfRange.clear();
    if (cone3d) {
        // Runs ahead of the fields, so a placement value out of range is reported before one in a
        // field.
        noteOutOfRange("", ValueRanges::firstOutOfRange(params, ValueRanges::kCone3dSensorKeys));
        if (!readCone3dPlacement(map, fov)) {
            return false;
        }
    } else if (cone) {
        config.shapeCode = R620ASensorConfig::kShapeCone;
        config.firstFieldset = fieldsetId == 1 ? 1 : 0;
    }

    const auto fields = map.find("fields");
    // The list is required, but an empty array is accepted and fills no record.
    if (fields == map.end() || !fields->second.is_array()) {
        return false;
    }
    for (std::size_t index = 0; index < fields->second.size(); ++index) {
        if (!readField(fields->second[index], index, cone3d, cone)) {
            return false;
        }
    }
    return true;
}

} // namespace Corvane
