#include "ComHelper.h"

#include <array>
#include <string_view>

namespace Corvane {

namespace {

struct CommandName {
    u8 id;
    std::string_view name;
};

constexpr std::array<CommandName, 109> kCommandNames{{
    {0, "ACK"},
    {1, "GET_PARAMETER"},
    {2, "SET_PARAMETER"},
    {3, "COMMIT"},
    {4, "SET_NODEID"},
    {5, "RESET_NODEID"},
    {6, "GET_EVENT_LOG_START"},
    {7, "GET_NEXT_EVENT_LOG"},
    {8, "SET_OSSD"},
    {9, "GET_DIAGNOSTIC_LOG_START"},
    {10, "FORMAT_LOG"},
    {11, "SET_DEFAULT_PARAM"},
    {12, "SET_FAULT_INJECTION"},
    {13, "SET_SERIAL_NUMBER_S"},
    {14, "GET_SERIAL_NUMBER_S"},
    {15, "GET_EVENT_CONFIGURATION_LOG_START"},
    {16, "GET_NEXT_EVENT_CONFIGURATION_LOG"},
    {17, "GET_BOOT"},
    {18, "SET_BOOTLOADER"},
    {19, "VERIFY_PASSWORD"},
    {20, "SET_PASSWORD"},
    {21, "GET_RANDOM_NUM"},
    {22, "GET_SESSION_STATE"},
    {23, "SET_SENSOR_VALUE"},
    {24, "GET_SENSOR_VALUE"},
    {25, "GET_FW_HW_REV_S"},
    {26, "GET_STATUS"},
    {27, "GET_PARAM_REV"},
    {28, "BLINK_LED"},
    {29, "GET_SENSOR_ALARM_STATUS"},
    {30, "FIX_ANGLE"},
    {31, "SET_SENSOR_DEFAULT"},
    {32, "GET_VALIDATION_STATUS"},
    {33, "GET_MUTING_TIME"},
    {34, "GET_SENSOR_FIELD_V0"},
    {35, "SET_SENSOR_FIELD_V0"},
    {36, "APPLY_FIELDSET_ID"},
    {37, "GET_NEXT_EVENT_DIAGNISTIC_LOG"},
    {38, "SET_DEFAULT_PARAM_DYNAMIC"},
    {39, "GET_DISCOVERY_SERIAL_NUMBER"},
    {40, "JUP_FWUPDATE_START"},
    {41, "JUP_FWUPDATE_OPEN_SESSION"},
    {42, "JUP_FWUPDATE_DATA"},
    {43, "JUP_FWUPDATE_CLOSE_SESSION"},
    {44, "NACK"},
    {45, "GET_DELAYED_RESPONSE"},
    {46, "ALARM_INFO"},
    {47, "SET_CONFIG_SESSION"},
    {48, "GET_FW_HW_REV_C"},
    {49, "SET_SERIAL_NUMBER_C"},
    {50, "GET_SERIAL_NUMBER_C"},
    {51, "GET_LOG_PARAMETERS"},
    {52, "GET_SENSOR_FIELD_V1"},
    {53, "SET_SENSOR_FIELD_V1"},
    {54, "GET_CONFIGURATION_CRC"},
    {55, "GET_CONFIGURATION_HASH"},
    {56, "RESET_CAN_STATISTICS"},
    {57, "GET_CAN_STATISTICS"},
    {58, "NETX_FWUPDATE_OPEN_SESSION"},
    {59, "NETX_FWUPDATE_DATA"},
    {60, "NETX_FWUPDATE_CLOSE_SESSION"},
    {61, "GET_INFO_REV_S"},
    {62, "CLOSE_SESSION"},
    {63, "EXT_FLASH_OPEN"},
    {64, "EXT_FLASH_WRITE"},
    {65, "EXT_FLASH_READ"},
    {66, "EXT_FLASH_CLOSE"},
    {67, "RCS_READER_START"},
    {68, "RCS_READER_STOP"},
    {69, "RCS_READER_GET"},
    {70, "JUP_INTERNAL_INFO_START"},
    {71, "JUP_INTERNAL_INFO_STOP"},
    {72, "JUP_INTERNAL_INFO_GET"},
    {73, "SET_NSAFE_STRING"},
    {74, "GET_NSAFE_STRING"},
    {75, "READ_SYS_CONFIG"},
    {76, "WRITE_SYS_CONFIG"},
    {77, "CREATE_SECURE_CHANNEL"},
    {78, "SET_SECURE_PASSWORD"},
    {79, "VERIFY_SECURE_PASSWORD"},
    {80, "GET_STREAMED_CONFIG"},
    {81, "SET_STREAMED_CONFIG"},
    {82, "RESET_NEXT"},
    {83, "SELECT_USER"},
    {84, "CREATE_USER"},
    {85, "DELETE_USER"},
    {86, "FORMAT_USER"},
    {87, "UPDATE_USER_STATUS"},
    {88, "UPDATE_USER_ACCESS_LEVEL"},
    {89, "GET_USER_LIST"},
    {90, "NETX_FWUPDATE_START_SESSION"},
    {91, "HEATMAP_READER_START"},
    {92, "HEATMAP_READER_STOP"},
    {93, "HEATMAP_READER_GET"},
    {94, "SET_TIMESTAMP"},
    {95, "GET_TIMESTAMP"},
    {96, "FEE_OPEN"},
    {97, "FEE_WRITE"},
    {98, "FEE_READ"},
    {99, "FEE_CLOSE"},
    {100, "HEARTBEAT"},
    {101, "SET_PARAM_STRUCT"},
    {102, "GET_PARAM_STRUCT"},
    {103, "GET_RT_DATA"},
    {104, "ST_BACKUP_REQUEST"},
    {105, "ST_BACKUP_RESULT"},
    {106, "ST_RESTORE_STATUS"},
    {200, "DO_CIP_SAFETY_ACTION"},
    {255, "UNAUTHORIZED"},
}};

} // namespace

std::string ComHelper::getCommandName(u8 id)
{
    for (const CommandName &row : kCommandNames) {
        if (row.id == id) {
            return std::string(row.name);
        }
    }
    return "??";
}

} // namespace Corvane
