/*
 * Builds ZIP archives in memory, together with the tag-length-value manifests and the descriptor
 * text that go into them. Adding an entry compresses and checksums it at once and queues the
 * result; bytes() later lays out the queue as local headers with data, then the central directory,
 * then the end record. bytes() changes nothing, so it can be called again after more entries are
 * added. Both builders return themselves for chaining, and all multi-byte numbers go through the
 * same little-endian helpers.
 */
#include "ZipBuilder.h"

#include <Poco/Checksum.h>
#include <Poco/DeflatingStream.h>

#include <sstream>

namespace Corvane::Testing {

namespace {

// Low byte first; bits above the 16th are dropped, so 0x12345 is written as 45 23.
void put16(std::string &out, u32 value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Low half first, so 0x04034b50 comes out as 50 4b 03 04, the "PK" signature.
void put32(std::string &out, u32 value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Raw deflate: the zlib stream without its 2-byte header and 4-byte checksum.
std::string deflateRaw(const std::string &data)
{
    std::ostringstream out;
    {
        Poco::DeflatingOutputStream deflater(out, Poco::DeflatingStreamBuf::STREAM_ZLIB, 9);
        deflater.write(data.data(), static_cast<std::streamsize>(data.size()));
        // Writes the last block and the checksum, so it must come before out.str() is read.
        deflater.close();
    }
    const std::string zlib = out.str();
    // The count is 2 + 4 less than the size: a 20-byte stream yields the 14 bytes from offset 2.
    return zlib.substr(2, zlib.size() - 6);
}

} // namespace

ZipBuilder &ZipBuilder::add(std::string name, std::string data, bool deflate)
{
    Entry entry;
    entry.name = std::move(name);
    Poco::Checksum crc(Poco::Checksum::TYPE_CRC32);
    crc.update(data.data(), static_cast<unsigned>(data.size()));
    // ZIP wants the checksum of the uncompressed data, so it is taken from data and not from
    // stored.
    entry.crc = crc.checksum();
    entry.declaredSize = _declare ? _declaredSize : static_cast<u32>(data.size());
    // Empty data is stored plainly even when deflate is asked for.
    entry.deflated = deflate && !data.empty();
    entry.stored = entry.deflated ? deflateRaw(data) : data;
    // Must follow the checksum, size and compression steps, which still read data.
    entry.data = std::move(data);
    _entries.push_back(std::move(entry));
    _declare = false;
    return *this;
}

ZipBuilder &ZipBuilder::add(std::string name, const std::vector<u8> &data, bool deflate)
{
    return add(std::move(name), std::string(data.begin(), data.end()), deflate);
}

// Affects the next add() only. Checksum and stored size stay true, so 3 bytes can be announced as
// 1000.
ZipBuilder &ZipBuilder::declaringSize(u32 size)
{
    _declare = true;
    _declaredSize = size;
    return *this;
}

std::string ZipBuilder::bytes() const
{
    std::string out;
    std::string directory;
    for (const Entry &e : _entries) {
        // Taken before the local header is written, because the directory must point at its start.
        // A first entry named "a" with 3 stored bytes takes 30 + 1 + 3, so the second starts at
        // 34.
        const u32 offset = static_cast<u32>(out.size());
        const u32 method = e.deflated ? 8 : 0;
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0);
        put16(out, method);
        put16(out, 0);
        // The DOS date 1 January 1980; a zero here would mean month 0 and day 0.
        put16(out, 0x21);
        put32(out, e.crc);
        put32(out, static_cast<u32>(e.stored.size()));
        put32(out, e.declaredSize);
        put16(out, static_cast<u32>(e.name.size()));
        put16(out, 0);
        out += e.name;
        out += e.stored;

        put32(directory, 0x02014b50);
        put16(directory, 20);
        put16(directory, 20);
        put16(directory, 0);
        put16(directory, method);
        put16(directory, 0);
        put16(directory, 0x21);
        put32(directory, e.crc);
        put32(directory, static_cast<u32>(e.stored.size()));
        put32(directory, e.declaredSize);
        put16(directory, static_cast<u32>(e.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put32(directory, 0);
        put32(directory, offset);
        directory += e.name;
    }
    // Must be read before the directory is appended, while out still ends where the directory
    // begins.
    const u32 directoryOffset = static_cast<u32>(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<u32>(_entries.size()));
    put16(out, static_cast<u32>(_entries.size()));
    put32(out, static_cast<u32>(directory.size()));
    put32(out, directoryOffset);
    put16(out, 0);
    return out;
}

// Tag, length 4, then the value: u32Tag(3, 1) appends 03 04 01 00 00 00.
ManifestBuilder &ManifestBuilder::u32Tag(u8 tag, u32 value)
{
    _bytes.push_back(static_cast<char>(tag));
    _bytes.push_back(4);
    put32(_bytes, value);
    return *this;
}

ManifestBuilder &ManifestBuilder::u8Tag(u8 tag, u8 value)
{
    _bytes.push_back(static_cast<char>(tag));
    _bytes.push_back(1);
    _bytes.push_back(static_cast<char>(value));
    return *this;
}

// The length has one byte, so value may hold at most 255 bytes.
ManifestBuilder &ManifestBuilder::bytesTag(u8 tag, const std::string &value)
{
    _bytes.push_back(static_cast<char>(tag));
    _bytes.push_back(static_cast<char>(value.size()));
    _bytes += value;
    return *this;
}

// An empty versionText leaves tag 4 out altogether rather than writing it with length 0. The
// secure flag sets tags 5, 7 and 8 alike.
ManifestBuilder ManifestBuilder::component(u8 dst, u32 family, u32 model, bool secure, const std::string &versionText,
                                           u32 version)
{
    ManifestBuilder m;
    m.u32Tag(1, family).u32Tag(2, model).u32Tag(3, version);
    if (!versionText.empty()) {
        m.bytesTag(4, versionText);
    }
    const u8 security = secure ? 1 : 0;
    m.u8Tag(5, security).u8Tag(7, security).u8Tag(8, security).u8Tag(18, dst);
    return m;
}

// The name goes into the JSON unescaped, so it must hold no quotes or backslashes.
std::string descriptorFor(const std::string &binaryName)
{
    return R"({"dst":1,"f":")" + binaryName + R"(","v":"1.2.3","vc":1,"df":2,"dm":3})";
}

// An empty descriptor selects the default one, which names the same binary. An empty manifest is
// still added, as an empty entry.
ZipBuilder componentArchive(const std::string &binaryName, const std::string &binary, const std::string &manifest,
                            const std::string &descriptor)
{
    ZipBuilder zip;
    zip.add("package.json", descriptor.empty() ? descriptorFor(binaryName) : descriptor);
    zip.add(binaryName, binary);
    zip.add(binaryName + ".mf", manifest);
    return zip;
}

} // namespace Corvane::Testing
