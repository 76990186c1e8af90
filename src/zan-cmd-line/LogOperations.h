// Log operations: download, verify, read the configuration history and erase the logs (codes 10, 12, 13, 14,
// 49). Only the verification is part of this build.
#pragma once

#include "OperationContext.h"

namespace Corvane {

void verifyLog(OperationContext &context); // 12, served without a device

} // namespace Corvane
