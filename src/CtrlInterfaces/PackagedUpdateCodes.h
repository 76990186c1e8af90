// The result codes of a packaged firmware update, each named once, here: the HTTP transport gives the
// controller's refusal of a manifest, the update managers pass it up, the device manager sets the run's code from
// them, and the front end and the environmental-robustness step tell their outcomes by them.
#pragma once

namespace Corvane::PackagedUpdateCode {

inline constexpr int Ok = 0;
// The run failed after it had selected a component, for another reason than the manifest's refusal.
inline constexpr int Failed = -1;
inline constexpr int NoUpdateManager = -2; // the connection's transport has none
inline constexpr int PackageNotOpened = -3;
// Codes an update manager may give that the front end names by their own error words.
inline constexpr int DeviceInfoError = -4;
inline constexpr int SensorTypeNotCompatible = -5;
inline constexpr int ControllerRevisionNotCompatible = -6;
// No component of the package applies to this installation: nothing was sent.
inline constexpr int NothingSelected = -7;
// The controller refused the manifest as of the wrong GA/Internal type; a further attempt would be refused too.
inline constexpr int WrongGaInternalType = -8;

} // namespace Corvane::PackagedUpdateCode
