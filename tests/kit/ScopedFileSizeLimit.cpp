/*
 * Ignores SIGXFSZ before lowering the limit and restores the two in the opposite order, so no
 * write meets the low limit with the earlier signal handling in force.
 */
#include "ScopedFileSizeLimit.h"

namespace Corvane::Testing {

ScopedFileSizeLimit::ScopedFileSizeLimit(rlim_t bytes)
{
    if (getrlimit(RLIMIT_FSIZE, &_saved) != 0) {
        return;
    }
    _previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = _saved;
    // Only the soft limit moves; with the hard one kept, the destructor can raise it again without
    // privileges.
    small.rlim_cur = bytes;
    _active = setrlimit(RLIMIT_FSIZE, &small) == 0;
    if (!_active) {
        std::signal(SIGXFSZ, _previousHandler);
    }
}

ScopedFileSizeLimit::~ScopedFileSizeLimit()
{
    if (_active) {
        setrlimit(RLIMIT_FSIZE, &_saved);
        std::signal(SIGXFSZ, _previousHandler);
    }
}

} // namespace Corvane::Testing
