// The parameter revisions from which a controller has a feature, each named once, here, by what the controller
// has from it: the protocol codecs, the device manager, the conversions, the front end and the mock all gate on
// these names. Several features may share a revision; a name never stands for two.
//
// Above the protocol library a gate asks `controllerHas(name)` (CapabilityFlags.h), never a number: the answer
// comes from the capability flags that one rule derives when a connection learns the revision, so every layer
// sees the same controller for the whole session, and the mock device's own rule and the tests set the same
// flags. The codecs take the revision as an argument. The checks that compare the session record's revision with
// a name (`comSessionState.paramVers >= name`) answer otherwise only on the mock device, whose rule keeps the
// flags of revision 34 from before: there the front end goes by the revision the device reports.
#pragma once

#include "ZANTypes.h"

// A controller in its boot loader reports revision 0.
constexpr u32 kBootLoaderRevision = 0;

// Up to it, variables are read with the legacy command and numbered otherwise.
constexpr u32 kLastLegacyVariablesRevision = 20;
constexpr u32 kPacketMirroringRevision = 21;
// Several variables per request, in packets of variable length on the links that carry them.
constexpr u32 kVariableBlocksRevision = 22;
// The controller's own firmware and hardware revisions come from their own command, several kinds at once.
constexpr u32 kControllerRevisionsCommandRevision = 22;
// The oldest controller whose configuration record the tools read.
constexpr u32 kConfigurationRecordRevision = 22;

constexpr u32 kFieldbusEndiannessRevision = 23;
constexpr u32 kConfigurationHashRevision = 23;
constexpr u32 kApplicationTypeRevision = 23; // with the restart feedback blink
constexpr u32 kSensorErrorDetailRevision = 23;
// The event log's times follow the controller's synchronised clock.
constexpr u32 kEventLogTimeSyncRevision = 23;
// The configuration record carries the hidden parameter, and the Ethernet configuration mask its fieldbus bit.
constexpr u32 kHiddenParameterRevision = 23;
constexpr u32 kEthConfigMaskRevision = 23;

constexpr u32 kFieldRestartModesRevision = 25; // with the OSSD pulse width
// The status reply carries the temperature; the CAN statistics have 19 pages.
constexpr u32 kTemperatureStatusRevision = 25;
constexpr u32 kLongCanStatisticsRevision = 25;

// Sensors report their hardware id and extended capabilities.
constexpr u32 kSensorHardwareIdRevision = 26;
// A field record carries static-object detection and the RCS gain.
constexpr u32 kFieldGainAndStaticRevision = 26;
// Before it, bit 2 of a sensor's extended capabilities means nothing and is cleared.
constexpr u32 kExtcapBit2Revision = 27;

// Masking and accelerometer settings per sensor, not one set for the first sensor.
constexpr u32 kPerSensorAntiTamperingRevision = 28;
constexpr u32 kExpectedSensorModelRevision = 28;
constexpr u32 kOssdChecksRevision = 28;
// Passwords are proven and set with the challenge scheme.
constexpr u32 kChallengePasswordRevision = 28;
// The controller keeps nicknames for itself and its sensors.
constexpr u32 kNicknamesRevision = 28;
// A sensor's firmware version reads as its short form.
constexpr u32 kShortSensorFirmwareVersionRevision = 28;

// A field record carries the corridors and the field-of-view edge.
constexpr u32 kFieldCorridorsRevision = 29;
constexpr u32 kOutputGroupsRevision = 29;
// The digital input logic, the SOD sensitivity and the external backup switches.
constexpr u32 kInputLogicRevision = 29;
// The configuration may travel as a stream; its sensors' internal firmware is read without a login.
constexpr u32 kConfigurationStreamRevision = 29;

// The controller hands out a session token at login; before it, long commands re-authenticate first and a
// controller shows its configuration without a login.
constexpr u32 kSessionTokenRevision = 30;
// The revision reply carries the controller's identity.
constexpr u32 kIdentityInRevisionReplyRevision = 30;
// The controller's serial number is written as a base variable plus the hardware revision.
constexpr u32 kControllerSerialBaseRevision = 30;
constexpr u32 kInputChannelsRevision = 30;
constexpr u32 kInterferenceRobustnessRevision = 30;
// Discovery answers within fewer tries, and its delayed serial-number reply comes later.
constexpr u32 kQuickDiscoveryRevision = 30;
// The streamed configuration leaves the external backup and restore switches out: they go as a variable.
constexpr u32 kBackupSwitchesOutsideStreamRevision = 30;
// The configuration hash carries an 8-byte prefix before its text.
constexpr u32 kPrefixedConfigurationHashRevision = 30;

// The controller restarts on a factory reset and does not answer it reliably.
constexpr u32 kResetRestartsRevision = 31;
// The session state is asked for with the session token.
constexpr u32 kSessionStateByTokenRevision = 31;

// Before it, country 0 asks for the first-start wizard; from it, the wizard status has its own variable.
constexpr u32 kWizardStatusRevision = 32;
constexpr u32 kEnvironmentalRobustnessRevision = 32;
// The streamed configuration carries the corridors.
constexpr u32 kStreamedCorridorsRevision = 32;
// The Profinet and FSoE modules take the edition's identity.
constexpr u32 kFieldbusEditionIdentityRevision = 32;

// The configuration travels as a stream only: the field table is no longer offered.
constexpr u32 kStreamOnlyConfigurationRevision = 33;
// Validation and alarm targets travel as packed 20-bit values.
constexpr u32 kPackedTargetsRevision = 33;
constexpr u32 kTeachInRevision = 33; // with the input debouncing
// The controller keeps its configuration over a firmware update, so none is stashed.
constexpr u32 kKeepsConfigurationOverUpdateRevision = 33;
// The controller keeps the CIP safety settings among its non-safe values.
constexpr u32 kCipSafetySettingsRevision = 33;
// An event's parameter no longer carries the user id.
constexpr u32 kEventWithoutUserIdRevision = 33;

// The record carries each field's own type and ranges as the controller holds them.
constexpr u32 kRecordFieldTypeRevision = 34;
// Fields management is on for every field or off.
constexpr u32 kFieldsManagementAllRevision = 34;
// The position parameters of unused sensor slots are 0.
constexpr u32 kZeroUnusedSlotsRevision = 34;
// The requests for the default parameters are mirrored only from this revision on.
constexpr u32 kMirroredDefaultsRequestRevision = 34;
// The CIP module takes the edition's identity.
constexpr u32 kCipEditionIdentityRevision = 34;
