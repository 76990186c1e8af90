#include "C_RcsFile.h"

#include "C_SampleStore.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <QtGlobal>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__GNUC__)
#define ZAN_RCS_INLINE __attribute__((always_inline)) inline
#else
#define ZAN_RCS_INLINE inline
#endif

// Written lines are read with AVX2 where the processor has it; the build itself targets the baseline.
#if defined(__GNUC__) && defined(__x86_64__)
#define ZAN_RCS_AVX2 1
#include <immintrin.h>
#else
#define ZAN_RCS_AVX2 0
#endif

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>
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
char *putPaddedGeneral(char *out, T value, int width, char fill)
{
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof(digits), value);
    const auto length = static_cast<int>(result.ptr - digits);
    for (int pad = width - length; pad > 0; --pad) {
        *out++ = fill;
    }
    return std::copy(digits, result.ptr, out);
}

// The eight decimal digits of `value` (below 10^8) as the values 0 to 9 in eight bytes, the first in the lowest:
// two halves of four digits, each split into two pairs, each into two digits, all lanes at once.
std::uint64_t eightDigitValues(std::uint32_t value)
{
    const std::uint64_t quads = value / 10000 + (static_cast<std::uint64_t>(value % 10000) << 32);
    const std::uint64_t highPairs = ((quads * 10486) >> 20) & 0x0000007F0000007Full;
    const std::uint64_t pairs = highPairs + ((quads - highPairs * 100) << 16);
    const std::uint64_t tens = ((pairs * 103) >> 10) & 0x000F000F000F000Full;
    return tens + ((pairs - tens * 10) << 8);
}

// As putPaddedGeneral, for a field of at most eight characters. Its number fits them nearly always; it is then
// formed in one word and stored whole, so that a line costs no loop over its characters, and without
// comparisons, which cost a call each in the fuzz target's build. Writes up to eight characters past the end it
// returns, which the next field overwrites.
template <int kWidth, typename T>
char *putPadded(char *out, T value, char fill)
{
    static_assert(kWidth >= 0 && kWidth <= 8);
    using Unsigned = std::make_unsigned_t<T>;
    constexpr std::uint64_t kBytes = 0x0101010101010101ull;
    std::uint64_t negative = 0;
    if constexpr (std::is_signed_v<T>) {
        negative = static_cast<Unsigned>(value) >> (sizeof(T) * 8 - 1);
    }
    const auto signMask = static_cast<Unsigned>(Unsigned{0} - static_cast<Unsigned>(negative));
    const auto magnitude = static_cast<Unsigned>((static_cast<Unsigned>(value) ^ signMask) - signMask);
    // Eight characters hold a number below 10^8, or below 10^7 with its sign.
    const std::uint64_t limit = 100000000u - negative * 90000000u;
    if (std::endian::native != std::endian::little || magnitude >= limit) {
        return putPaddedGeneral(out, value, kWidth, fill);
    }
    const std::uint64_t digits = eightDigitValues(static_cast<std::uint32_t>(magnitude));
    // The digits that count; zero has one.
    const int leading = __builtin_ctzll(digits | (std::uint64_t{1} << 56)) / 8;
    const int length = 8 - leading + static_cast<int>(negative);
    const std::uint64_t leadingBytes = (std::uint64_t{1} << (8 * leading)) - 1;
    std::uint64_t word =
        ((digits + kBytes * '0') & ~leadingBytes) | ((kBytes * static_cast<unsigned char>(fill)) & leadingBytes);
    // The sign goes just before the digits.
    const int signShift = (8 * (leading - 1)) & 63;
    const std::uint64_t signBits = (std::uint64_t{0} - negative) & (std::uint64_t{0xFF} << signShift);
    word = (word & ~signBits) | ((std::uint64_t{'-'} << signShift) & signBits);
    // The wider of the number and the field.
    const int over = length - kWidth;
    const int written = kWidth + (over & ~(over >> 31));
    word >>= 8 * (8 - written);
    std::memcpy(out, &word, sizeof(word));
    return out + written;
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

// One whole decimal number of a record line as the line readers below collect it.
struct Number {
    std::uint64_t magnitude = 0;
    bool negative = false;
    bool tooLarge = false; // beyond 64 bits
};

constexpr int kMostRecordFields = 7;
constexpr int kTimeField = 2;

bool fitsInt32(const Number &n)
{
    return !n.tooLarge && n.magnitude <= std::uint64_t{0x7FFFFFFF} + (n.negative ? 1u : 0u);
}

// The value of a number that fits 32 bits.
std::int32_t int32Value(const Number &n)
{
    return static_cast<std::int32_t>(n.negative ? std::uint64_t{0} - n.magnitude : n.magnitude);
}

// Stores the numbers of an "SM" line into its record; false when they name no record. A number outside 32 bits
// reads as 0, as in the general reading; so does a time of 2^63 or more.
bool storeRecordNumbers(const Number (&numbers)[kMostRecordFields], int count, C_SampleImage &image)
{
    if (count < kMostRecordFields - 1 || !fitsInt32(numbers[0]) || !fitsInt32(numbers[1])) {
        return false;
    }
    const std::int32_t target = int32Value(numbers[0]);
    const std::int32_t slot = int32Value(numbers[1]);
    if (target < 0 || target >= C_SampleImage::kTargets || slot < 0 || slot >= C_SampleImage::kSlots) {
        return false;
    }
    const auto int32 = [](const Number &n) { return fitsInt32(n) ? int32Value(n) : 0; };
    const Number &time = numbers[kTimeField];
    C_SampleRecord &record = image.records[static_cast<std::size_t>(target)][static_cast<std::size_t>(slot)];
    record.timestamp = time.tooLarge || time.magnitude >= (std::uint64_t{1} << 63) ? 0 : time.magnitude;
    record.rcsDb = int32(numbers[3]);
    record.distanceCm = int32(numbers[4]);
    record.azimuthDeg = int32(numbers[5]);
    record.rcsRaw = count == kMostRecordFields ? int32(numbers[6]) : 0;
    return true;
}

// A record line as this program writes it, read in one pass: "SM;" and seven or eight fields of blanks around
// a decimal number (a '-' only outside the time). False for any other line, which the general reading below then
// takes; whatever this one takes, that one reads alike.
bool applyPlainRecordLine(std::string_view line, C_SampleImage &image)
{
    if (line.size() < 3 || line[0] != 'S' || line[1] != 'M' || line[2] != ';') {
        return false;
    }
    Number numbers[kMostRecordFields];
    const char *p = line.data() + 3;
    const char *const end = line.data() + line.size();
    int count = 0;
    bool last = false;
    while (!last) {
        if (count == kMostRecordFields) {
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
    return storeRecordNumbers(numbers, count, image);
}

// The record lines of a written file, a line at a time. Reading them a character at a time, each step waiting
// for the one before and branching on the varying number widths, cost eight times the file's read. Here the kinds
// of a line's characters are found at once, the line's form is checked on those, and its numbers are then read
// independently of each other, eight digits at a time.
namespace wide {

// The window of one line: longer lines take the line readers above.
constexpr std::ptrdiff_t kWindow = 64;

// The eight bytes at `p`, the first in the lowest.
std::uint64_t load(const char *p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof(word));
    if constexpr (std::endian::native == std::endian::big) {
        word = __builtin_bswap64(word);
    }
    return word;
}

// The value of eight digits, the first in the lowest byte; zero bytes in front count as leading zeros.
std::uint64_t eightDigits(std::uint64_t word)
{
    word = ((word & 0x0F0F0F0F0F0F0F0Full) * 2561) >> 8;
    word = ((word & 0x00FF00FF00FF00FFull) * 6553601) >> 16;
    return ((word & 0x0000FFFF0000FFFFull) * 42949672960001ull) >> 32;
}

// The value of the `count` (1 to 8) digits that end just before `end`.
std::uint64_t digitsBefore(const char *end, int count)
{
    return eightDigits(load(end - 8) & (~std::uint64_t{0} << (8 * (8 - count))));
}

// The kinds of the 64 characters at `p`, bit i for character i.
struct Kinds {
    std::uint64_t semicolon = 0;
    std::uint64_t newline = 0;
    std::uint64_t digit = 0;
    std::uint64_t blank = 0;
    std::uint64_t minus = 0;
};

#if defined(__SSE2__)
Kinds kindsOf(const char *p)
{
    Kinds kinds;
    for (int i = 0; i < 4; ++i) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
        const auto bits = [&](__m128i found) {
            return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(found))) << (16 * i);
        };
        const __m128i offset = _mm_sub_epi8(x, _mm_set1_epi8('0'));
        kinds.semicolon |= bits(_mm_cmpeq_epi8(x, _mm_set1_epi8(';')));
        kinds.newline |= bits(_mm_cmpeq_epi8(x, _mm_set1_epi8('\n')));
        kinds.digit |= bits(_mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(9)), offset));
        kinds.blank |= bits(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')));
        kinds.minus |= bits(_mm_cmpeq_epi8(x, _mm_set1_epi8('-')));
    }
    return kinds;
}
#else
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// The high bit of each byte of `word` that equals `c`, and of no other.
std::uint64_t bytesEqual(std::uint64_t word, char c)
{
    const std::uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return ~(((x & ~kHighBits) + ~kHighBits) | x) & kHighBits;
}

// The high bit of each byte of `word` that is a digit '0' to '9'.
std::uint64_t bytesDigit(std::uint64_t word)
{
    const std::uint64_t x = word ^ (kOnes * '0');
    return ~(((x & ~kHighBits) + kOnes * 0x76) | x) & kHighBits;
}

// The high bits of a word's bytes as eight bits, the first byte's lowest.
std::uint64_t packed(std::uint64_t highBits)
{
    return ((highBits >> 7) * 0x0102040810204080ull) >> 56;
}

Kinds kindsOf(const char *p)
{
    Kinds kinds;
    for (int i = 0; i < 8; ++i) {
        const std::uint64_t word = load(p + 8 * i);
        kinds.semicolon |= packed(bytesEqual(word, ';')) << (8 * i);
        kinds.newline |= packed(bytesEqual(word, '\n')) << (8 * i);
        kinds.digit |= packed(bytesDigit(word)) << (8 * i);
        kinds.blank |= packed(bytesEqual(word, ' ')) << (8 * i);
        kinds.minus |= packed(bytesEqual(word, '-')) << (8 * i);
    }
    return kinds;
}
#endif

// One field of a written record line, of the `digits` digits that end at `fieldEnd`, with a '-' in `minuses`.
struct WrittenField {
    std::int32_t value;      // of at most eight digits, signed
    std::uint64_t longer;    // 1 when there are more than eight digits, else 0
    std::uint64_t negative;  // 1 or 0
};

WrittenField writtenField(const char *line, int fieldEnd, std::uint64_t digitKinds, std::uint64_t minuses)
{
    // The shifted kinds end in zero bits, so that their complement is never zero.
    const int digits = __builtin_clzll(~(digitKinds << (64 - fieldEnd)));
    // All ones when there are more than eight digits, else zero.
    const int longer = (8 - digits) >> 31;
    const int clipped = digits + ((8 - digits) & longer);
    const std::uint64_t negative = (minuses >> (fieldEnd - digits - 1)) & 1;
    const auto magnitude = static_cast<std::uint32_t>(digitsBefore(line + fieldEnd, clipped));
    const auto sign = static_cast<std::uint32_t>(0u - negative);
    return {static_cast<std::int32_t>((magnitude ^ sign) - sign), static_cast<std::uint64_t>(longer) & 1, negative};
}

// The record line at `p` when it is written as this program writes it: "SM;", then six or seven fields of blanks,
// an optional '-' (none in the target, slot or time) and digits, split by ';' and ended by LF or CR LF. Stores the
// record and answers the start of the next line; null for any other line, which the line readers above then take.
// Whatever this one takes, applyPlainRecordLine reads alike. Its checks are gathered into few comparisons: a
// comparison costs a call in the fuzz target's build, and this reading is most of what that target runs.
const char *applyWrittenRecordLine(const char *p, const char *begin, const char *end, C_SampleImage &image)
{
    // The window must fit the text, and eight characters before each field's end, to read its digits whole.
    if (end - p < kWindow || p - begin < 8) {
        return nullptr;
    }
    std::uint32_t head;
    std::memcpy(&head, p, sizeof(head));
    const Kinds kinds = kindsOf(p);
    const auto start = static_cast<std::uint32_t>(static_cast<unsigned char>('S')) |
                       static_cast<std::uint32_t>(static_cast<unsigned char>('M')) << 8 |
                       static_cast<std::uint32_t>(static_cast<unsigned char>(';')) << 16;
    if (std::endian::native != std::endian::little || (head & 0xFFFFFF) != start || kinds.newline == 0) {
        return nullptr;
    }
    const int newline = std::countr_zero(kinds.newline);
    const int lineEnd = newline - (p[newline - 1] == '\r' ? 1 : 0);
    // The characters after "SM;" up to the line end.
    const std::uint64_t body = (~std::uint64_t{0} >> (64 - lineEnd)) & ~std::uint64_t{0x7};
    const std::uint64_t ends = (kinds.semicolon & body) | (std::uint64_t{1} << lineEnd);
    const std::uint64_t blanks = kinds.blank & body;
    const std::uint64_t minuses = kinds.minus & body;
    const std::uint64_t blankOrSemicolon = kinds.blank | kinds.semicolon;
    // The fields' ends; a line of six fields reads its last field twice, the second time for nothing. They are
    // counted on the way: a population count is a library call on the baseline instruction set.
    int fieldEnd[kMostRecordFields];
    std::uint64_t rest = ends;
    std::uint64_t restBefore[kMostRecordFields];
    for (int i = 0; i < kMostRecordFields; ++i) {
        restBefore[i] = rest;
        fieldEnd[i] = std::countr_zero(rest) & 63;
        rest &= rest - 1;
    }
    // Six or seven ends, no more.
    const bool withRaw = restBefore[kMostRecordFields - 1] != 0;
    const std::uint64_t wrongCount =
        static_cast<std::uint64_t>(restBefore[kMostRecordFields - 2] == 0) | static_cast<std::uint64_t>(rest != 0);
    // Only digits, blanks, '-' and ';'; six or seven fields, each ending in a digit; blanks lead a field; a '-'
    // comes after them, right before a digit.
    const std::uint64_t malformed = (body & ~(kinds.digit | blanks | kinds.semicolon | minuses)) |
                                    ((ends >> 1) & ~kinds.digit) | ((blanks >> 1) & ~blankOrSemicolon) |
                                    ((minuses >> 1) & ~blankOrSemicolon) | ((minuses << 1) & ~kinds.digit) |
                                    wrongCount;
    if (malformed != 0) {
        return nullptr;
    }
    fieldEnd[kMostRecordFields - 1] = withRaw ? fieldEnd[kMostRecordFields - 1] : fieldEnd[kMostRecordFields - 2];
    const WrittenField fields[kMostRecordFields] = {
        writtenField(p, fieldEnd[0], kinds.digit, minuses), writtenField(p, fieldEnd[1], kinds.digit, minuses),
        writtenField(p, fieldEnd[2], kinds.digit, minuses), writtenField(p, fieldEnd[3], kinds.digit, minuses),
        writtenField(p, fieldEnd[4], kinds.digit, minuses), writtenField(p, fieldEnd[5], kinds.digit, minuses),
        writtenField(p, fieldEnd[6], kinds.digit, minuses),
    };
    // A number of up to eight digits fits 32 bits whole; a longer one (but for the time), a sign on the target,
    // the slot or the time, and a target or slot outside the ring are left to the line readers above.
    const std::int32_t target = fields[0].value;
    const std::int32_t slot = fields[1].value;
    const std::uint64_t declined =
        fields[0].longer | fields[1].longer | fields[3].longer | fields[4].longer | fields[5].longer |
        fields[6].longer | fields[0].negative | fields[1].negative | fields[kTimeField].negative |
        static_cast<std::uint64_t>((C_SampleImage::kTargets - 1 - target) >> 31) |
        static_cast<std::uint64_t>((C_SampleImage::kSlots - 1 - slot) >> 31);
    if (declined != 0) {
        return nullptr;
    }
    std::uint64_t time = static_cast<std::uint32_t>(fields[kTimeField].value);
    if (fields[kTimeField].longer != 0) {
        // Read as the line readers read it: a time beyond 64 bits, or of 2^63 or more, is 0.
        const int timeEnd = fieldEnd[kTimeField];
        const int first = timeEnd - std::countl_one(kinds.digit << (64 - timeEnd));
        const int headDigits = (timeEnd - first - 1) % 8 + 1;
        time = digitsBefore(p + first + headDigits, headDigits);
        bool tooLarge = false;
        for (int at = first + headDigits; at < timeEnd; at += 8) {
            tooLarge = tooLarge || __builtin_mul_overflow(time, std::uint64_t{100000000}, &time) ||
                       __builtin_add_overflow(time, eightDigits(load(p + at)), &time);
        }
        time = tooLarge || time >= (std::uint64_t{1} << 63) ? 0 : time;
    }
    C_SampleRecord &record = image.records[static_cast<std::size_t>(target)][static_cast<std::size_t>(slot)];
    record.timestamp = time;
    record.rcsDb = fields[3].value;
    record.distanceCm = fields[4].value;
    record.azimuthDeg = fields[5].value;
    record.rcsRaw = withRaw ? fields[6].value : 0;
    return p + newline + 1;
}

} // namespace wide

// The record lines of a written file once more, for the layout they have when every number fits its field: "SM;",
// the target's digit, the slot's four, the time of six or more characters, then 6, 3, 3 and 8 characters for the
// compensated RCS, distance, azimuth and raw value, each field blanks, an optional '-' and digits, ended by LF or
// CR LF. The line reader above found each field's end and width one after another, some 600 instructions a line;
// here only the time's end is looked for, the rest of the line lies at fixed places after it, and its checks are
// masks set once. Other lines are left to the readers above, which read alike whatever this one takes.
namespace laid {

constexpr std::ptrdiff_t kWindow = 64;
constexpr int kTimeStart = 10;
// ';' after "SM", the target and the slot; the target and slot digits.
constexpr std::uint64_t kHeadSeparators = (1u << 2) | (1u << 4) | (1u << 9);
constexpr std::uint64_t kHeadDigits = (1u << 3) | (0xFu << 5);
// Counted from the ';' that ends the time: the ';' after it and the three following fields, each field's last
// digit, each field's characters, and the line end.
constexpr std::uint64_t kTailSeparators = (1u << 0) | (1u << 7) | (1u << 11) | (1u << 15);
constexpr std::uint64_t kTailLastDigits = (1u << 6) | (1u << 10) | (1u << 14) | (1u << 23);
constexpr std::uint64_t kRcsChars = 0x7Eu;
constexpr std::uint64_t kDistanceChars = 0x700u;
constexpr std::uint64_t kAzimuthChars = 0x7000u;
constexpr std::uint64_t kRawChars = 0xFF0000u;
constexpr int kTailLineEnd = 24;
// The last time end with the line, and the LF after a CR, inside the window.
constexpr int kLastTimeEnd = kWindow - kTailLineEnd - 2;

// The kinds of the 64 characters of a window, bit i for character i, and the value of each digit, 0 for any other
// character.
struct Window {
    std::uint64_t digit = 0;
    std::uint64_t semicolon = 0;
    std::uint64_t blank = 0;
    std::uint64_t minus = 0;
    alignas(32) unsigned char value[kWindow];
};

struct Baseline {
    static ZAN_RCS_INLINE void classify(const char *p, Window &w)
    {
#if defined(__SSE2__)
        for (int i = 0; i < 4; ++i) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
            const __m128i offset = _mm_sub_epi8(x, _mm_set1_epi8('0'));
            const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(9)), offset);
            _mm_store_si128(reinterpret_cast<__m128i *>(w.value + 16 * i), _mm_and_si128(offset, digit));
            const auto bits = [&](__m128i found) {
                return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(found))) << (16 * i);
            };
            w.digit |= bits(digit);
            w.semicolon |= bits(_mm_cmpeq_epi8(x, _mm_set1_epi8(';')));
            w.blank |= bits(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')));
            w.minus |= bits(_mm_cmpeq_epi8(x, _mm_set1_epi8('-')));
        }
#else
        for (int i = 0; i < kWindow; ++i) {
            const auto c = static_cast<unsigned char>(p[i]);
            const bool digit = static_cast<unsigned>(c - '0') <= 9;
            w.value[i] = digit ? static_cast<unsigned char>(c - '0') : 0;
            w.digit |= static_cast<std::uint64_t>(digit) << i;
            w.semicolon |= static_cast<std::uint64_t>(c == ';') << i;
            w.blank |= static_cast<std::uint64_t>(c == ' ') << i;
            w.minus |= static_cast<std::uint64_t>(c == '-') << i;
        }
#endif
    }
};

// The lines read with AVX2, by applyLineAvx2 below.
struct Avx2 {};
// Every line read by the general readers alone.
struct General {};

// The eight bytes of digit values at `p`, the first in the lowest.
ZAN_RCS_INLINE std::uint64_t values(const unsigned char *p)
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof(word));
    return word;
}

// The number of the digit values of the `count` (1 to 8) bytes that end just before `end`.
ZAN_RCS_INLINE std::uint64_t valueBefore(const unsigned char *end, int count)
{
    return wide::eightDigits(values(end - 8) & (~std::uint64_t{0} << (8 * (8 - count))));
}

// The magnitudes of a line's fields after the time, and the time's when it has at most eight characters.
struct Magnitudes {
    std::uint64_t time;
    std::uint64_t rcs;
    std::uint64_t distance;
    std::uint64_t azimuth;
    std::uint64_t raw;
};

ZAN_RCS_INLINE Magnitudes magnitudesOf(const Window &w, int timeEnd)
{
    const int timeWidth = timeEnd - kTimeStart;
    // Only the time's own characters; a wider time is read apart.
    const std::uint64_t timeMask = ~std::uint64_t{0} << ((8 * (8 - timeWidth)) & 63);
#if defined(__SSE2__)
    // Two fields at a time, each in eight bytes ending in its last digit: pairs of digits, then fours, then eights.
    const auto load = [](const unsigned char *p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)); };
    const auto convert = [](__m128i digits) {
        const __m128i pairs = _mm_srli_epi16(_mm_mullo_epi16(digits, _mm_set1_epi16(0x0A01)), 8);
        const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));
        return _mm_add_epi64(_mm_mul_epu32(fours, _mm_set1_epi64x(10000)), _mm_srli_epi64(fours, 32));
    };
    const unsigned char *const time = w.value + timeEnd;
    const __m128i timeAndRcs = _mm_and_si128(_mm_unpacklo_epi64(load(time - 8), load(time - 1)),
                                             _mm_set_epi64x(static_cast<long long>(0xFFFFFFFFFFFF0000ull),
                                                            static_cast<long long>(timeMask)));
    const __m128i distanceAndAzimuth =
        _mm_and_si128(_mm_unpacklo_epi64(load(time + 3), load(time + 7)),
                      _mm_set1_epi64x(static_cast<long long>(0xFFFFFF0000000000ull)));
    alignas(16) std::uint64_t numbers[6];
    _mm_store_si128(reinterpret_cast<__m128i *>(numbers), convert(timeAndRcs));
    _mm_store_si128(reinterpret_cast<__m128i *>(numbers + 2), convert(distanceAndAzimuth));
    _mm_store_si128(reinterpret_cast<__m128i *>(numbers + 4), convert(load(time + 16)));
    return {numbers[0], numbers[1], numbers[2], numbers[3], numbers[4]};
#else
    return {wide::eightDigits(values(w.value + timeEnd - 8) & timeMask), valueBefore(w.value + timeEnd + 7, 6),
            valueBefore(w.value + timeEnd + 11, 3), valueBefore(w.value + timeEnd + 15, 3),
            wide::eightDigits(values(w.value + timeEnd + 16))};
#endif
}

// The target and slot of a line from its digit values; false when either lies outside the image.
ZAN_RCS_INLINE bool targetAndSlot(const unsigned char *value, unsigned &target, std::uint32_t &slot)
{
    target = value[3];
    std::memcpy(&slot, value + 5, sizeof(slot));
    slot = (slot * 10 + (slot >> 8)) & 0x00FF00FF;
    slot = (slot * 100 + (slot >> 16)) & 0xFFFF;
    return target < static_cast<unsigned>(C_SampleImage::kTargets) &&
           slot < static_cast<unsigned>(C_SampleImage::kSlots);
}

// A time wider than its field, ending at `timeEnd`: written without blanks, so `allDigits` must hold. Nineteen
// digits fit 64 bits; twenty without a leading zero make 10^19 or more, past 2^63, which reads as 0. Others take
// the general readers (false).
ZAN_RCS_INLINE bool wideTime(const unsigned char *value, bool allDigits, int timeEnd, std::uint64_t &timestamp)
{
    const int timeWidth = timeEnd - kTimeStart;
    if (!allDigits || timeWidth > 20 || (timeWidth == 20 && value[kTimeStart] == 0)) {
        return false;
    }
    timestamp = 0;
    if (timeWidth < 20) {
        const int headDigits = (timeWidth - 1) % 8 + 1;
        timestamp = valueBefore(value + kTimeStart + headDigits, headDigits);
        for (int at = kTimeStart + headDigits; at < timeEnd; at += 8) {
            timestamp = timestamp * 100000000 + wide::eightDigits(values(value + at));
        }
        timestamp = timestamp >= (std::uint64_t{1} << 63) ? 0 : timestamp;
    }
    return true;
}

ZAN_RCS_INLINE std::int32_t withSign(std::uint64_t magnitude, bool negative)
{
    const auto sign = static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(negative));
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(magnitude) ^ sign) - sign);
}

// Stores the record of the line at `p` when it has the layout above and answers the start of the next line; null
// for any other line. `end - p` must be at least a window.
template <typename Set>
ZAN_RCS_INLINE const char *applyLine(const char *p, C_SampleImage &image)
{
    std::uint32_t head;
    std::memcpy(&head, p, sizeof(head));
    constexpr std::uint32_t kStart = static_cast<std::uint32_t>('S') | static_cast<std::uint32_t>('M') << 8 |
                                     static_cast<std::uint32_t>(';') << 16;
    if (std::endian::native != std::endian::little || (head & 0xFFFFFF) != kStart) {
        return nullptr;
    }
    Window w;
    Set::classify(p, w);
    const std::uint64_t afterSlot = w.semicolon & (~std::uint64_t{0} << kTimeStart);
    const int timeEnd = std::countr_zero(afterSlot);
    if (timeEnd > kLastTimeEnd) {
        return nullptr;
    }
    const int lineEnd = timeEnd + kTailLineEnd;
    // Branches rather than a computed length: predicted, they keep the next line's start from waiting for this
    // line's end to be loaded.
    int length = lineEnd + 1;
    if (p[lineEnd] != '\n') {
        if (p[lineEnd] != '\r' || p[lineEnd + 1] != '\n') {
            return nullptr;
        }
        ++length;
    }
    const std::uint64_t line = (std::uint64_t{1} << lineEnd) - 1;
    const std::uint64_t separators = kHeadSeparators | (kTailSeparators << timeEnd);
    const std::uint64_t lastDigits = kHeadDigits | (kTailLastDigits << timeEnd) | (std::uint64_t{1} << (timeEnd - 1));
    const std::uint64_t fields = line & ~separators & ~std::uint64_t{0x7};
    const std::uint64_t time = (~std::uint64_t{0} << kTimeStart) & ((std::uint64_t{1} << timeEnd) - 1);
    const std::uint64_t padding = w.blank | w.minus;
    const std::uint64_t minus = w.minus & line;
    // Exactly the separators; only digits, blanks and '-' in the fields, each ending in a digit; nothing but
    // digits after a digit; a digit after a '-'; no '-' in the time.
    const std::uint64_t malformed = ((w.semicolon & line) ^ separators) | (fields & ~(w.digit | padding)) |
                                    (lastDigits & ~w.digit) | ((w.digit << 1) & padding & line) |
                                    ((minus << 1) & ~w.digit) | (minus & time);
    if (malformed != 0) {
        return nullptr;
    }
    unsigned target = 0;
    std::uint32_t slot = 0;
    if (!targetAndSlot(w.value, target, slot)) {
        return nullptr;
    }
    const int timeWidth = timeEnd - kTimeStart;
    const Magnitudes m = magnitudesOf(w, timeEnd);
    std::uint64_t timestamp = m.time;
    if (timeWidth > 8 && !wideTime(w.value, (w.digit & time) == time, timeEnd, timestamp)) {
        return nullptr;
    }
    const std::uint64_t tailMinus = w.minus >> timeEnd;
    C_SampleRecord &record = image.records[target][slot];
    record.timestamp = timestamp;
    record.rcsDb = withSign(m.rcs, (tailMinus & kRcsChars) != 0);
    record.distanceCm = withSign(m.distance, (tailMinus & kDistanceChars) != 0);
    record.azimuthDeg = withSign(m.azimuth, (tailMinus & kAzimuthChars) != 0);
    record.rcsRaw = withSign(m.raw, (tailMinus & kRawChars) != 0);
    return p + length;
}

#if ZAN_RCS_AVX2
// The same lines with AVX2. The part after the time is loaded from the time's end, so that its four fields lie at
// fixed places of one register: one shuffle puts each in its eight bytes, and all four are converted and signed
// at once. A time of more than 21 characters is left to the readers above. `end - p` must be at least a window.
__attribute__((target("avx2"))) inline const char *applyLineAvx2(const char *p, C_SampleImage &image)
{
    std::uint32_t head;
    std::memcpy(&head, p, sizeof(head));
    constexpr std::uint32_t kStart = static_cast<std::uint32_t>('S') | static_cast<std::uint32_t>('M') << 8 |
                                     static_cast<std::uint32_t>(';') << 16;
    if ((head & 0xFFFFFF) != kStart) {
        return nullptr;
    }
    const __m256i zeroChar = _mm256_set1_epi8('0');
    const __m256i nine = _mm256_set1_epi8(9);
    const __m256i front = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
    const __m256i frontOffset = _mm256_sub_epi8(front, zeroChar);
    const __m256i frontDigits = _mm256_cmpeq_epi8(_mm256_min_epu8(frontOffset, nine), frontOffset);
    const auto frontSemicolon =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(front, _mm256_set1_epi8(';'))));
    const std::uint32_t afterSlot = frontSemicolon & (~std::uint32_t{0} << kTimeStart);
    if (afterSlot == 0) {
        return nullptr;
    }
    const int timeEnd = std::countr_zero(afterSlot);
    const auto frontDigit = static_cast<std::uint32_t>(_mm256_movemask_epi8(frontDigits));
    const auto frontBlank =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(front, _mm256_set1_epi8(' '))));
    const __m256i tail = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + timeEnd));
    const __m256i tailOffset = _mm256_sub_epi8(tail, zeroChar);
    const __m256i tailDigits = _mm256_cmpeq_epi8(_mm256_min_epu8(tailOffset, nine), tailOffset);
    const __m256i tailMinuses = _mm256_cmpeq_epi8(tail, _mm256_set1_epi8('-'));
    const auto tailDigit = static_cast<std::uint32_t>(_mm256_movemask_epi8(tailDigits));
    const auto tailMinus = static_cast<std::uint32_t>(_mm256_movemask_epi8(tailMinuses));
    const auto tailBlank =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(tail, _mm256_set1_epi8(' '))));
    const auto tailSemicolon =
        static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(tail, _mm256_set1_epi8(';'))));
    // Branches rather than a computed length: predicted, they keep the next line's start from waiting for this
    // line's end to be loaded.
    int length = timeEnd + kTailLineEnd + 1;
    if (p[timeEnd + kTailLineEnd] != '\n') {
        if (p[timeEnd + kTailLineEnd] != '\r' || p[timeEnd + kTailLineEnd + 1] != '\n') {
            return nullptr;
        }
        ++length;
    }
    // Before the time's end: the separators, the target and slot digits, a time of blanks then digits.
    const std::uint32_t before = (std::uint32_t{1} << timeEnd) - 1;
    const std::uint32_t time = before & (~std::uint32_t{0} << kTimeStart);
    // From the time's end: as applyLine checks them, at fixed places. Inside a field, which ends in a digit, only
    // digits follow a digit or a '-'.
    constexpr auto kTailFields = static_cast<std::uint32_t>(kRcsChars | kDistanceChars | kAzimuthChars | kRawChars);
    constexpr std::uint32_t kTailLine = (std::uint32_t{1} << (kTailLineEnd + 1)) - 1;
    const std::uint32_t tailPadding = tailBlank | tailMinus;
    const std::uint32_t malformed =
        ((frontSemicolon & before) ^ static_cast<std::uint32_t>(kHeadSeparators)) |
        (static_cast<std::uint32_t>(kHeadDigits) & ~frontDigit) | (time & ~(frontDigit | frontBlank)) |
        ((frontDigit << 1) & frontBlank & time) | ((before ^ (before >> 1)) & ~frontDigit) |
        ((tailSemicolon & kTailLine) ^ static_cast<std::uint32_t>(kTailSeparators)) |
        (kTailFields & ~(tailDigit | tailPadding)) | (static_cast<std::uint32_t>(kTailLastDigits) & ~tailDigit) |
        (((tailDigit | tailMinus) << 1) & tailPadding & kTailFields);
    if (malformed != 0) {
        return nullptr;
    }
    alignas(32) unsigned char frontValues[32];
    _mm256_store_si256(reinterpret_cast<__m256i *>(frontValues), _mm256_and_si256(frontOffset, frontDigits));
    unsigned target = 0;
    std::uint32_t slot = 0;
    if (!targetAndSlot(frontValues, target, slot)) {
        return nullptr;
    }
    const int timeWidth = timeEnd - kTimeStart;
    std::uint64_t timestamp = 0;
    if (timeWidth <= 8) {
        timestamp = valueBefore(frontValues + timeEnd, timeWidth);
    } else if (!wideTime(frontValues, (frontDigit & time) == time, timeEnd, timestamp)) {
        return nullptr;
    }
    // Each field in the eight bytes of its own, ending in its last character: the RCS (characters 1 to 6 after
    // the time's end) and the distance (8 to 10) from the low half, the azimuth (12 to 14) and the raw value (16
    // to 23) from the high half, which first takes characters 8 to 23.
    constexpr char kNone = static_cast<char>(0x80);
    const __m256i place = _mm256_setr_epi8(kNone, kNone, 1, 2, 3, 4, 5, 6, kNone, kNone, kNone, kNone, kNone, 8, 9, 10,
                                           kNone, kNone, kNone, kNone, kNone, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14, 15);
    constexpr int kHalves = 0 | (1 << 2) | (1 << 4) | (2 << 6);
    const __m256i digits =
        _mm256_shuffle_epi8(_mm256_permute4x64_epi64(_mm256_and_si256(tailOffset, tailDigits), kHalves), place);
    const __m256i minuses = _mm256_shuffle_epi8(_mm256_permute4x64_epi64(tailMinuses, kHalves), place);
    const __m256i pairs = _mm256_srli_epi16(_mm256_mullo_epi16(digits, _mm256_set1_epi16(0x0A01)), 8);
    const __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));
    const __m256i magnitudes =
        _mm256_add_epi64(_mm256_mul_epu32(fours, _mm256_set1_epi64x(10000)), _mm256_srli_epi64(fours, 32));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i numbers = _mm256_blendv_epi8(_mm256_sub_epi64(zero, magnitudes), magnitudes,
                                               _mm256_cmpeq_epi64(minuses, zero));
    C_SampleRecord &record = image.records[target][slot];
    record.timestamp = timestamp;
    record.rcsDb = _mm256_extract_epi32(numbers, 0);
    record.distanceCm = _mm256_extract_epi32(numbers, 2);
    record.azimuthDeg = _mm256_extract_epi32(numbers, 4);
    record.rcsRaw = _mm256_extract_epi32(numbers, 6);
    return p + length;
}
#endif

} // namespace laid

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
    encode(image, out);
    return out;
}

void C_RcsFile::encode(const C_SampleImage &image, QByteArray &out)
{
    // A ring of ordinary numbers saves to some 76 KB. The reserve stays under 128 KB, the size from which
    // allocators map fresh pages for each block: a larger one cost more in page faults than the lines' forming.
    constexpr qsizetype kReserve = 96 * 1024;
    out.resize(0);
    if (out.capacity() < kReserve) {
        out.reserve(kReserve);
    }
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
        // Lines are formed in place in a block, the block appended when full: 1800 lines of a dozen appends each
        // cost more than the file's write. The widest line has 3 + 11 + 1 + 11 + 1 + 20 + 4 * (1 + 11) + 2
        // characters, and a field's forming writes up to eight characters past it.
        constexpr std::ptrdiff_t kWidestLine = 97 + 8;
        char block[8192];
        char *end = block;
        for (int s = 0; s < C_SampleImage::kSlots; ++s) {
            if (block + sizeof(block) - end < kWidestLine) {
                out.append(block, static_cast<qsizetype>(end - block));
                end = block;
            }
            const C_SampleRecord &record = image.records[static_cast<std::size_t>(t)][static_cast<std::size_t>(s)];
            end = std::copy_n("SM;", 3, end);
            end = putPadded<0>(end, t, ' ');
            *end++ = ';';
            end = putPadded<4>(end, s, '0');
            *end++ = ';';
            end = putPadded<6>(end, record.timestamp - reference, ' ');
            *end++ = ';';
            end = putPadded<6>(end, record.rcsDb, ' ');
            *end++ = ';';
            end = putPadded<3>(end, record.distanceCm, ' ');
            *end++ = ';';
            end = putPadded<3>(end, record.azimuthDeg, ' ');
            *end++ = ';';
            end = putPadded<8>(end, record.rcsRaw, ' ');
            end = std::copy(kLineEnd.begin(), kLineEnd.end(), end);
        }
        out.append(block, static_cast<qsizetype>(end - block));
    }
}

namespace {

template <typename Set>
ZAN_RCS_INLINE bool decodeLines(QByteArrayView text, C_SampleImage &image)
{
    bool formatSeen = false;
    const char *p = text.data();
    const char *const end = p + text.size();
    while (p != end) {
        // The general readers alone read the lines one by one, for tests to hold the others to.
        if constexpr (!std::is_same_v<Set, laid::General>) {
            if (end - p >= laid::kWindow) {
                const char *next = nullptr;
#if ZAN_RCS_AVX2
                if constexpr (std::is_same_v<Set, laid::Avx2>) {
                    next = laid::applyLineAvx2(p, image);
                } else
#endif
                {
                    next = laid::applyLine<Set>(p, image);
                }
                if (next != nullptr) {
                    formatSeen = true;
                    p = next;
                    continue;
                }
            }
            if (const char *next = wide::applyWrittenRecordLine(p, text.data(), end, image)) {
                formatSeen = true;
                p = next;
                continue;
            }
        }
        const auto *newline = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        std::string_view line(p, static_cast<std::size_t>((newline != nullptr ? newline : end) - p));
        p = newline != nullptr ? newline + 1 : end;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        formatSeen = applyLine(line, image) || formatSeen;
    }
    return formatSeen;
}

bool decodeBaseline(QByteArrayView text, C_SampleImage &image)
{
    return decodeLines<laid::Baseline>(text, image);
}

#if ZAN_RCS_AVX2
__attribute__((target("avx2"), flatten)) bool decodeAvx2(QByteArrayView text, C_SampleImage &image)
{
    return decodeLines<laid::Avx2>(text, image);
}
#endif

bool hasAvx2()
{
#if ZAN_RCS_AVX2
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

} // namespace

bool C_RcsFile::decodeInto(QByteArrayView text, C_SampleImage &image)
{
#if ZAN_RCS_AVX2
    if (hasAvx2()) {
        return decodeAvx2(text, image);
    }
#endif
    return decodeBaseline(text, image);
}

#ifdef ZAN_TEST_HOOKS
bool C_RcsFile::hasInstructionSet(InstructionSet set)
{
    return set == InstructionSet::Baseline || hasAvx2();
}

std::optional<C_SampleImage> C_RcsFile::decodeLineByLine(QByteArrayView text)
{
    std::optional<C_SampleImage> image(std::in_place);
    if (!decodeLines<laid::General>(text, *image)) {
        return std::nullopt;
    }
    return image;
}

std::optional<C_SampleImage> C_RcsFile::decode(QByteArrayView text, InstructionSet set)
{
    std::optional<C_SampleImage> image(std::in_place);
    bool formatSeen = false;
#if ZAN_RCS_AVX2
    if (set == InstructionSet::Avx2 && hasAvx2()) {
        formatSeen = decodeAvx2(text, *image);
    } else
#endif
    {
        formatSeen = decodeBaseline(text, *image);
    }
    if (!formatSeen) {
        return std::nullopt;
    }
    return image;
}
#endif

std::optional<C_SampleImage> C_RcsFile::decode(QByteArrayView text)
{
    // Decoded in place: the image is too large to copy for nothing.
    std::optional<C_SampleImage> image(std::in_place);
    if (!decodeInto(text, *image)) {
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

bool C_RcsFile::readQtFile(QByteArray &bytes) const
{
    // Only a plain file: a pipe or a device could block the window or never end. Whether the file exists is asked
    // only when it is none: the question costs a system call of its own.
    const QFileInfo info(_fileName);
    if (!info.isFile()) {
        if (!info.exists()) {
            // The system's own words for a missing file.
            QFile missing(_fileName);
            (void)missing.open(QIODevice::ReadOnly);
            fail(Failure::CannotOpen, missing.errorString());
            return false;
        }
        fail(Failure::NotAFile);
        return false;
    }
    QFile file(_fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        fail(Failure::CannotOpen, file.errorString());
        return false;
    }
    // Read to the size the file had, and one byte more, which shows a file grown since: a read of the limit
    // itself took a fresh 4 MB block each time, mapped and unmapped for some 80 KB of text.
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

#ifdef Q_OS_UNIX
bool C_RcsFile::readSystemFile(QByteArray &bytes) const
{
    // As readQtFile: only a plain file, in the system's words when there is none, read to the size it had and one
    // byte more. It is opened without waiting, in case it became a pipe since it was asked about.
    const QByteArray path = QFile::encodeName(_fileName);
    struct stat status = {};
    if (::stat(path.constData(), &status) != 0) {
        fail(Failure::CannotOpen, qt_error_string(errno));
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        fail(Failure::NotAFile);
        return false;
    }
    int fd = -1;
    do {
        fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        fail(Failure::CannotOpen, qt_error_string(errno));
        return false;
    }
    const auto closeFile = qScopeGuard([fd] { ::close(fd); });
    bytes.resize(std::min(static_cast<qint64>(status.st_size), kMaxFileSize) + 1);
    qsizetype got = 0;
    // Each pass reads at least one byte into a buffer of at most the limit and one byte more, or ends.
    while (got < bytes.size()) {
        const ssize_t count = ::read(fd, bytes.data() + got, static_cast<std::size_t>(bytes.size() - got));
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            fail(Failure::CannotOpen, qt_error_string(errno));
            return false;
        }
        if (count == 0) {
            break;
        }
        got += static_cast<qsizetype>(count);
        if (got == bytes.size() && got <= kMaxFileSize) {
            // Grown since: on to the limit and one byte more.
            bytes.resize(kMaxFileSize + 1);
        }
    }
    bytes.resize(got);
    return true;
}
#endif

bool C_RcsFile::read()
{
    // A fresh object's image is empty already: clearing its 57 KB again cost a twentieth of a load.
    if (_imageUsed) {
        _image = C_SampleImage{};
    }
    _imageUsed = true;
    fail(Failure::None);
    QByteArray bytes;
#ifdef Q_OS_UNIX
    // A name of the system's own files (not one of Qt's resources) is read with the system's calls: five where
    // Qt's file classes took seven, two of which cost a twentieth of a load.
    const bool systemFile = !_fileName.isEmpty() && !_fileName.startsWith(QLatin1Char(':'));
    const bool readable = systemFile ? readSystemFile(bytes) : readQtFile(bytes);
#else
    const bool readable = readQtFile(bytes);
#endif
    if (!readable) {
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
