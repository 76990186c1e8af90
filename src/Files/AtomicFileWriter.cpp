#include "AtomicFileWriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <string>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>
#include <vector>

namespace Corvane {

namespace {

constexpr int kNameAttempts = 16;
// As many links as the system itself follows before it gives up with ELOOP.
constexpr int kMaxLinkHops = 40;
constexpr std::size_t kMaxLinkTextSize = 64 * 1024;
constexpr const char *kTemporarySuffix = ".tmp";

std::string folderOf(const std::string &target)
{
    const std::size_t slash = target.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    return slash == 0 ? std::string("/") : target.substr(0, slash);
}

std::string nameOf(const std::string &target)
{
    const std::size_t slash = target.find_last_of('/');
    return slash == std::string::npos ? target : target.substr(slash + 1);
}

// A name beside the target that no other writer uses: the process, a counter and a random number.
std::string temporaryName(const std::string &target)
{
    static std::atomic<unsigned> counter{0};
    static thread_local std::mt19937 random{std::random_device{}()};
    char suffix[64];
    std::snprintf(suffix, sizeof suffix, ".%ld-%u-%08x%s", static_cast<long>(::getpid()), counter++,
                  static_cast<unsigned>(random()), kTemporarySuffix);
    return target + suffix;
}

bool allDigits(std::string_view text, std::size_t maxLength)
{
    if (text.empty() || text.size() > maxLength) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// The process of one of this writer's temporary names for `name` ("<name>.<pid>-<n>-<8 hex>.tmp"); 0 for any
// other file.
pid_t writerOf(std::string_view entry, std::string_view name)
{
    const std::string_view suffix(kTemporarySuffix);
    if (entry.size() <= name.size() + 1 + suffix.size() || entry.substr(0, name.size()) != name ||
        entry[name.size()] != '.' || entry.substr(entry.size() - suffix.size()) != suffix) {
        return 0;
    }
    const std::string_view middle = entry.substr(name.size() + 1, entry.size() - name.size() - 1 - suffix.size());
    const std::size_t firstDash = middle.find('-');
    const std::size_t secondDash = firstDash == std::string_view::npos ? firstDash : middle.find('-', firstDash + 1);
    if (secondDash == std::string_view::npos) {
        return 0;
    }
    const std::string_view pid = middle.substr(0, firstDash);
    const std::string_view counter = middle.substr(firstDash + 1, secondDash - firstDash - 1);
    const std::string_view random = middle.substr(secondDash + 1);
    if (!allDigits(pid, 9) || !allDigits(counter, 10) || random.size() != 8 ||
        random.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
        return 0;
    }
    return static_cast<pid_t>(std::stol(std::string(pid)));
}

bool processGone(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

// A writer killed between creating its temporary file and renaming it leaves the file behind; the next save
// of the same target clears what such writers left. Files of running processes are theirs to finish.
void removeAbandonedTemporaries(const std::string &folder, const std::string &name)
{
    DIR *dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    std::vector<std::string> abandoned;
    const pid_t self = ::getpid();
    while (const dirent *entry = ::readdir(dir)) {
        const pid_t writer = writerOf(entry->d_name, name);
        if (writer > 0 && writer != self && processGone(writer)) {
            abandoned.emplace_back(entry->d_name);
        }
    }
    ::closedir(dir);
    for (const std::string &entry : abandoned) {
        ::unlink((folder + "/" + entry).c_str());
    }
}

// The folder as this process left it after its last save: a folder whose entries nobody changed since holds
// no file that another writer could have left, and a large one (a temporary folder) is not read again for
// each save of a file in it.
class LastSavedFolder {
public:
    bool unchanged(const std::string &folder, const std::string &name)
    {
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0) {
            return false;
        }
        const std::lock_guard<std::mutex> lock(_mutex);
        return _known && folder == _folder && name == _name && info.st_dev == _device && info.st_ino == _inode &&
               info.st_mtim.tv_sec == _modified.tv_sec && info.st_mtim.tv_nsec == _modified.tv_nsec;
    }

    void remember(const std::string &folder, const std::string &name)
    {
        struct stat info {};
        const bool known = ::stat(folder.c_str(), &info) == 0;
        const std::lock_guard<std::mutex> lock(_mutex);
        _known = known;
        _folder = folder;
        _name = name;
        _device = info.st_dev;
        _inode = info.st_ino;
        _modified = info.st_mtim;
    }

private:
    std::mutex _mutex;
    bool _known = false;
    std::string _folder;
    std::string _name;
    dev_t _device = 0;
    ino_t _inode = 0;
    timespec _modified{};
};

LastSavedFolder &lastSavedFolder()
{
    static LastSavedFolder folder;
    return folder;
}

// The text of the symbolic link `path`, or false.
bool readLinkText(const std::string &path, std::size_t sizeHint, std::string &text)
{
    std::vector<char> buffer(sizeHint > 0 ? sizeHint + 1 : 256);
    while (buffer.size() <= kMaxLinkTextSize) {
        const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (n < 0) {
            return false;
        }
        if (static_cast<std::size_t>(n) < buffer.size()) {
            text.assign(buffer.data(), static_cast<std::size_t>(n));
            return !text.empty();
        }
        buffer.resize(buffer.size() * 2);
    }
    errno = ENAMETOOLONG;
    return false;
}

// The file that a write to `target` replaces: the end of its chain of symbolic links, which need not exist
// yet. False (with errno) for a chain that does not end or cannot be read.
bool resolveLinks(const std::string &target, std::string &resolved)
{
    resolved = target;
    for (int hop = 0; hop <= kMaxLinkHops; ++hop) {
        struct stat info {};
        if (::lstat(resolved.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            return true; // missing or not a link: the file to write
        }
        std::string link;
        if (!readLinkText(resolved, static_cast<std::size_t>(info.st_size), link)) {
            return false;
        }
        resolved = link.front() == '/' ? link : folderOf(resolved) + "/" + link;
    }
    errno = ELOOP;
    return false;
}

// A replaced file keeps its owner (where the process may set it) and its permissions.
bool takeOverPermissions(int fd, const struct stat &old)
{
    struct stat now {};
    if (::fstat(fd, &now) != 0) {
        return false;
    }
    if (now.st_uid != old.st_uid || now.st_gid != old.st_gid) {
        // Only a privileged process may give a file away; any process may keep at least a group of its own.
        const bool owned =
            ::fchown(fd, old.st_uid, old.st_gid) == 0 || ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
        (void)owned; // a file that cannot keep its owner is still written
    }
    return ::fchmod(fd, old.st_mode & 07777) == 0;
}

// The pieces one after the other, in one call where the system takes them all at once.
bool writeAll(int fd, std::initializer_list<std::string_view> pieces)
{
    std::vector<iovec> parts;
    parts.reserve(pieces.size());
    for (std::string_view piece : pieces) {
        if (!piece.empty()) {
            parts.push_back({const_cast<char *>(piece.data()), piece.size()});
        }
    }
    std::size_t next = 0;
    while (next < parts.size()) {
        const auto count = static_cast<int>(std::min<std::size_t>(parts.size() - next, IOV_MAX));
        const ssize_t n = ::writev(fd, parts.data() + next, count);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            if (n == 0) {
                errno = EIO;
            }
            return false;
        }
        // Past the pieces written whole, into the one written in part.
        auto written = static_cast<std::size_t>(n);
        while (next < parts.size() && written >= parts[next].iov_len) {
            written -= parts[next].iov_len;
            ++next;
        }
        if (written > 0) {
            parts[next].iov_base = static_cast<char *>(parts[next].iov_base) + written;
            parts[next].iov_len -= written;
        }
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

    std::string file;
    if (!resolveLinks(target, file)) {
        return fail(AtomicWriteResult::Step::Open, errno);
    }
    struct stat old {};
    const bool replacing = ::stat(file.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const std::string folder = folderOf(file);
    const std::string name = nameOf(file);
    if (!lastSavedFolder().unchanged(folder, name)) {
        removeAbandonedTemporaries(folder, name);
    }

    std::string temporary;
    int fd = -1;
    for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
        temporary = temporaryName(file);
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
    if (replacing && !takeOverPermissions(fd, old)) {
        failed = AtomicWriteResult::Step::Open;
        error = errno;
    }
    if (failed == AtomicWriteResult::Step::None && !writeAll(fd, pieces)) {
        failed = AtomicWriteResult::Step::Write;
        error = errno;
    }
    if (failed == AtomicWriteResult::Step::None && ::fsync(fd) != 0) {
        failed = AtomicWriteResult::Step::Sync;
        error = errno;
    }
    if (::close(fd) != 0 && failed == AtomicWriteResult::Step::None) {
        failed = AtomicWriteResult::Step::Close;
        error = errno;
    }
    if (failed == AtomicWriteResult::Step::None && std::rename(temporary.c_str(), file.c_str()) != 0) {
        failed = AtomicWriteResult::Step::Rename;
        error = errno;
    }
    if (failed != AtomicWriteResult::Step::None) {
        std::remove(temporary.c_str());
        return fail(failed, error);
    }
    lastSavedFolder().remember(folder, name);
    syncFolder(folder);
    return result;
}

void ignoreFileSizeSignal()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
}

} // namespace Corvane
