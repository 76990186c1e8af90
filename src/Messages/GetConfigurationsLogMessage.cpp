/*
 * Defines the destructor of the configuration history request out of line.
 */
#include "GetConfigurationsLogMessage.h"

namespace Corvane {

GetConfigurationsLogMessage::~GetConfigurationsLogMessage() = default;

} // namespace Corvane
