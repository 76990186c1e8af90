// The parameter revisions from which a controller has a feature, each named once, here, by what the controller
// has from it: the protocol codecs, the device manager, the conversions, the front end and the mock all gate on
// these names. Several features may share a revision; a name never stands for two.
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

constexpr u32 kFieldRestartModesRevision = 25; // with the OSSD pulse width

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

// A field record carries the corridors and the field-of-view edge.
constexpr u32 kFieldCorridorsRevision = 29;
constexpr u32 kOutputGroupsRevision = 29;
// The digital input logic, the SOD sensitivity and the external backup switches.
constexpr u32 kInputLogicRevision = 29;

// The controller hands out a session token at login; before it, long commands re-authenticate first and a
// controller shows its configuration without a login.
constexpr u32 kSessionTokenRevision = 30;
// The revision reply carries the controller's identity.
constexpr u32 kIdentityInRevisionReplyRevision = 30;
// The controller's serial number is written as a base variable plus the hardware revision.
constexpr u32 kControllerSerialBaseRevision = 30;
constexpr u32 kInputChannelsRevision = 30;
constexpr u32 kInterferenceRobustnessRevision = 30;
// Discovery answers within fewer tries.
constexpr u32 kQuickDiscoveryRevision = 30;

// The controller restarts on a factory reset and does not answer it reliably.
constexpr u32 kResetRestartsRevision = 31;

// Before it, country 0 asks for the first-start wizard; from it, the wizard status has its own variable.
constexpr u32 kWizardStatusRevision = 32;
constexpr u32 kEnvironmentalRobustnessRevision = 32;
// The streamed configuration carries the corridors.
constexpr u32 kStreamedCorridorsRevision = 32;

// The configuration travels as a stream only: the field table is no longer offered.
constexpr u32 kStreamOnlyConfigurationRevision = 33;
// Validation and alarm targets travel as packed 20-bit values.
constexpr u32 kPackedTargetsRevision = 33;
constexpr u32 kTeachInRevision = 33; // with the input debouncing
// The controller keeps its configuration over a firmware update, so none is stashed.
constexpr u32 kKeepsConfigurationOverUpdateRevision = 33;

// The record carries each field's own type and ranges as the controller holds them.
constexpr u32 kRecordFieldTypeRevision = 34;
// Fields management is on for every field or off.
constexpr u32 kFieldsManagementAllRevision = 34;
// The position parameters of unused sensor slots are 0.
constexpr u32 kZeroUnusedSlotsRevision = 34;
