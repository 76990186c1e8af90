// The words that the console program puts in a reply's "error_code". The configuration application tells
// failures apart by them, so each is written once, here: the front end's replies and the device managers'
// results (ErrCodeRetVal_t) take them from this header.
#pragma once

namespace Corvane::ErrorWord {

// Request intake and mapping.
inline constexpr const char *InputError = "input-error";
inline constexpr const char *UnknownCommand = "unknown-command";
inline constexpr const char *RequestTooLong = "request-too-long";
inline constexpr const char *TimeoutPipe = "timeout-pipe";

// Device, connection and login.
inline constexpr const char *ConnectionError = "connection-error";
inline constexpr const char *UnsupportedDevice = "unsupported-device-error";
inline constexpr const char *AuthenticationError = "authentication-error";

// Configuration operations.
inline constexpr const char *GetConfigurationError = "get-configuration-error";
inline constexpr const char *SetConfigurationError = "set-configuration-error";
inline constexpr const char *EnterConfigurationSessionError = "enter-configuration-session-error";
inline constexpr const char *ExitConfigurationSessionError = "exit-configuration-session-error";
inline constexpr const char *SetWizardStateError = "set-wizard-state-error";
inline constexpr const char *FactoryResetError = "factory-reset-error";

// Password, user, revision and serial-number operations.
inline constexpr const char *SetPasswordError = "set-password-error";
inline constexpr const char *VerifyPasswordError = "verify-password-error";
inline constexpr const char *UserSetError = "user-set-error";
inline constexpr const char *UserCreateError = "user-create-error";
inline constexpr const char *UserResetError = "user-reset-error";
inline constexpr const char *UserDeleteError = "user-delete-error";
inline constexpr const char *GetRevisionError = "get-revision-error";
inline constexpr const char *GetSensorRevisionError = "get-sensor-revision-error";
// Sensor bus operations.
inline constexpr const char *InvalidParamError = "invalid-param-error";
inline constexpr const char *SetNodeIdError = "set-nodeid-error";
inline constexpr const char *GetSensorNumError = "get-sensor-num-error";
inline constexpr const char *SensorDiscoveryError = "sensor-discovery-error";
inline constexpr const char *SetSensorsModelError = "set-sensors-model-error";
// Sensor variables.
inline constexpr const char *InvalidSensorNumError = "invalid-sensor-num-error";
inline constexpr const char *SetSensorVariableError = "set-sensor-variable-error";
inline constexpr const char *GetSensorVariableError = "get-sensor-variable-error";
// Logs.
inline constexpr const char *FileSaveError = "file-save-error";
inline constexpr const char *FilePathError = "file-path-error";
inline constexpr const char *GetJupInternalInfoError = "get-jup-internal-info-error";

// Network, Modbus, fieldbus, CIP and nicknames.
inline constexpr const char *SetNetworkError = "set-network-error";
inline constexpr const char *SetModbusError = "set-modbus-error";
inline constexpr const char *SetFieldbusError = "set-fieldbus-error";
inline constexpr const char *GetFieldbusError = "get-fieldbus-error";
inline constexpr const char *ResetFieldbusError = "reset-fieldbus-error";
inline constexpr const char *SetControlUnitNicknameError = "set-control-unit-nickname-error";
inline constexpr const char *SetSensorNicknameError = "set-sensor-nickname-error";
inline constexpr const char *GetControlUnitNicknameError = "get-control-unit-nickname-error";
inline constexpr const char *GetSensorNicknameError = "get-sensor-nickname-error";
// Packaged firmware updates, by the update's result code.
inline constexpr const char *FirmwareUpdateError = "firmware-update-error";
inline constexpr const char *UsbInterfaceNotSupported = "usb-interface-not-supported";
inline constexpr const char *FileOpenError = "file-open-error";
inline constexpr const char *DeviceInfoError = "device-info-error";
inline constexpr const char *SensorTypeNotCompatible = "sensor-type-not-compatible";
inline constexpr const char *ControllerRevisionNotCompatible = "controller-revision-not-compatible";
inline constexpr const char *NothingToUpdate = "nothing-to-update";
inline constexpr const char *InternalGaMismatch = "internal-ga-mismatch";
inline constexpr const char *LogFormatError = "log-format-error";

// A reply that cannot be written as JSON.
inline constexpr const char *JsonOutputError = "json-output-error";

// Password and user results of the controller (mapPasswordResult).
inline constexpr const char *InvalidPassword = "invalid-password";
inline constexpr const char *UndefinedPassword = "undefined-password";
inline constexpr const char *NotCompliantPassword = "not-compliant-password";
inline constexpr const char *AccountLocked = "account-temporarely-locked";
inline constexpr const char *ExpiredPassword = "expired-password";
inline constexpr const char *TimeoutError = "timeout-error";
inline constexpr const char *UserMemoryFull = "user-memory-full";
inline constexpr const char *UserInactive = "user-inactive";
inline constexpr const char *UserIdentificationError = "user-identification-error";
inline constexpr const char *UserNotFound = "user-not-found";
inline constexpr const char *UserAlreadyExists = "user-already-exists";
inline constexpr const char *UserNotAuthenticated = "user-not-authenticated";

// Firmware updates from image files (the packaged updates' words above serve them too).
inline constexpr const char *InvalidNodemaskError = "invalid-nodemask-error";

// A configuration write's own steps in the device managers: the parameters, the write sequence and its commit,
// the restart after it, and the hidden-parameter steps.
inline constexpr const char *ParseParamsError = "parse-params-error";
inline constexpr const char *CommitError = "commit-error";
inline constexpr const char *RebootError = "reboot-error";
inline constexpr const char *FieldbusParameterError = "fieldbus parameter g/s error";
inline constexpr const char *SensorsDisconnectedError = "sensors-disconnected-error";
inline constexpr const char *RcsFixFwOpenError = "rcsfix-fw-open-error";
inline constexpr const char *RcsFixError = "rcsfix-error";

} // namespace Corvane::ErrorWord
