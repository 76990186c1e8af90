/*
 * Replaces a file's contents so that a reader of the target path finds either the old file or the
 * complete new one. The pieces go in order into a temporary file in the target's own folder, which
 * is synced, closed and then renamed over the target; the folder is synced last. The first step
 * that fails is recorded with its errno, and the temporary file is removed.
 */
#include "AtomicFileWriter.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace Corvane {

namespace {

constexpr int kNameAttempts = 16;

std::string folderOf(const std::string &target)
{
    const std::size_t slash = target.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    // "/a" gives "/", since cutting at slash 0 would leave an empty path; "dir/a" gives "dir".
    return slash == 0 ? std::string("/") : target.substr(0, slash);
}

// A name beside the target that no other writer uses: the process, a counter and a random number.
std::string temporaryName(const std::string &target)
{
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937 random{std::random_device{}()};
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u-%08x.tmp", static_cast<long>(::getpid()), counter++,
                  static_cast<unsigned>(random()));
    // Appending to the whole path keeps the file in the target's folder, and so normally on the
    // same file system, which rename() needs.
    return target + suffix;
}

bool writeAll(int fd, std::string_view bytes)
{
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                // A write of 0 bytes sets no error, so errno gets one here for the caller to read.
                errno = EIO;
            }
            return false;
        }
        written += static_cast<std::size_t>(n);
    }
    return true;
}

void syncFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

std::string AtomicWriteResult::reason() const
{
    return failed == Step::None ? std::string() : std::string(std::strerror(error));
}

AtomicWriteResult writeFileAtomically(const std::string &target, std::initializer_list<std::string_view> pieces,
                                      mode_t mode)
{
    AtomicWriteResult result;
    const auto fail = [&result](AtomicWriteResult::Step step, int error) {
        result.failed = step;
        result.error = error != 0 ? error : EIO;
        return result;
    };

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        temporary = temporaryName(target);
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        return fail(AtomicWriteResult::Step::Open, errno);
    }

    AtomicWriteResult::Step failed = AtomicWriteResult::Step::None;
    int error = 0;
    for (std::string_view piece : pieces) {
        if (!writeAll(fd, piece)) {
            failed = AtomicWriteResult::Step::Write;
            error = errno;
            break;
        }
    }
    // Synced before the rename, so that after a crash the target name does not stand for data that
    // never reached the disk.
    if (failed == AtomicWriteResult::Step::None && ::fsync(fd) != 0) {
        failed = AtomicWriteResult::Step::Sync;
        error = errno;
    }
    // The descriptor is closed after a failure too, but the earlier error is the one kept.
    if (::close(fd) != 0 && failed == AtomicWriteResult::Step::None) {
        failed = AtomicWriteResult::Step::Close;
        error = errno;
    }
    if (failed == AtomicWriteResult::Step::None && std::rename(temporary.c_str(), target.c_str()) != 0) {
        failed = AtomicWriteResult::Step::Rename;
        error = errno;
    }
    if (failed != AtomicWriteResult::Step::None) {
        std::remove(temporary.c_str());
        return fail(failed, error);
    }
    // The rename has already taken effect, so a folder that cannot be synced does not turn the
    // result into a failure.
    syncFolder(folderOf(target));
    return result;
}

} // namespace Corvane
