// Numbers of the controller variables that the tools read or write by name (the same numbers index the
// parameters of a configuration record). Each is named once, here: the device manager, the front end, the mock
// device and the test simulator all take them from this table, so that no copy can drift.
#pragma once

#include "ZANTypes.h"

enum ZANControllerVariable : u8 {
    CORVANE_IDX_PARAM_LOG_MODE = 8,
    CORVANE_IDX_PARAM_NUM_SENSORS = 16,   // sensors configured on the bus, at most 6
    CORVANE_IDX_PARAM_NUM_FIELD_SET = 17, // dynamic configurations (field sets), 1 to 32
    // The functions of the four safety outputs, in four variables from output 1.
    CORVANE_IDX_PARAM_OUTPUT_1 = 33,
    CORVANE_IDX_PARAM_OUTPUT_4 = 36,
    CORVANE_IDX_PARAM_COUNTRY = 38,
    CORVANE_IDX_PARAM_MASKING_SENSITIVITY = 39,
    CORVANE_IDX_PARAM_MODBUS_ENABLE = 44, // 0 or 1
    CORVANE_IDX_PARAM_MODBUS_PORT = 48,
    CORVANE_IDX_PARAM_EXPECTED_SENSOR_MODEL_TYPE = 56,
    CORVANE_IDX_PARAM_EXT_BACKUP_RESTORE = 61,
    // The first-start wizard's status: the country override in the top byte, sensor i's (from 0) environmental
    // robustness in bit 8 + i.
    CORVANE_IDX_PARAM_USER_WIZARD_STATUS = 158,
    CORVANE_IDX_PARAM_USER_XUN_STATUS = 159, // the programming tool's status
    // The controller's serial number and its customer code, in the short form.
    CORVANE_IDX_PARAM_CONTROLLER_ID = 200,
    CORVANE_IDX_PARAM_CONTROLLER_PRODUCER = 201,
    CORVANE_IDX_PARAM_SENSOR_MODEL = 202, // sensor family: 0 "ULVAR(V1)", 2 "JUP", 3 "ULVAR(V2)"
    CORVANE_IDX_PARAM_CONTROLLER_SERIAL_BASE = 203,
    // MAC addresses: the high 16 bits, then the low 32 bits.
    CORVANE_IDX_PARAM_NETWORK_MAC_HIGH = 204,
    CORVANE_IDX_PARAM_NETWORK_MAC_LOW = 205,
    CORVANE_IDX_PARAM_FIELDBUS_MAC_HIGH = 206,
    CORVANE_IDX_PARAM_FIELDBUS_MAC_LOW = 207,
    // The configuration interface on the network; addresses with the first dotted number in the top byte.
    CORVANE_IDX_PARAM_IP_ADDRESS = 208,
    CORVANE_IDX_PARAM_NETMASK = 209,
    CORVANE_IDX_PARAM_GATEWAY = 210,
    CORVANE_IDX_PARAM_PORT = 211,
    CORVANE_IDX_PARAM_ETH_CONFIG_MASK = 212,
    // Fieldbus address id k (1 to 20) lives in variable 214 + k.
    CORVANE_IDX_PARAM_FIELDBUS_ADDRESS_BASE = 214,
    CORVANE_IDX_PARAM_FIELDBUS_ADDRESS_FIRST = 215,
    CORVANE_IDX_PARAM_FIELDBUS_ENDIANNESS = 235,
    CORVANE_IDX_PARAM_PASSWORD_SET = 236, // the set-factory state: 0 blank, 1 administrator password set
    CORVANE_IDX_PARAM_CONFIG_STATE = 237,
    CORVANE_IDX_PARAM_HIGHEST = 249, // no controller has a variable above it
};

// Controllers of parameter revision 20 and lower number their variables otherwise, read with the legacy command.
enum ZANLegacyControllerVariable : u8 {
    CORVANE_IDX_LEGACY_PARAM_SERIAL_NUMBER = 0,
    CORVANE_IDX_LEGACY_PARAM_IP_ADDRESS = 8,
    CORVANE_IDX_LEGACY_PARAM_NETMASK = 9,
    CORVANE_IDX_LEGACY_PARAM_GATEWAY = 10,
    CORVANE_IDX_LEGACY_PARAM_PASSWORD_SET = 15,
};

// The boot loader's variables, read with GET_BOOT and written with SET_BOOTLOADER. 1 to 5 update the controller
// itself; 7 to 12 reach the sensors behind it, which the controller's boot loader updates on the host's behalf.
enum ZANBootLoaderVariable : u8 {
    CORVANE_IDX_BOOT_STATUS = 1,          // the controller's boot status, one byte in the reply
    CORVANE_IDX_BOOT_REBOOT = 2,          // reboot the controller into boot mode
    CORVANE_IDX_BOOT_ERASE = 3,           // value 0: the application area; otherwise the sector at that address
    CORVANE_IDX_BOOT_PROGRAM = 4,         // a flash address and 32 bytes
    CORVANE_IDX_BOOT_FINAL = 5,           // the final boot-mode request; after an update, the restart
    CORVANE_IDX_BOOT_SENSOR_STATUS = 7,   // value: the sensor's index; its boot status, one byte in the reply
    CORVANE_IDX_BOOT_REBOOT_SENSORS = 8,  // the sensors' reboot into their boot loaders
    CORVANE_IDX_BOOT_SENSOR_ERASE = 9,    // value 0: the sensors' application area; otherwise one sector
    CORVANE_IDX_BOOT_SENSOR_ADDRESS = 10, // the flash address of the next 32-byte block
    CORVANE_IDX_BOOT_SENSOR_BLOCK = 11,   // the 32 bytes of that block
    CORVANE_IDX_BOOT_FINAL_SENSORS = 12,  // the sensors' final request; after an update, back to their application
};

// The boot status (variable 1 of the controller, 7 of a sensor) while the application runs; any other value
// means boot mode.
enum : u8 { CORVANE_BOOT_STATUS_APPLICATION_RUNNING = 16 };

// The value the reboot and final requests (variables 2, 5, 8 and 12) carry, so that no stray write reboots a
// controller.
constexpr u32 kBootRequestMagic = 0xFEAABDBC;

// The controller's revision words, read with GET_FW_HW_REV_C; a configuration record keeps words 0 to 9.
enum ZANControllerRevisionWord : u8 {
    CORVANE_CTRL_REV_BOOT_LOADER = 0,
    CORVANE_CTRL_REV_FIRMWARE = 1,
    CORVANE_CTRL_REV_HARDWARE = 2, // the low 24 bits; the hardware-variant flag in bit 24
    CORVANE_CTRL_REV_TYPE = 3,     // the model code's type id
    CORVANE_CTRL_REV_SECURE_ETHERNET = 4,
    CORVANE_CTRL_REV_WORD_11 = 11,      // handed to the model table with the type and the firmware version
    CORVANE_CTRL_REV_COM_HARDWARE = 14, // the communication processor's hardware revision
};
