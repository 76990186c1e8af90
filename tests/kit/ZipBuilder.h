// Zip archives made byte by byte for tests, fuzz seeds and benchmarks: stored or deflated entries with any
// name, including names and sizes that a well-behaved writer would refuse.
#pragma once

#include "ZANTypes.h"

#include <string>
#include <vector>

namespace Corvane::Testing {

class ZipBuilder {
public:
    ZipBuilder &add(std::string name, std::string data, bool deflate = true);
    ZipBuilder &add(std::string name, const std::vector<u8> &data, bool deflate = true);
    // The next entry added declares this uncompressed size in its headers instead of its real one.
    ZipBuilder &declaringSize(u32 size);
    // The archive: local headers and data in the order added, then the central directory.
    std::string bytes() const;

private:
    struct Entry {
        std::string name;
        std::string data;
        std::string stored; // as written: the data or its raw deflate stream
        u32 crc = 0;
        u32 declaredSize = 0;
        bool deflated = false;
    };
    std::vector<Entry> _entries;
    bool _declare = false;
    u32 _declaredSize = 0;
};

// A manifest as the packages carry it: [tag][u8 length][value], numbers little-endian.
class ManifestBuilder {
public:
    ManifestBuilder &u32Tag(u8 tag, u32 value);
    ManifestBuilder &u8Tag(u8 tag, u8 value);
    ManifestBuilder &bytesTag(u8 tag, const std::string &value);
    // dst, device family and model, version and its text, and the three security bytes (all 1 or all 0).
    static ManifestBuilder component(u8 dst, u32 family, u32 model, bool secure, const std::string &versionText = "",
                                     u32 version = 0x01020003);
    std::string bytes() const { return _bytes; }

private:
    std::string _bytes;
};

// A single-component package body: "package.json" naming `binaryName`, the binary and its manifest.
ZipBuilder componentArchive(const std::string &binaryName, const std::string &binary, const std::string &manifest,
                            const std::string &descriptor = {});
// A descriptor with every required key naming `binaryName`.
std::string descriptorFor(const std::string &binaryName);

} // namespace Corvane::Testing
