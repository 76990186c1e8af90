// What a request does to the device and, for one that writes, the JSON kind of each member of its "params". Every
// command class names it as `kRequest` beside its `kCommand`, and the console program's operation table takes it
// from there: a write is under the write rule (its members only of their kinds, no zero character in any text) by
// its class alone, with no other list to keep.
#pragma once

#include <span>

namespace Corvane {

enum class MemberKind {
    Whole,    // a number without a fraction, or a boolean, which is 1 or 0 without loss
    Truth,    // true or false
    Text,     // a string
    TextList, // a list of strings
    List,     // a list of objects, each member checked by the request's item members
};

struct MemberOfKind {
    const char *name;
    MemberKind kind;
};

struct RequestMembers {
    bool writes = false;
    // The members of a write's "params"; a write without any (its "params" ignored, or judged whole by its own
    // conversion) names none.
    std::span<const MemberOfKind> members{};
    // The members of the elements of its List member.
    std::span<const MemberOfKind> itemMembers{};
};

// A request that changes nothing the device keeps: its parameter readers convert as they do.
inline constexpr RequestMembers kReads{};

// A request that changes what the device keeps.
constexpr RequestMembers writes(std::span<const MemberOfKind> members = {},
                                std::span<const MemberOfKind> itemMembers = {})
{
    return {true, members, itemMembers};
}

} // namespace Corvane
