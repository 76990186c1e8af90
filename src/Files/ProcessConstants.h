// Constant values of the process: controller model table, mock file name, trust anchors, report key.
#pragma once

#include <array>
#include <cstddef>

namespace Corvane {

constexpr std::size_t kControllerModelColumns = 18;
constexpr std::size_t kControllerModelRows = 4;
constexpr std::size_t kControllerModelNameCount = kControllerModelColumns * kControllerModelRows;

// Addressed as row * 18 + column. Row 0 holds the controller codes; rows 1 (KF), 2 (JX) and 3 (YQ) hold the
// names under which each edition shows the controller of the same column.
extern const std::array<const char *, kControllerModelNameCount> ControllerModelNames;

// Default name of the mock device's data file, without a folder.
extern const char *const MockFilePath;

// PEM texts of the two certificate authorities that a controller's server certificate must chain to.
extern const std::array<const char *, 2> CaCertificates;

// Key bytes of the HMAC-SHA256 that authenticates the event-log report.
extern const char *const EventLogHmacKey;

} // namespace Corvane
