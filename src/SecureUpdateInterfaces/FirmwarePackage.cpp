#include "FirmwarePackage.h"

#include "BoundedRead.h"
#include "FwUpdatePackageJson.h"
#include "Log.h"

#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipLocalFileHeader.h>
#include <Poco/Zip/ZipStream.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <sstream>
#include <string_view>
#include <utility>
#include <vector>

namespace Corvane {

namespace {

// A read that would reach past the package: the archive is damaged, whatever its records claim.
struct OutsideArchive {};

u64 le(std::string_view bytes, u64 at, int width)
{
    if (at > bytes.size() || bytes.size() - at < static_cast<u64>(width)) {
        throw OutsideArchive{};
    }
    u64 value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | static_cast<u8>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

constexpr u64 kEndRecordSignature = 0x06054b50;
constexpr u64 kEnd64RecordSignature = 0x06064b50;
constexpr u64 kEnd64LocatorSignature = 0x07064b50;
constexpr u64 kCentralHeaderSignature = 0x02014b50;
constexpr u64 kLocalHeaderSignature = 0x04034b50;
constexpr u64 kDataDescriptorSignature = 0x08074b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kEnd64RecordSize = 56;
constexpr std::size_t kEnd64LocatorSize = 20;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kDataDescriptorSize = 16;
constexpr u64 kSaturated32 = 0xFFFFFFFF;
constexpr u64 kSaturated16 = 0xFFFF;

// The end record: the last one whose comment reaches the end of the archive (a comment holds at most 65,535
// bytes); npos when there is none.
std::size_t endRecordAt(std::string_view bytes)
{
    if (bytes.size() < kEndRecordSize) {
        return std::string_view::npos;
    }
    const std::size_t lowest = bytes.size() > kEndRecordSize + 0xFFFF ? bytes.size() - kEndRecordSize - 0xFFFF : 0;
    for (std::size_t at = bytes.size() - kEndRecordSize + 1; at-- > lowest;) {
        if (le(bytes, at, 4) == kEndRecordSignature && at + kEndRecordSize + le(bytes, at + 20, 2) == bytes.size()) {
            return at;
        }
    }
    return std::string_view::npos;
}

// Whether the extra field at `at` (`length` bytes) holds, or may hide, a ZIP64 block, whose sizes the library
// would take in place of the header's own.
bool hasZip64Block(std::string_view bytes, u64 at, u64 length)
{
    constexpr u64 kZip64BlockId = 0x0001;
    const u64 end = at + length;
    while (end - at >= 4) {
        if (le(bytes, at, 2) == kZip64BlockId) {
            return true;
        }
        // A block that runs past the field's end leaves unknown where the next one starts: it may hide one.
        const u64 size = le(bytes, at + 2, 2);
        if (size > end - at - 4) {
            return true;
        }
        at += 4 + size;
    }
    return false;
}

struct DirectoryEntry {
    u64 localOffset;
    u64 compressedSize;
};

// Where the central directory lies and how many entries it lists, as the end records say.
struct DirectoryBounds {
    u64 entries;
    u64 size;
    u64 offset;
    u64 end;
};

// The ZIP64 end record named by the locator right before the end record at `end` takes the place of the end
// record's saturated values; false when the record is not where the locator puts it or the two disagree.
bool takeZip64EndRecord(std::string_view bytes, std::size_t end, DirectoryBounds &directory)
{
    const u64 locator = end - kEnd64LocatorSize;
    const u64 record = le(bytes, locator + 8, 8);
    // The record must fill the bytes between its own start and the locator exactly.
    if (record > locator || locator - record < kEnd64RecordSize ||
        le(bytes, static_cast<std::size_t>(record), 4) != kEnd64RecordSignature ||
        le(bytes, static_cast<std::size_t>(record) + 4, 8) != locator - record - 12) {
        return false;
    }
    const auto at = static_cast<std::size_t>(record);
    const u64 entries64 = le(bytes, at + 32, 8);
    const u64 size64 = le(bytes, at + 40, 8);
    const u64 offset64 = le(bytes, at + 48, 8);
    if ((directory.entries != kSaturated16 && directory.entries != entries64) ||
        (directory.size != kSaturated32 && directory.size != size64) ||
        (directory.offset != kSaturated32 && directory.offset != offset64)) {
        return false;
    }
    directory.entries = entries64;
    directory.size = size64;
    directory.offset = offset64;
    directory.end = record;
    return true;
}

// The central directory's bounds from the end records; none when they are missing, disagree, or the directory
// does not end right where the end records begin.
std::optional<DirectoryBounds> directoryBounds(std::string_view bytes)
{
    const std::size_t end = endRecordAt(bytes);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    DirectoryBounds directory{le(bytes, end + 10, 2), le(bytes, end + 12, 4), le(bytes, end + 16, 4), end};
    if (end >= kEnd64LocatorSize && le(bytes, end - kEnd64LocatorSize, 4) == kEnd64LocatorSignature &&
        !takeZip64EndRecord(bytes, end, directory)) {
        return std::nullopt;
    }
    if (directory.offset > directory.end || directory.size != directory.end - directory.offset) {
        return std::nullopt;
    }
    return directory;
}

// The central directory: `entries` headers filling it exactly; none when it holds anything else.
std::optional<std::vector<DirectoryEntry>> directoryEntries(std::string_view bytes, const DirectoryBounds &directory)
{
    std::vector<DirectoryEntry> found;
    u64 at = directory.offset;
    while (at < directory.end) {
        if (directory.end - at < kCentralHeaderSize || le(bytes, at, 4) != kCentralHeaderSignature) {
            return std::nullopt;
        }
        const u64 headerSize =
            kCentralHeaderSize + le(bytes, at + 28, 2) + le(bytes, at + 30, 2) + le(bytes, at + 32, 2);
        const DirectoryEntry entry{le(bytes, at + 42, 4), le(bytes, at + 20, 4)};
        // Sizes and offsets moved to ZIP64 fields never fit a package this reader takes.
        if (directory.end - at < headerSize || entry.localOffset == kSaturated32 ||
            entry.compressedSize == kSaturated32 ||
            hasZip64Block(bytes, at + kCentralHeaderSize + le(bytes, at + 28, 2), le(bytes, at + 30, 2))) {
            return std::nullopt;
        }
        found.push_back(entry);
        at += headerSize;
    }
    if (found.size() != directory.entries) {
        return std::nullopt;
    }
    return found;
}

// The library finds the end of data followed by a descriptor by searching for the descriptor's signature: the
// first one after the data's start must be the descriptor's own, and the descriptor must lie before the directory.
bool descriptorEndsData(std::string_view bytes, u64 dataStart, u64 dataEnd, u64 compressedSize, u64 directoryOffset)
{
    const std::string_view signature("PK\x07\x08", 4);
    if (bytes.substr(static_cast<std::size_t>(dataStart)).find(signature) != dataEnd - dataStart ||
        directoryOffset - dataEnd < kDataDescriptorSize || le(bytes, dataEnd, 4) != kDataDescriptorSignature ||
        le(bytes, dataEnd + 8, 4) != compressedSize) {
        return false;
    }
    return true;
}

// The local entry at `at`, which the directory's `entry` must name, with its data and any descriptor before the
// central directory: where the next one starts; none for an entry laid out otherwise.
std::optional<u64> localEntryEnd(std::string_view bytes, u64 at, const DirectoryEntry &entry, u64 directoryOffset)
{
    if (entry.localOffset != at || directoryOffset - at < kLocalHeaderSize ||
        le(bytes, at, 4) != kLocalHeaderSignature) {
        return std::nullopt;
    }
    const u64 extraStart = at + kLocalHeaderSize + le(bytes, at + 26, 2);
    const u64 dataStart = extraStart + le(bytes, at + 28, 2);
    const bool trailingDescriptor = (le(bytes, at + 6, 2) & 0x08) != 0;
    const u64 localSize = le(bytes, at + 18, 4);
    if (dataStart > directoryOffset || directoryOffset - dataStart < entry.compressedSize ||
        localSize == kSaturated32 || le(bytes, at + 22, 4) == kSaturated32 ||
        hasZip64Block(bytes, extraStart, dataStart - extraStart)) {
        return std::nullopt;
    }
    const u64 dataEnd = dataStart + entry.compressedSize;
    if (!trailingDescriptor) {
        // The library skips the data by the local header's own size.
        if (localSize != entry.compressedSize) {
            return std::nullopt;
        }
        return dataEnd;
    }
    if (!descriptorEndsData(bytes, dataStart, dataEnd, entry.compressedSize, directoryOffset)) {
        return std::nullopt;
    }
    return dataEnd + kDataDescriptorSize;
}

// The local entries, in the order they lie, from the first byte to the central directory.
bool localEntriesFillUpTo(std::string_view bytes, std::vector<DirectoryEntry> found, u64 directoryOffset)
{
    std::sort(found.begin(), found.end(),
              [](const DirectoryEntry &a, const DirectoryEntry &b) { return a.localOffset < b.localOffset; });
    u64 at = 0;
    for (const DirectoryEntry &entry : found) {
        const std::optional<u64> next = localEntryEnd(bytes, at, entry, directoryOffset);
        if (!next) {
            return false;
        }
        at = *next;
    }
    return at == directoryOffset;
}

// The zip library reads an archive from its first byte to its last, record after record, and believes every
// size a record claims (a ZIP64 end record's size is allocated whole). So before it reads anything, the archive
// must be laid out exactly as its end records and central directory say: local entries one after the other from
// the first byte, the central directory right after them, then the ZIP64 end record and its locator when there
// are any, then the end record; every size and offset within the archive. The library then never meets a record
// that is not where the directory puts it. The number of entries; none for an archive laid out otherwise.
std::optional<u64> laidOutEntryCount(std::string_view bytes)
{
    const std::optional<DirectoryBounds> directory = directoryBounds(bytes);
    if (!directory) {
        return std::nullopt;
    }
    std::optional<std::vector<DirectoryEntry>> found = directoryEntries(bytes, *directory);
    if (!found || !localEntriesFillUpTo(bytes, std::move(*found), directory->offset)) {
        return std::nullopt;
    }
    return directory->entries;
}

std::optional<u64> soundEntryCount(std::string_view bytes)
{
    try {
        return laidOutEntryCount(bytes);
    } catch (const OutsideArchive &) {
        return std::nullopt;
    }
}

// Every name of the archive's directory must be one that could never leave a folder, and the library must have
// read every entry its central directory lists: a cut archive may otherwise read as a shorter one.
void checkEntryNames(const Poco::Zip::ZipArchive &archive, u64 listed, const std::string &where)
{
    const auto entries = static_cast<std::size_t>(std::distance(archive.headerBegin(), archive.headerEnd()));
    if (static_cast<std::size_t>(std::distance(archive.fileInfoBegin(), archive.fileInfoEnd())) != entries ||
        entries != listed) {
        throw PackageError("Damaged archive " + where);
    }
    for (auto it = archive.headerBegin(); it != archive.headerEnd(); ++it) {
        if (!FirmwarePackage::isSafeEntryName(it->first)) {
            throw PackageError("Unsafe entry name " + it->first + " in " + where);
        }
    }
}

} // namespace

bool FirmwarePackage::isInnerPackageName(const std::string &name)
{
    return name.size() > 3 && name.compare(name.size() - 3, 3, "cfw") == 0;
}

bool FirmwarePackage::isSafeEntryName(const std::string &name)
{
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos ||
        name.find(':') != std::string::npos || name.find('\0') != std::string::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool FirmwarePackage::readZipEntry(const Poco::Zip::ZipArchive &archive, std::istream &bytes, std::string name,
                                   u32 &size, u8 *buffer, u32 capacity, bool *truncated)
{
    if (truncated != nullptr) {
        *truncated = false;
    }
    const auto header = archive.findHeader(name);
    if (header == archive.headerEnd()) {
        ZAN_LOG_ERROR("Cannot find file: %s", name);
        return false;
    }
    bytes.clear();
    Poco::Zip::ZipInputStream entry(bytes, header->second, true);
    bool more = false;
    const std::string content = readBounded(entry, capacity, more);
    if (truncated != nullptr) {
        *truncated = more;
    }
    if (content.empty()) {
        return false;
    }
    std::copy(content.begin(), content.end(), buffer);
    size = static_cast<u32>(content.size());
    return true;
}

std::unique_ptr<UpdateComponent> FirmwarePackage::readComponent(const std::string &bytes, const std::string &entry)
{
    const std::optional<u64> listed = soundEntryCount(bytes);
    if (!listed) {
        throw PackageError("Damaged archive " + entry);
    }
    std::istringstream in(bytes);
    const Poco::Zip::ZipArchive archive(in);
    checkEntryNames(archive, *listed, entry);
    return componentOf(archive, in, entry);
}

std::unique_ptr<UpdateComponent> FirmwarePackage::componentOf(const Poco::Zip::ZipArchive &archive, std::istream &in,
                                                              const std::string &entry)
{
    auto component = std::make_unique<UpdateComponent>();
    std::array<u8, kDescriptorBufferSize> descriptorText{};
    u32 descriptorSize = 0;
    bool truncated = false;
    // One byte stays zero: the parser reads up to it. A longer descriptor is refused, never cut.
    if (!readZipEntry(archive, in, "package.json", descriptorSize, descriptorText.data(),
                      FwUpdatePackageJson::kMaxTextSize, &truncated)) {
        throw PackageError("Error extracting update descriptor for component " + entry);
    }
    FwUpdatePackageJson descriptor;
    if (truncated || !descriptor.fromJson(reinterpret_cast<const char *>(descriptorText.data()))) {
        throw PackageError("Error analyzing update descriptor for component " + entry);
    }
    component->f = descriptor.getFile();
    const std::string &f = component->f;

    if (!readZipEntry(archive, in, f, component->binarySize, component->binary.data(), UpdateComponent::kBinaryCapacity,
                      &truncated) ||
        truncated) {
        throw PackageError("Error extracting binary " + f + " for component " + entry);
    }
    if (!readZipEntry(archive, in, f + ".mf", component->manifestSize, component->manifest.data(),
                      UpdateComponent::kManifestCapacity, &truncated) ||
        truncated) {
        throw PackageError("Error extracting manifest " + f + " for component " + entry);
    }
    ZANUpdate_initManifestCtx(&component->manifestCtx);
    u32 position = 0;
    if (ZANUpdate_parseManifest(&component->manifestCtx, component->manifest.data(), component->manifestSize,
                                &position) != 0) {
        throw PackageError("Error extracting info manifest " + f + " for component " + entry);
    }
    return component;
}

std::vector<std::unique_ptr<UpdateComponent>> FirmwarePackage::scanPackage(std::istream &file, const Selector &select)
{
    bool more = false;
    std::string package = readBounded(file, kMaxPackageFileSize, more);
    if (more) {
        throw PackageError("Package file too large");
    }
    const std::optional<u64> listed = soundEntryCount(package);
    if (!listed) {
        throw PackageError("Damaged archive package");
    }
    // The stream owns the only copy of the package: it can be a few hundred megabytes.
    std::istringstream in(std::move(package));
    const Poco::Zip::ZipArchive archive(in);
    checkEntryNames(archive, *listed, "package");

    // Every component is read and checked before the first one is selected: a damaged or hostile package is
    // refused before anything reaches the device.
    std::vector<std::pair<std::string, std::unique_ptr<UpdateComponent>>> found;
    for (auto it = archive.headerBegin(); it != archive.headerEnd(); ++it) {
        const std::string &name = it->first;
        const Poco::Zip::ZipLocalFileHeader &header = it->second;
        if (!header.isFile()) {
            continue;
        }
        {
            if ((isInnerPackageName(name) || name == "package.json") && found.size() == kMaxComponents) {
                throw PackageError("Too many components in package");
            }
            if (isInnerPackageName(name)) {
                ZAN_LOG_INFO("Found inner file: %s", name);
                if (header.getUncompressedSize() > kMaxInnerPackageSize) {
                    throw PackageError("Inner package " + name + " too large");
                }
                in.clear();
                Poco::Zip::ZipInputStream entry(in, header, true);
                const std::string inner = readBounded(entry, kMaxInnerPackageSize, more);
                if (more) {
                    throw PackageError("Inner package " + name + " too large");
                }
                found.emplace_back(name, readComponent(inner, name));
            } else if (name == "package.json") {
                // The top-level archive is the component: read from it as it is, not from a copy.
                in.clear();
                found.emplace_back(name, componentOf(archive, in, name));
                break;
            }
        }
    }

    // An archive without any component is no firmware package at all.
    if (found.empty()) {
        throw PackageError("No update component in package");
    }

    std::vector<std::unique_ptr<UpdateComponent>> selected;
    for (auto &[name, component] : found) {
        if (select(*component) == Selection::Selected) {
            selected.push_back(std::move(component));
        }
    }
    return selected;
}

std::vector<std::unique_ptr<UpdateComponent>> FirmwarePackage::scan(std::istream &file, const Selector &select)
{
    try {
        return scanPackage(file, select);
    } catch (const PackageError &e) {
        ZAN_LOG_ERROR("Update fatal error: %s", std::string(e.what()));
        throw;
    }
}

} // namespace Corvane
