#include "WriteMemberKinds.h"

#include "OperationTable.h"
#include "RequestMembers.h"

#include <cmath>
#include <span>

namespace Corvane {

namespace {

using Kind = MemberKind;
using Members = std::span<const MemberOfKind>;

// The row of a write request's "cmd"; none for a read or a request the table does not know.
const RequestMembers *writeOf(const nlohmann::json &request)
{
    if (!request.is_object()) {
        return nullptr;
    }
    const auto command = request.find("cmd");
    if (command == request.end() || !command->is_string()) {
        return nullptr;
    }
    const OperationRow *row = findCommand(command->get_ref<const std::string &>());
    return row != nullptr && row->request.writes ? &row->request : nullptr;
}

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
std::string wrongMemberOf(const nlohmann::json &object, Members members)
{
    for (const MemberOfKind &member : members) {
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

// Whether a text under `value` holds a zero character, which every reader of a text would cut there; `path` then
// names the first such text. The path is built only on the way back from a find: every write's request is walked
// whole.
bool findZeroCharacter(const nlohmann::json &value, std::string &path)
{
    if (value.is_string()) {
        return value.get_ref<const std::string &>().find('\0') != std::string::npos;
    }
    const auto joined = [&path] { return path.empty() || path.front() == '['; };
    if (value.is_array()) {
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (findZeroCharacter(value[i], path)) {
                path.insert(0, "[" + std::to_string(i) + (joined() ? "]" : "]."));
                return true;
            }
        }
    } else if (value.is_object()) {
        for (const auto &[key, member] : value.items()) {
            if (findZeroCharacter(member, path)) {
                path.insert(0, joined() ? key : key + ".");
                return true;
            }
        }
    }
    return false;
}

std::string textWithZeroCharacter(const nlohmann::json &value)
{
    std::string path;
    return findZeroCharacter(value, path) ? path : std::string();
}

} // namespace

std::string writeTextWithZeroCharacter(const nlohmann::json &request)
{
    return writeOf(request) != nullptr ? textWithZeroCharacter(request) : std::string();
}

std::string writeMemberOfWrongKind(const nlohmann::json &request)
{
    const RequestMembers *write = writeOf(request);
    const auto params = request.is_object() ? request.find("params") : request.end();
    if (write == nullptr || params == request.end() || !params->is_object()) {
        return {};
    }
    if (std::string wrong = wrongMemberOf(*params, write->members); !wrong.empty()) {
        return wrong;
    }
    for (const MemberOfKind &member : write->members) {
        if (member.kind != Kind::List) {
            continue;
        }
        const auto list = params->find(member.name);
        if (list == params->end() || !list->is_array()) {
            continue;
        }
        for (std::size_t i = 0; i < list->size(); ++i) {
            const nlohmann::json &item = (*list)[i];
            std::string wrong = item.is_object() ? wrongMemberOf(item, write->itemMembers) : "";
            if (!item.is_object() || !wrong.empty()) {
                return std::string(member.name) + "[" + std::to_string(i) + "]" + (wrong.empty() ? "" : "." + wrong);
            }
        }
    }
    return {};
}

} // namespace Corvane
