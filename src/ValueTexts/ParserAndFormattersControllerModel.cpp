// The controller's model name and back, from the device-identity tables.
#include "ParserAndFormatters.h"

#include "ZANIdCodes.h"

#include <cstring>
#include <string>

namespace Corvane {

bool parseControllerModel(std::string text, std::int32_t *modelType)
{
    // The lookup compares C strings: a NUL inside the text would let "K480A\0..." pass as "K480A".
    if (text.empty() || modelType == nullptr || text.find('\0') != std::string::npos) {
        return false;
    }
    std::int32_t type = 0;
    if (ZANIdCodes_getControllerModelType(text.c_str(), &type) != 0) {
        return false;
    }
    *modelType = type;
    return true;
}

std::string formatControllerModel(std::uint32_t modelType, std::uint32_t revision, std::uint32_t spare)
{
    char buffer[ZAN_ID_CODES_TEXT_SIZE] = {};
    ZANIdCodes_getControllerModelName(modelType, revision, spare, buffer, sizeof buffer);
    return std::string(buffer, strnlen(buffer, sizeof buffer));
}

} // namespace Corvane
