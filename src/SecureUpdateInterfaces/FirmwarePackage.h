// The firmware package reader: a zip archive holding one component at its top level ("package.json", the
// binary it names and the binary's ".mf" manifest) and/or inner archives named "...cfw" laid out the same way.
// Everything is read in memory; no entry name ever names a file here.
#pragma once

#include "UpdateComponent.h"

#include <functional>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Poco::Zip {
class ZipArchive;
} // namespace Poco::Zip

namespace Corvane {

// A component that cannot be read or checked: the update stops with this text.
class PackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class FirmwarePackage {
public:
    static constexpr u32 kDescriptorBufferSize = 1024;
    // An inner package is refused before it is inflated past this size.
    static constexpr std::size_t kMaxInnerPackageSize = 64u << 20;
    // A package file larger than this is refused before it is read into memory.
    static constexpr std::size_t kMaxPackageFileSize = 256u << 20;
    // Each component holds over a megabyte of buffers until the update ends.
    static constexpr std::size_t kMaxComponents = 32;

    enum class Selection { Selected, NotSelected };
    // Decides on one component as soon as it is read; throws PackageError to stop the whole update.
    using Selector = std::function<Selection(UpdateComponent &component)>;

    // Reads at most `capacity` bytes of the entry `name` into `buffer`; true when at least one byte was read.
    // `truncated` (when given) tells whether the entry has bytes beyond the capacity.
    static bool readZipEntry(const Poco::Zip::ZipArchive &archive, std::istream &bytes, std::string name, u32 &size,
                             u8 *buffer, u32 capacity, bool *truncated = nullptr);

    // Visits the package's entries in ascending name order and returns the selected components in the order
    // found. Throws PackageError with the failure text, or the zip or JSON library's exception.
    static std::vector<std::unique_ptr<UpdateComponent>> scan(std::istream &file, const Selector &select);

    // Reads one component from an archive; `entry` names it in failure texts.
    static std::unique_ptr<UpdateComponent> readComponent(const std::string &bytes, const std::string &entry);

private:
    static std::vector<std::unique_ptr<UpdateComponent>> scanPackage(std::istream &file, const Selector &select);
    // The component of an archive already opened and checked.
    static std::unique_ptr<UpdateComponent> componentOf(const Poco::Zip::ZipArchive &archive, std::istream &in,
                                                        const std::string &entry);

public:
    // True for a name that ends in "cfw" and is longer than three characters.
    static bool isInnerPackageName(const std::string &name);
    // False for a name that could leave a folder if it were ever used as a path: "..", absolute, a drive, "\".
    static bool isSafeEntryName(const std::string &name);
};

} // namespace Corvane
