// Numbers of the sensor variables that the tools read or write by name, through the sensor-variable commands.
// They are the sensors' own numbering, apart from the controller's (ZANControllerVariables.h): the same number
// means another thing there. Each is named once, here.
#pragma once

#include "ZANTypes.h"

enum ZANSensorVariable : u8 {
    // Variable 3 means one thing on the JUP family and another on the others.
    CORVANE_IDX_SENSOR_VAR_ENVIRONMENTAL_ROBUSTNESS = 3, // JUP: environmental robustness, 0 off or 1 on
    // Gains F, W and R as saved by the gain-compensation baseline.
    CORVANE_IDX_SENSOR_VAR_BASELINE_GAIN_F = 3,
    CORVANE_IDX_SENSOR_VAR_BASELINE_GAIN_W = 4,
    CORVANE_IDX_SENSOR_VAR_BASELINE_GAIN_R = 5,
    CORVANE_IDX_SENSOR_VAR_SERIAL_CODE = 8,
    CORVANE_IDX_SENSOR_VAR_BOARD_SERIAL_CODE = 16,
    // A self-test: the selector written to 47 chooses the word that 46 then returns.
    CORVANE_IDX_SENSOR_VAR_TEST_RESULT = 46,
    CORVANE_IDX_SENSOR_VAR_TEST_SELECTOR = 47,
    CORVANE_IDX_SENSOR_VAR_HARDWARE_ID = 54, // bits 18-25 the model type, bits 26 and up flags
    CORVANE_IDX_SENSOR_VAR_GAIN_F = 55,
    // The internal firmware version (bits 16-23, 8-15, 0-7); 0 until a restarted sensor answers again.
    CORVANE_IDX_SENSOR_VAR_INTERNAL_FIRMWARE = 56,
    CORVANE_IDX_SENSOR_VAR_GAIN_W = 72,
    CORVANE_IDX_SENSOR_VAR_GAIN_R = 74,
};

// The words a sensor gives through the firmware-and-hardware-revision request, by their kind number.
enum ZANSensorRevisionWord : u8 {
    CORVANE_SENSOR_REV_FIRMWARE = 1,
    CORVANE_SENSOR_REV_HARDWARE = 2,
    CORVANE_SENSOR_REV_PROTOCOL = 3,
    CORVANE_SENSOR_REV_HARDWARE_ID = 4,
    CORVANE_SENSOR_REV_EXTCAP = 5, // the extended capabilities
};
