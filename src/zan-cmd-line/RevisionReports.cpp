/*
 * Prints revision words, serial numbers and the user list as information log lines. An index or
 * kind selects both the label and the formatter of a 32-bit word, and node 0 sends a sensor report
 * through the controller's own table. Apart from the controller firmware version, read from the
 * session state to name the model, the functions work on their arguments alone.
 */
#include "RevisionReports.h"

#include "ComSessionState.h"
#include "Log.h"

#include <string>

namespace Corvane {

namespace {

constexpr const char *kSeparator = "----------------------";
constexpr std::uint8_t kCustomerCodeNode = 10;

// Indexes without a case, such as 10, 11 or 16, print the "Var get NOT ok" line instead of a
// value.
void printControllerRevision(int index, std::uint32_t v)
{
    switch (index) {
    case 0: ZAN_LOG_INFO("Controller boot firmware revision is %s", formatVersion(v, true)); break;
    case 1: ZAN_LOG_INFO("Controller firmware revision is %s", formatVersion(v, true)); break;
    case 2:
        // This word packs two things: the low 24 bits are the version and bit 24 is the USB flag.
        // For 0x01020304 the version formatted is 0x020304 and the CP2130 line follows.
        ZAN_LOG_INFO("Controller hardware revision is %s", formatVersion(v & 0xFFFFFFu, false));
        if ((v & 0x1000000u) != 0) {
            ZAN_LOG_INFO("Controller USB capability is CP2130");
        } else {
            ZAN_LOG_INFO("Controller USB capability is ST (or TIVA for B variant)");
        }
        break;
    case 3:
        ZAN_LOG_INFO("Model is %s (%?i)", formatControllerModel(v, comSessionState.controllerFirmwareVersion), v);
        break;
    case 4: ZAN_LOG_INFO("ST firmware revision is %s", formatVersion(v, true)); break;
    case 5: ZAN_LOG_INFO("Fieldbus stack variant is %s", formatFieldbusStack(v)); break;
    case 6: ZAN_LOG_INFO("Fieldbus stack firmware revision is %s", formatVersion(v, true)); break;
    case 7: ZAN_LOG_INFO("Fieldbus build firmware revision is %s", formatVersion(v, true)); break;
    case 8: ZAN_LOG_INFO("Date of TI FW build is %s", formatVersion(v, true)); break;
    case 9: ZAN_LOG_INFO("ST boot firmware revision is %s", formatVersion(v, true)); break;
    case 12: ZAN_LOG_INFO("Serial Number %s", formatSerialNumber(v)); break;
    case 13: ZAN_LOG_INFO("Customer Code %s", formatSerialNumber(v)); break;
    case 14: ZAN_LOG_INFO("ETH HW version %s", std::to_string(v)); break;
    case 15: ZAN_LOG_INFO("ETH serial number %s", std::to_string(v)); break;
    default: ZAN_LOG_INFO("Var get NOT ok"); break;
    }
}

} // namespace

void printControllerRevisions(std::uint8_t first, std::uint8_t last, const std::uint32_t *values)
{
    if (values == nullptr) {
        return;
    }
    // `values` must hold last - first + 1 words: 4 to 6 reads values[0] to values[2]. The int
    // counter lets the loop end when `last` is 255, where an 8-bit one would wrap to 0. Nothing is
    // printed when `first` is above `last`.
    for (int index = first; index <= last; ++index) {
        printControllerRevision(index, values[index - first]);
    }
}

void printSensorRevisions(std::int32_t family, std::uint8_t node, std::uint8_t kind, std::uint32_t value, const void *)
{
    // For the controller `kind` is a controller revision index, so kind 3 prints the model here
    // but the protocol for a sensor.
    if (node == 0) {
        printControllerRevision(kind, value);
        return;
    }
    switch (kind) {
    case 1:
        ZAN_LOG_INFO("Node ID %?i firmware revision is %s (0x%08X)", static_cast<int>(node),
                     formatSensorFirmwareVersion(family, value), value);
        break;
    case 2:
        ZAN_LOG_INFO("Node ID %?i hardware revision is %s", static_cast<int>(node), formatVersion(value, false));
        break;
    case 3: ZAN_LOG_INFO("Node ID %?i protocol is %?i", static_cast<int>(node), value); break;
    case 4: ZAN_LOG_INFO("Node ID %?i HW identifier is 0x%08X", static_cast<int>(node), value); break;
    case 5: ZAN_LOG_INFO("Node ID %?i extended capability is 0x%08X", static_cast<int>(node), value); break;
    case 6: ZAN_LOG_INFO("Node ID %?i serial number %s", static_cast<int>(node), formatSerialNumber(value)); break;
    default: ZAN_LOG_INFO("Unused index: 0x%08X", value); break;
    }
}

void printSerialNumbers(std::uint8_t node, const std::string &text)
{
    if (node == 0) {
        ZAN_LOG_INFO("Serial number of controller is %s", text);
    } else if (node == kCustomerCodeNode) {
        ZAN_LOG_INFO("Customer code is %s", text);
    } else {
        ZAN_LOG_INFO("Serial number of node ID %?i is %s", static_cast<int>(node), text);
    }
}

void printUsers(std::vector<UserListEntry> &users)
{
    ZAN_LOG_INFO(kSeparator);
    ZAN_LOG_INFO("User list");
    ZAN_LOG_INFO(kSeparator);
    for (const UserListEntry &entry : users) {
        printUserEntry(entry);
    }
    ZAN_LOG_INFO(kSeparator);
    // This empties the caller's own vector, so a second call prints only the frame unless the list
    // is read again.
    users.clear();
}

} // namespace Corvane
