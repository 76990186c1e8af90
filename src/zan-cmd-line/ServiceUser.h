// The temporary service user of the sensor service procedures and of "-umake-service".
#pragma once

#include <cstdint>

namespace Corvane {

inline constexpr const char *kServiceUser = "service";
// The temporary service password is published in the service instructions; the user that carries it is removed
// again when this program created it.
inline constexpr const char *kServicePassword = "Wolk471!";
inline constexpr std::uint8_t kServiceRole = 4;

} // namespace Corvane
