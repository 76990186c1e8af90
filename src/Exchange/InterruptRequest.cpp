#include "InterruptRequest.h"

#include <atomic>

namespace Corvane::InterruptRequest {

namespace {

// Lock-free, so a signal handler may set it.
std::atomic<int> requested{0};
static_assert(std::atomic<int>::is_always_lock_free);

} // namespace

void set()
{
    requested.store(1);
}

void clear()
{
    requested.store(0);
}

bool pending()
{
    return requested.load() != 0;
}

} // namespace Corvane::InterruptRequest
