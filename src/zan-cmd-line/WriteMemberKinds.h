// The JSON kind of each member of the requests that write to the device. A value of another kind is refused
// before the request is taken, so that a write never sends what a conversion made of it: 1.7 as 1, a text where a
// list of names belongs as no names, a number where true or false belongs. A boolean in a number member is 1 or 0,
// which loses nothing. Reads keep converting as their parameter readers do. Which requests write, and the kind of
// each member, come from the operation table's rows, which take them from each command's class (`kRequest`).
#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace Corvane {

// The first member of a write request's "params" whose value is not of its kind, as "member" or
// "list[index].member"; empty when every member is of its kind (or the request is no write). A member left out,
// or null, is its parameter reader's to judge, and so is "params" that is not an object.
std::string writeMemberOfWrongKind(const nlohmann::json &request);

// The first text of a write request (of its "params" or beside them, a configuration's included) that holds a
// zero character, as "params.member" or "params.list[index]"; empty when none (or the request is no write). Each
// reader of a text would stop at the zero character and write the part before it.
std::string writeTextWithZeroCharacter(const nlohmann::json &request);

} // namespace Corvane
