// How long a test waits in real time for a state it expects (a reply, an exit, a request seen, a widget shown):
// only long enough to stop a test that hangs. A slow or loaded machine (CI may run on two cores) takes longer to
// get there but gets there; a wait that ends sooner would fail there alone. Waits that check that something does
// NOT happen keep their own short limits.
#pragma once

#include <chrono>

namespace Corvane::Testing {

constexpr std::chrono::minutes kHangGuard{3};
// The same, for Qt's waits, which take milliseconds as an int.
constexpr int kHangGuardMs = static_cast<int>(std::chrono::milliseconds(kHangGuard).count());

} // namespace Corvane::Testing
