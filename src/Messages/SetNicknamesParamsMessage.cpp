/*
 * Holds only the destructor's definition; parsing is inherited from BagInputMessage.
 */
#include "SetNicknamesParamsMessage.h"

namespace Corvane {

SetNicknamesParamsMessage::~SetNicknamesParamsMessage() = default;

} // namespace Corvane
