#include "WriteMemberKinds.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <initializer_list>
#include <string_view>

namespace Corvane {

namespace {

enum class Kind {
    Whole,    // a number without a fraction, or a boolean, which is 1 or 0 without loss
    Truth,    // true or false
    Text,     // a string
    TextList, // a list of strings
    List,     // a list of objects, each member checked by the row's item members
};

struct Member {
    const char *name;
    Kind kind;
};

struct WriteRow {
    const char *command;
    std::initializer_list<Member> members;
    std::initializer_list<Member> itemMembers; // of the elements of the row's List member
};

// One row per write request. A configuration ("controller_cfg_set") is checked whole by its own conversion.
constexpr const char *kConfigurationWrite = "controller_cfg_set";
const WriteRow kWriteRows[] = {
    {"commit", {{"cfg_pc_name", Kind::Text}, {"skip_return_cfg", Kind::Truth}}, {}},
    {"factory_reset", {{"full", Kind::Truth}, {"no_check", Kind::Truth}, {"skip_return_cfg", Kind::Truth}}, {}},
    {"sensor_factory_reset", {{"sensor_id", Kind::Whole}, {"param_id", Kind::Whole}, {"hard_reset", Kind::Truth}}, {}},
    {"var_set", {{"id", Kind::Whole}, {"value", Kind::Whole}}, {}},
    {"multiple_sensor_var_set",
     {{"var_id", Kind::Whole}, {"values", Kind::List}},
     {{"sensor_id", Kind::Whole}, {"value", Kind::Whole}}},
    {"sensor_id_assign",
     {{"new_node_id", Kind::Whole},
      {"serial_number", Kind::Text},
      {"sensors_num", Kind::Whole},
      {"skip_return_cfg", Kind::Truth}},
     {}},
    {"sensors_id_reset", {{"sending_time_number", Kind::Whole}, {"skip_return_cfg", Kind::Truth}}, {}},
    {"sensors_model_set",
     {{"sensors_model", Kind::Text},
      {"expected_sensors_model_type", Kind::Text},
      {"sensors_num", Kind::Whole},
      {"assign_node_ids", Kind::Truth},
      {"reset_node_ids", Kind::Truth}},
     {}},
    {"sensors_id_assign_automatic", {{"sensors_num", Kind::Whole}}, {}},
    {"r620a_cfg_set", {{"fieldset_id", Kind::Whole}, {"sensor_id", Kind::Whole}}, {}},
    {"customer_code_set", {{"customer_code", Kind::Text}}, {}},
    {"password_change", {{"new_password", Kind::Text}, {"enter_first_start_wizard", Kind::Truth}}, {}},
    {"user_set", {{"username", Kind::Text}, {"user_access_level", Kind::Text}}, {}},
    {"user_create", {{"username", Kind::Text}, {"password", Kind::Text}, {"user_access_level", Kind::Text}}, {}},
    {"user_reset", {{"username", Kind::Text}, {"password", Kind::Text}}, {}},
    {"user_delete", {{"username", Kind::Text}}, {}},
    {"network_params_set",
     {{"ip_address", Kind::Text},
      {"netmask", Kind::Text},
      {"gateway", Kind::Text},
      {"port", Kind::Whole},
      {"save", Kind::Truth}},
     {}},
    {"modbus_params_set", {{"enable", Kind::Truth}, {"port", Kind::Whole}}, {}},
    {"fieldbus_params_set",
     {{"endianness", Kind::Whole}, {"f_addresses", Kind::List}},
     {{"id", Kind::Whole}, {"value", Kind::Whole}}},
    {"cip_fieldbus_params_set",
     {{"snn", Kind::Text},
      {"configuration_method", Kind::Whole},
      {"dns_enable", Kind::Whole},
      {"endianness", Kind::Whole},
      {"ip_address", Kind::Text},
      {"netmask", Kind::Text},
      {"gateway", Kind::Text},
      {"server1", Kind::Text},
      {"server2", Kind::Text},
      {"host_name", Kind::Text},
      {"domain_name", Kind::Text}},
     {}},
    {"nicknames_params_set", {{"controller", Kind::Text}, {"sensors", Kind::TextList}}, {}},
    {"mac_address_set", {{"interface_id", Kind::Whole}, {"mac_address", Kind::Text}}, {}},
    {"firmware_update",
     {{"file", Kind::Text},
      {"target", Kind::Text},
      {"sensorsMask", Kind::Whole},
      {"force", Kind::Truth},
      {"skip_return_cfg", Kind::Truth}},
     {}},
    {"config_session_set", {{"value", Kind::Whole}}, {}},
    {"output_control", {{"id", Kind::Whole}, {"value", Kind::Truth}}, {}},
};

bool isWhole(const nlohmann::json &value)
{
    if (value.is_boolean() || value.is_number_integer() || value.is_number_unsigned()) {
        return true;
    }
    if (!value.is_number_float()) {
        return false;
    }
    const double number = value.get<double>();
    return std::isfinite(number) && std::trunc(number) == number;
}

bool isOfKind(const nlohmann::json &value, Kind kind)
{
    switch (kind) {
    case Kind::Whole: return isWhole(value);
    case Kind::Truth: return value.is_boolean();
    case Kind::Text: return value.is_string();
    case Kind::TextList:
        if (!value.is_array()) {
            return false;
        }
        for (const nlohmann::json &element : value) {
            if (!element.is_string()) {
                return false;
            }
        }
        return true;
    case Kind::List: return value.is_array();
    }
    return false;
}

// The first member of `object` named in `members` that is not of its kind; empty when none.
std::string wrongMemberOf(const nlohmann::json &object, std::initializer_list<Member> members)
{
    for (const Member &member : members) {
        const auto found = object.find(member.name);
        if (found == object.end() || found->is_null()) {
            continue;
        }
        if (!isOfKind(*found, member.kind)) {
            return member.name;
        }
    }
    return {};
}

// The path of the first text under `value` that holds a zero character, which every reader of a text would cut
// there; empty when none.
std::string textWithZeroCharacter(const nlohmann::json &value, const std::string &path)
{
    if (value.is_string()) {
        return value.get_ref<const std::string &>().find('\0') != std::string::npos ? path : std::string();
    }
    if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (std::string found = textWithZeroCharacter(value[i], path + "[" + std::to_string(i) + "]");
                !found.empty()) {
                return found;
            }
        }
    } else if (value.is_object()) {
        for (const auto &[key, member] : value.items()) {
            if (std::string found = textWithZeroCharacter(member, path.empty() ? key : path + "." + key);
                !found.empty()) {
                return found;
            }
        }
    }
    return {};
}

bool isWrite(std::string_view command)
{
    return command == kConfigurationWrite || std::any_of(std::begin(kWriteRows), std::end(kWriteRows),
                                                         [&](const WriteRow &row) { return command == row.command; });
}

} // namespace

std::string writeTextWithZeroCharacter(const nlohmann::json &request)
{
    if (!request.is_object()) {
        return {};
    }
    const auto command = request.find("cmd");
    if (command == request.end() || !command->is_string() || !isWrite(command->get_ref<const std::string &>())) {
        return {};
    }
    return textWithZeroCharacter(request, "");
}

std::string writeMemberOfWrongKind(const nlohmann::json &request)
{
    if (!request.is_object()) {
        return {};
    }
    const auto command = request.find("cmd");
    const auto params = request.find("params");
    if (command == request.end() || !command->is_string() || params == request.end() || !params->is_object()) {
        return {};
    }
    const std::string_view name = command->get_ref<const std::string &>();
    for (const WriteRow &row : kWriteRows) {
        if (name != row.command) {
            continue;
        }
        if (std::string wrong = wrongMemberOf(*params, row.members); !wrong.empty()) {
            return wrong;
        }
        for (const Member &member : row.members) {
            if (member.kind != Kind::List) {
                continue;
            }
            const auto list = params->find(member.name);
            if (list == params->end() || !list->is_array()) {
                continue;
            }
            for (std::size_t i = 0; i < list->size(); ++i) {
                const nlohmann::json &item = (*list)[i];
                std::string wrong = item.is_object() ? wrongMemberOf(item, row.itemMembers) : "";
                if (!item.is_object() || !wrong.empty()) {
                    return std::string(member.name) + "[" + std::to_string(i) + "]" +
                           (wrong.empty() ? "" : "." + wrong);
                }
            }
        }
        return {};
    }
    return {};
}

} // namespace Corvane
