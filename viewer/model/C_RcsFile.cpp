#include "C_RcsFile.h"

#include "C_SampleStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>
#include <type_traits>

namespace {

#ifdef Q_OS_WIN
constexpr std::string_view kLineEnd = "\r\n";
#else
constexpr std::string_view kLineEnd = "\n";
#endif

constexpr std::string_view kTitleLine = "//;Vistrel Tool;01.09.00";
constexpr std::string_view kTargetHeaderTail =
    " : target#;sample#;timeStamp[ms];rcs compens;distance[cm];azimuth[\xC2\xB0]; rcs raw";

// The decimal text of `value`, filled on the left to `width` characters; returns the end of what was written.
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

template <typename T>
void appendPadded(QByteArray &out, T value, int width, char fill)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value);
    const auto length = static_cast<int>(result.ptr - digits);
    if (length < width) {
        out.append(width - length, fill);
    }
    out.append(digits, length);
}

// A whole decimal number of the field with blanks around it; none when it is not one or does not fit. Written
// out rather than through std::from_chars on a trimmed view: a file holds some 11,000 of these, and the general
// path cost a dozen times the file's read. It takes what from_chars takes after a '+' that is not followed by a
// sign: an optional '-' (signed types only), then one or more digits.
template <typename T>
std::optional<T> parseNumber(std::string_view field)
{
    const char *p = field.data();
    const char *end = p + field.size();
    while (p < end && (*p == ' ' || *p == '\t')) {
        ++p;
    }
    while (end > p && (end[-1] == ' ' || end[-1] == '\t')) {
        --end;
    }
    if (p < end && *p == '+') {
        ++p;
        if (p < end && (*p == '-' || *p == '+')) {
            return std::nullopt;
        }
    }
    bool negative = false;
    if constexpr (std::is_signed_v<T>) {
        if (p < end && *p == '-') {
            negative = true;
            ++p;
        }
    }
    if (p == end) {
        return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    for (; p < end; ++p) {
        const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0';
        if (digit > 9 || __builtin_mul_overflow(magnitude, std::uint64_t{10}, &magnitude) ||
            __builtin_add_overflow(magnitude, std::uint64_t{digit}, &magnitude)) {
            return std::nullopt;
        }
    }
    using Limits = std::numeric_limits<T>;
    if constexpr (std::is_signed_v<T>) {
        const std::uint64_t limit = static_cast<std::uint64_t>(Limits::max()) + (negative ? 1u : 0u);
        if (magnitude > limit) {
            return std::nullopt;
        }
        return negative ? static_cast<T>(-static_cast<std::int64_t>(magnitude)) : static_cast<T>(magnitude);
    } else {
        if (magnitude > static_cast<std::uint64_t>(Limits::max())) {
            return std::nullopt;
        }
        return static_cast<T>(magnitude);
    }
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
    const char *const begin = line.data();
    const char *const end = begin + line.size();
    const char *start = begin;
    for (const char *p = begin; p != end; ++p) {
        if (*p != ';') {
            continue;
        }
        if (fields.count < LineFields::kKept) {
            fields.field[fields.count] = std::string_view(start, static_cast<std::size_t>(p - start));
        }
        ++fields.count;
        start = p + 1;
    }
    if (fields.count < LineFields::kKept) {
        fields.field[fields.count] = std::string_view(start, static_cast<std::size_t>(end - start));
    }
    ++fields.count;
    return fields;
}

// A record line as this program writes it, read in one pass: "SM;" and seven or eight fields of blanks around
// a decimal number (a '-' only outside the time). False for any other line, which the general reading below then
// takes; whatever this one takes, that one reads alike.
bool applyPlainRecordLine(std::string_view line, C_SampleImage &image)
{
    if (line.size() < 3 || line[0] != 'S' || line[1] != 'M' || line[2] != ';') {
        return false;
    }
    struct Number {
        std::uint64_t magnitude = 0;
        bool negative = false;
        bool tooLarge = false; // beyond 64 bits
    };
    constexpr int kMostFields = 7;
    constexpr int kTimeField = 2;
    Number numbers[kMostFields];
    const char *p = line.data() + 3;
    const char *const end = line.data() + line.size();
    int count = 0;
    bool last = false;
    while (!last) {
        if (count == kMostFields) {
            return false;
        }
        Number &number = numbers[count++];
        while (p < end && (*p == ' ' || *p == '\t')) {
            ++p;
        }
        if (count - 1 != kTimeField && p < end && *p == '-') {
            number.negative = true;
            ++p;
        }
        const char *const digits = p;
        // Nineteen digits always fit 64 bits; only a longer number needs the overflow checks.
        constexpr std::ptrdiff_t kSafeDigits = 19;
        while (p < end && static_cast<unsigned>(static_cast<unsigned char>(*p)) - '0' <= 9) {
            const auto digit = static_cast<std::uint64_t>(static_cast<unsigned char>(*p) - '0');
            if (p - digits < kSafeDigits) {
                number.magnitude = number.magnitude * 10 + digit;
            } else {
                number.tooLarge = number.tooLarge ||
                                  __builtin_mul_overflow(number.magnitude, 10, &number.magnitude) ||
                                  __builtin_add_overflow(number.magnitude, digit, &number.magnitude);
            }
            ++p;
        }
        if (p == digits) {
            return false;
        }
        while (p < end && (*p == ' ' || *p == '\t')) {
            ++p;
        }
        if (p == end) {
            last = true;
        } else if (*p == ';') {
            ++p;
        } else {
            return false;
        }
    }
    // A number outside 32 bits reads as 0, as in the general reading; so does a time of 2^63 or more.
    const auto int32 = [](const Number &n) -> std::optional<std::int32_t> {
        const std::uint64_t limit = std::uint64_t{0x7FFFFFFF} + (n.negative ? 1u : 0u);
        if (n.tooLarge || n.magnitude > limit) {
            return std::nullopt;
        }
        return n.negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(n.magnitude))
                          : static_cast<std::int32_t>(n.magnitude);
    };
    const auto target = int32(numbers[0]);
    const auto slot = int32(numbers[1]);
    if (count < kMostFields - 1 || !target || !slot || *target < 0 || *target >= C_SampleImage::kTargets ||
        *slot < 0 || *slot >= C_SampleImage::kSlots) {
        return false;
    }
    const Number &time = numbers[kTimeField];
    C_SampleRecord &record = image.records[static_cast<std::size_t>(*target)][static_cast<std::size_t>(*slot)];
    record.timestamp = time.tooLarge || time.magnitude >= (std::uint64_t{1} << 63) ? 0 : time.magnitude;
    record.rcsDb = int32(numbers[3]).value_or(0);
    record.distanceCm = int32(numbers[4]).value_or(0);
    record.azimuthDeg = int32(numbers[5]).value_or(0);
    record.rcsRaw = count == kMostFields ? int32(numbers[6]).value_or(0) : 0;
    return true;
}

// Applies one line to the image; true when the line belongs to the format.
bool applyLine(std::string_view line, C_SampleImage &image)
{
    if (applyPlainRecordLine(line, image)) {
        return true;
    }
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
    // A ring of ordinary numbers saves to some 76 KB. The reserve stays under 128 KB, the size from which
    // allocators map fresh pages for each block: a larger one cost more in page faults than the lines' forming.
    out.reserve(96 * 1024);
    out.append(kTitleLine.data(), static_cast<qsizetype>(kTitleLine.size()));
    out.append(kLineEnd.data(), static_cast<qsizetype>(kLineEnd.size()));
    out.append("WI;");
    appendPadded(out, image.writeIndex, 0, ' ');
    out.append(kLineEnd.data(), static_cast<qsizetype>(kLineEnd.size()));
    // Times count from target 0's record at ring position 0: the device's own times until the ring wraps.
    const std::uint64_t reference = image.atRing(0, 0).timestamp;
    for (int t = 0; t < C_SampleImage::kTargets; ++t) {
        out.append("//;Target ");
        appendPadded(out, t, 0, ' ');
        out.append(kTargetHeaderTail.data(), static_cast<qsizetype>(kTargetHeaderTail.size()));
        out.append(kLineEnd.data(), static_cast<qsizetype>(kLineEnd.size()));
        for (int s = 0; s < C_SampleImage::kSlots; ++s) {
            const C_SampleRecord &record = image.records[static_cast<std::size_t>(t)][static_cast<std::size_t>(s)];
            // One line is formed in place and appended whole: 1800 lines of a dozen appends each cost more than
            // the file's write. The widest line has 3 + 11 + 1 + 11 + 1 + 20 + 4 * (1 + 11) + 2 characters.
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
    return out;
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
    C_SampleImage image;
    if (!decodeInto(text, image)) {
        return std::nullopt;
    }
    return image;
}

bool C_RcsFile::write(const C_SampleStore &store) const
{
    return write(store.snapshot());
}

bool C_RcsFile::write(const C_SampleImage &image) const
{
    fail(Failure::None);
    const QByteArray bytes = encode(image);
    QSaveFile file(_fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        fail(Failure::CannotOpen, file.errorString());
        return false;
    }
    if (file.write(bytes) != bytes.size()) {
        fail(Failure::CannotWrite, file.errorString());
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        fail(Failure::CannotWrite, file.errorString());
        return false;
    }
    return true;
}

bool C_RcsFile::read()
{
    _image = C_SampleImage{};
    fail(Failure::None);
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
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError) {
        fail(Failure::CannotOpen, file.errorString());
        return false;
    }
    if (bytes.size() > kMaxFileSize) {
        fail(Failure::TooLarge);
        return false;
    }
    // Straight into the empty image: the image is too large to copy for nothing.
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
    _systemError = systemError;
}
