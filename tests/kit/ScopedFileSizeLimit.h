// Lowers the process's file size limit for the life of a scope, so that writes beyond it fail with EFBIG
// instead of raising SIGXFSZ: the one way to make a write fail half-way that works for every user, root too.
#pragma once

#include <csignal>
#include <sys/resource.h>

namespace Corvane::Testing {

class ScopedFileSizeLimit {
public:
    explicit ScopedFileSizeLimit(rlim_t bytes);
    ~ScopedFileSizeLimit();
    ScopedFileSizeLimit(const ScopedFileSizeLimit &) = delete;
    ScopedFileSizeLimit &operator=(const ScopedFileSizeLimit &) = delete;

    // False when the limit could not be lowered; the scope then changes nothing.
    bool active() const { return _active; }

private:
    struct rlimit _saved {};
    void (*_previousHandler)(int) = SIG_DFL;
    bool _active = false;
};

} // namespace Corvane::Testing
