#include "C_RcsFile.h"

#include "C_SampleStore.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <string_view>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace {

#ifdef Q_OS_WIN
constexpr std::string_view kLineEnd = "\r\n";
#else
constexpr std::string_view kLineEnd = "\n";
#endif

constexpr std::string_view kTitleLine = "//;Vistrel Tool;01.09.00";
constexpr std::string_view kTargetHeaderTail =
    " : target#;sample#;timeStamp[ms];rcs compens;distance[cm];azimuth[\xC2\xB0]; rcs raw";

void append(QByteArray &out, std::string_view text)
{
    out.append(text.data(), static_cast<qsizetype>(text.size()));
}

// The decimal text of `value` (up to 20 characters), filled on the left to `width` characters; returns the end of
// what was written.
template <typename T>
char *putPadded(char *out, T value, int width, char fill)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value);
    const auto length = static_cast<int>(result.ptr - digits);
    for (int pad = width - length; pad > 0; --pad) {
        *out++ = fill;
    }
    return std::copy(digits, result.ptr, out);
}

void appendNumber(QByteArray &out, int value)
{
    char digits[12];
    out.append(digits, static_cast<qsizetype>(putPadded(digits, value, 0, ' ') - digits));
}

std::string_view trimmed(std::string_view field)
{
    while (!field.empty() && (field.front() == ' ' || field.front() == '\t')) {
        field.remove_prefix(1);
    }
    while (!field.empty() && (field.back() == ' ' || field.back() == '\t')) {
        field.remove_suffix(1);
    }
    return field;
}

// A whole decimal number of the field with blanks around it; none when it is not one or does not fit. A '+' in
// front is taken, but not before another sign.
template <typename T>
std::optional<T> parseNumber(std::string_view field)
{
    field = trimmed(field);
    if (!field.empty() && field.front() == '+') {
        field.remove_prefix(1);
        if (!field.empty() && (field.front() == '-' || field.front() == '+')) {
            return std::nullopt;
        }
    }
    T value{};
    const char *const end = field.data() + field.size();
    const auto result = std::from_chars(field.data(), end, value);
    if (field.empty() || result.ec != std::errc() || result.ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::int32_t readInt32(std::string_view field)
{
    return parseNumber<std::int32_t>(field).value_or(0);
}

// Times are unsigned; one of 2^63 or more is the wrapped difference of an empty record and reads as 0.
std::uint64_t readTime(std::string_view field)
{
    const std::uint64_t time = parseNumber<std::uint64_t>(field).value_or(0);
    return time >= (std::uint64_t{1} << 63) ? 0 : time;
}

// The fields of one line; only the first nine are kept, all are counted.
struct LineFields {
    static constexpr std::size_t kKept = 9;
    std::string_view field[kKept];
    std::size_t count = 0;
};

LineFields splitLine(std::string_view line)
{
    LineFields fields;
    while (true) {
        const std::size_t end = line.find(';');
        if (fields.count < LineFields::kKept) {
            fields.field[fields.count] = line.substr(0, end);
        }
        ++fields.count;
        if (end == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(end + 1);
    }
}

// Applies one line to the image; true when the line belongs to the format.
bool applyLine(std::string_view line, C_SampleImage &image)
{
    const LineFields fields = splitLine(line);
    const std::string_view kind = fields.field[0];
    if (kind == "//") {
        return true;
    }
    if (kind == "WI") {
        if (fields.count < 2) {
            return false;
        }
        const std::int32_t index = readInt32(fields.field[1]);
        image.writeIndex = index >= 0 && index < C_SampleImage::kSlots ? index : 0;
        return true;
    }
    if (kind != "SM" || fields.count < 7) {
        return false;
    }
    // A target or slot that is not a number inside the ring names no record.
    const auto target = parseNumber<std::int32_t>(fields.field[1]);
    const auto slot = parseNumber<std::int32_t>(fields.field[2]);
    if (!target || !slot || *target < 0 || *target >= C_SampleImage::kTargets || *slot < 0 ||
        *slot >= C_SampleImage::kSlots) {
        return false;
    }
    C_SampleRecord &record = image.records[static_cast<std::size_t>(*target)][static_cast<std::size_t>(*slot)];
    record.timestamp = readTime(fields.field[3]);
    record.rcsDb = readInt32(fields.field[4]);
    record.distanceCm = readInt32(fields.field[5]);
    record.azimuthDeg = readInt32(fields.field[6]);
    record.rcsRaw = fields.count == 8 ? readInt32(fields.field[7]) : 0;
    return true;
}

} // namespace

C_RcsFile::C_RcsFile(QString fileName) : _fileName(std::move(fileName)) {}

QByteArray C_RcsFile::encode(const C_SampleImage &image)
{
    QByteArray out;
    encode(image, out);
    return out;
}

void C_RcsFile::encode(const C_SampleImage &image, QByteArray &out)
{
    // Room for a ring of ordinary numbers, some 76 KB; wider numbers grow it.
    constexpr qsizetype kReserve = 96 * 1024;
    out.resize(0);
    if (out.capacity() < kReserve) {
        out.reserve(kReserve);
    }
    append(out, kTitleLine);
    append(out, kLineEnd);
    append(out, "WI;");
    appendNumber(out, image.writeIndex);
    append(out, kLineEnd);
    // Times count from target 0's record at ring position 0: the device's own times until the ring wraps.
    const std::uint64_t reference = image.atRing(0, 0).timestamp;
    for (int t = 0; t < C_SampleImage::kTargets; ++t) {
        append(out, "//;Target ");
        appendNumber(out, t);
        append(out, kTargetHeaderTail);
        append(out, kLineEnd);
        for (int s = 0; s < C_SampleImage::kSlots; ++s) {
            const C_SampleRecord &record = image.records[static_cast<std::size_t>(t)][static_cast<std::size_t>(s)];
            // The widest line has 3 + 11 + 1 + 11 + 1 + 20 + 4 * (1 + 11) + 2 characters.
            char line[128];
            char *end = std::copy_n("SM;", 3, line);
            end = putPadded(end, t, 0, ' ');
            *end++ = ';';
            end = putPadded(end, s, 4, '0');
            *end++ = ';';
            end = putPadded(end, record.timestamp - reference, 6, ' ');
            *end++ = ';';
            end = putPadded(end, record.rcsDb, 6, ' ');
            *end++ = ';';
            end = putPadded(end, record.distanceCm, 3, ' ');
            *end++ = ';';
            end = putPadded(end, record.azimuthDeg, 3, ' ');
            *end++ = ';';
            end = putPadded(end, record.rcsRaw, 8, ' ');
            end = std::copy(kLineEnd.begin(), kLineEnd.end(), end);
            out.append(line, static_cast<qsizetype>(end - line));
        }
    }
}

bool C_RcsFile::decodeInto(QByteArrayView text, C_SampleImage &image)
{
    bool formatSeen = false;
    std::string_view rest(text.data(), static_cast<std::size_t>(text.size()));
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        formatSeen = applyLine(line, image) || formatSeen;
    }
    return formatSeen;
}

std::optional<C_SampleImage> C_RcsFile::decode(QByteArrayView text)
{
    std::optional<C_SampleImage> image(std::in_place);
    if (!decodeInto(text, *image)) {
        return std::nullopt;
    }
    return image;
}

bool C_RcsFile::write(const C_SampleStore &store, const Writer &writer) const
{
    return write(store.snapshot(), writer);
}

bool C_RcsFile::write(const C_SampleImage &image, const Writer &writer) const
{
    fail(Failure::None);
    const QByteArray bytes = encode(image);
    const int result = writer ? writer(_fileName, bytes) : writeThroughTemporaryFile(_fileName, bytes);
    if (result != 0) {
        // A writer that failed without saying why still failed.
        const int error = result > 0 ? result : EIO;
        fail(Failure::CannotWrite, qt_error_string(error));
        _cause = causeOf(error);
        return false;
    }
    return true;
}

C_RcsFile::Cause C_RcsFile::causeOf(int systemError)
{
    switch (systemError) {
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return Cause::NoSpace;
    case EROFS: return Cause::ReadOnly;
    case EACCES:
    case EPERM: return Cause::NoPermission;
    case ENOENT:
    case ENOTDIR: return Cause::FolderMissing;
    default: return Cause::Other;
    }
}

#ifdef Q_OS_UNIX

namespace {

// The temporary file of one write: removed again unless the rename has made it the target.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;
    ~TemporaryFile()
    {
        if (_fd >= 0) {
            ::close(_fd);
        }
        if (!_name.isEmpty()) {
            ::unlink(_name.constData());
        }
    }

    // Creates a file of a new name beside the target; the system's error number, 0 when it exists.
    int create(const QByteArray &target, mode_t mode)
    {
        static std::atomic<unsigned> counter{0};
        int error = EEXIST;
        for (int attempt = 0; attempt < kNameAttempts && error == EEXIST; ++attempt) {
            QByteArray name = target;
            name += '.' + QByteArray::number(static_cast<qint64>(::getpid())) + '-' + QByteArray::number(counter++) +
                    '-' + QByteArray::number(QRandomGenerator::global()->generate(), 16) + ".tmp";
            _fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (_fd >= 0) {
                _name = name;
                return 0;
            }
            error = errno;
        }
        return error;
    }

    int fd() const { return _fd; }
    const QByteArray &name() const { return _name; }
    // The descriptor is closed; its error number, 0 when the data has been taken.
    int close()
    {
        const int fd = _fd;
        _fd = -1;
        // The descriptor is gone after an interrupted close too.
        return ::close(fd) == 0 || errno == EINTR ? 0 : errno;
    }
    void renamed() { _name.clear(); }

private:
    static constexpr int kNameAttempts = 16;
    int _fd = -1;
    QByteArray _name;
};

int writeAll(int fd, QByteArrayView bytes)
{
    const char *data = bytes.data();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<std::size_t>(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        if (written == 0) {
            return EIO;
        }
        data += written;
        left -= written;
    }
    return 0;
}

} // namespace

int C_RcsFile::writeThroughTemporaryFile(const QString &path, QByteArrayView bytes)
{
    // A link is written through to the file it names, so the link stays.
    const QFileInfo info(path);
    const QByteArray target = QFile::encodeName(info.isSymLink() && info.exists() ? info.canonicalFilePath() : path);
    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists) {
        if (S_ISDIR(existing.st_mode)) {
            return EISDIR;
        }
        if (::access(target.constData(), W_OK) != 0) {
            return errno;
        }
    }
    TemporaryFile temporary;
    // A new file gets the usual permissions less the umask; a replaced one keeps its own.
    if (const int error = temporary.create(target, exists ? S_IRUSR | S_IWUSR : 0666)) {
        return error;
    }
    if (exists && ::fchmod(temporary.fd(), existing.st_mode & 07777) != 0) {
        return errno;
    }
    if (const int error = writeAll(temporary.fd(), bytes)) {
        return error;
    }
    // A full disk may show only here; a file system that cannot sync (EINVAL) has nothing to report.
    if (::fsync(temporary.fd()) != 0 && errno != EINVAL) {
        return errno;
    }
    if (const int error = temporary.close()) {
        return error;
    }
    if (::rename(temporary.name().constData(), target.constData()) != 0) {
        return errno;
    }
    temporary.renamed();
    // The rename itself reaches the disk with the folder; the file is in place whether or not it syncs.
    const QByteArray folder = QFile::encodeName(QFileInfo(QFile::decodeName(target)).absolutePath());
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        (void)::fsync(folderFd);
        ::close(folderFd);
    }
    return 0;
}

#else

int C_RcsFile::writeThroughTemporaryFile(const QString &path, QByteArrayView bytes)
{
    errno = 0;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes.data(), bytes.size()) != bytes.size()) {
        const int error = errno != 0 ? errno : EIO;
        file.cancelWriting();
        return error;
    }
    return file.commit() ? 0 : (errno != 0 ? errno : EIO);
}

#endif

bool C_RcsFile::readBytes(QByteArray &bytes) const
{
    const QFileInfo info(_fileName);
    if (!info.exists()) {
        // The system's own words for a missing file.
        QFile missing(_fileName);
        (void)missing.open(QIODevice::ReadOnly);
        fail(Failure::CannotOpen, missing.errorString());
        return false;
    }
    // Only a plain file: a pipe or a device could block the window or never end.
    if (!info.isFile()) {
        fail(Failure::NotAFile);
        return false;
    }
    QFile file(_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(Failure::CannotOpen, file.errorString());
        return false;
    }
    // Read to the size the file had and one byte more, which shows a file grown since; then on to the limit and
    // one byte more. A read of the limit at once would take a 4 MB block for some 80 KB of text.
    const qint64 expected = std::min(info.size(), kMaxFileSize) + 1;
    bytes = file.read(expected);
    if (file.error() == QFileDevice::NoError && bytes.size() == expected && expected <= kMaxFileSize) {
        bytes.append(file.read(kMaxFileSize + 1 - expected));
    }
    if (file.error() != QFileDevice::NoError) {
        fail(Failure::CannotOpen, file.errorString());
        return false;
    }
    return true;
}

bool C_RcsFile::read()
{
    _image = C_SampleImage{};
    fail(Failure::None);
    QByteArray bytes;
    if (!readBytes(bytes)) {
        return false;
    }
    if (bytes.size() > kMaxFileSize) {
        fail(Failure::TooLarge);
        return false;
    }
    if (!decodeInto(bytes, _image)) {
        _image = C_SampleImage{};
        fail(Failure::NotRcsData);
        return false;
    }
    return true;
}

void C_RcsFile::fail(Failure failure, const QString &systemError) const
{
    _failure = failure;
    _cause = Cause::Other;
    _systemError = systemError;
}
