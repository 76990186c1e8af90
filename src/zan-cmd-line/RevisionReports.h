// Small text reports, one information log line each: the controller's and the sensors' revision words, serial
// numbers and the customer code, and the user list.
#pragma once

#include "ParserAndFormatters.h"

#include <cstdint>
#include <vector>

namespace Corvane {

// One line per revision index from `first` to `last`; values[0] belongs to `first`.
void printControllerRevisions(std::uint8_t first, std::uint8_t last, const std::uint32_t *values);

// One revision word of `node` (0: the controller) of the info kind `kind`; the family chooses the form of a
// sensor's firmware version. `context` is not used.
void printSensorRevisions(std::int32_t family, std::uint8_t node, std::uint8_t kind, std::uint32_t value,
                          const void *context = nullptr);

// The serial number of `node` (0 the controller, 1 to 6 a sensor) or, for node 10, the customer code.
void printSerialNumbers(std::uint8_t node, const std::string &text);

// The user list between separator lines; the list is emptied.
void printUsers(std::vector<UserListEntry> &users);

} // namespace Corvane
