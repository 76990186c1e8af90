#include "FirmwarePackage.h"

#include "BoundedRead.h"
#include "FwUpdatePackageJson.h"
#include "Log.h"

#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipLocalFileHeader.h>
#include <Poco/Zip/ZipStream.h>

#include <array>
#include <iterator>
#include <sstream>
#include <string_view>

namespace Corvane {

namespace {

u32 le(std::string_view bytes, std::size_t at, int width)
{
    u32 value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | static_cast<u8>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// The end record of the archive (found backwards over a comment of at most 65,535 bytes) must count `entries`
// and close a central directory that ends right before it.
bool hasWholeDirectory(std::string_view bytes, std::size_t entries)
{
    constexpr std::size_t kEndRecordSize = 22;
    if (bytes.size() < kEndRecordSize) {
        return false;
    }
    const std::size_t lowest = bytes.size() > kEndRecordSize + 0xFFFF ? bytes.size() - kEndRecordSize - 0xFFFF : 0;
    for (std::size_t at = bytes.size() - kEndRecordSize + 1; at-- > lowest;) {
        if (le(bytes, at, 4) != 0x06054b50 || at + kEndRecordSize + le(bytes, at + 20, 2) != bytes.size()) {
            continue;
        }
        const u32 count = le(bytes, at + 10, 2);
        const u64 directoryEnd = static_cast<u64>(le(bytes, at + 16, 4)) + le(bytes, at + 12, 4);
        return count == entries && directoryEnd == at;
    }
    return false;
}

// Every name of the archive's directory must be one that could never leave a folder, and the archive must
// end with a central directory that lists every entry: a cut archive may otherwise read as a shorter one.
void checkEntryNames(const Poco::Zip::ZipArchive &archive, std::string_view bytes, const std::string &where)
{
    const auto entries = static_cast<std::size_t>(std::distance(archive.headerBegin(), archive.headerEnd()));
    if (static_cast<std::size_t>(std::distance(archive.fileInfoBegin(), archive.fileInfoEnd())) != entries ||
        !hasWholeDirectory(bytes, entries)) {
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
    std::istringstream in(bytes);
    const Poco::Zip::ZipArchive archive(in);
    checkEntryNames(archive, bytes, entry);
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

    if (!readZipEntry(archive, in, f, component->binarySize, component->binary.data(),
                      UpdateComponent::kBinaryCapacity, &truncated) ||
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

std::vector<std::unique_ptr<UpdateComponent>> FirmwarePackage::scanPackage(std::istream &file,
                                                                           const Selector &select)
{
    bool more = false;
    std::string package = readBounded(file, kMaxPackageFileSize, more);
    if (more) {
        throw PackageError("Package file too large");
    }
    // The stream owns the only copy of the package: it can be a few hundred megabytes.
    std::istringstream in(std::move(package));
    const Poco::Zip::ZipArchive archive(in);
    checkEntryNames(archive, in.view(), "package");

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
