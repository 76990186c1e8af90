// Writes a file the user keeps whole or not at all: the contents go to a temporary file in the target's folder,
// which is flushed and synced, renamed over the target, and the folder synced. A failure at any step leaves the
// target as it was and no temporary file behind.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace Corvane {

struct AtomicWriteResult {
    // The step that failed; None when the file is in place.
    enum class Step { None, Open, Write, Sync, Close, Rename };

    Step failed = Step::None;
    int error = 0; // errno of the failed step

    explicit operator bool() const { return failed == Step::None; }
    // The system's text for the error ("No space left on device"); empty on success.
    std::string reason() const;
};

// Writes the pieces one after the other as the new contents of `target`. A target that is a symbolic link is
// written through to the file it names, so the link stays. A replaced file keeps its permissions; a new one gets
// `mode` less the umask. Temporary files that this writer left beside the target in a process that no longer
// exists (killed mid-write) are removed first; a folder whose entries have not changed since this process last
// saved the same target is not searched again. A folder that refuses to be synced (some file systems do) does
// not fail the write: the file is in place by then.
AtomicWriteResult writeFileAtomically(const std::string &target, std::initializer_list<std::string_view> pieces,
                                      mode_t mode = 0666);

// Makes a write beyond the process's file-size limit fail with EFBIG, answered as any failed write, instead of
// ending the process with SIGXFSZ. Called once at start-up.
void ignoreFileSizeSignal();

} // namespace Corvane
