/*
 * Defines the destructor of the log erasing request out of line.
 */
#include "FormatLogMessage.h"

namespace Corvane {

FormatLogMessage::~FormatLogMessage() = default;

} // namespace Corvane
