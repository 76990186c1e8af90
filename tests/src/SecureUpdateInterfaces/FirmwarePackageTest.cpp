/*
 * Builds firmware packages in memory and runs them through FirmwarePackage::scan, checking which
 * components reach the selector and which error text stops the scan. The local scan helper turns
 * every outcome into a ScanResult, so a test can compare visited names, kept components and the
 * error side by side. Damaged archives are made by taking a good one and overwriting single fields
 * at offsets found by layoutOf. The last tests check entry names and the JSON descriptor directly,
 * without an archive around them.
 */
#include "FirmwarePackage.h"
#include "FwUpdatePackageJson.h"
#include "LogCapture.h"
#include "ZipBuilder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

namespace Corvane::Testing {
namespace {

using Selection = FirmwarePackage::Selection;

// Fills the bytes with a fixed pattern, 1, 32, 63 and so on for seed 1. As 31 is odd, the pattern
// repeats only after 256 bytes, so a shifted or swapped block shows up in a comparison.
std::string binaryOf(std::size_t size, u8 seed = 1)
{
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = static_cast<char>((i * 31 + seed) & 0xFF);
    }
    return out;
}

std::string secureManifest(u8 dst = 1)
{
    return ManifestBuilder::component(dst, 1, 2, true, "V1.2").bytes();
}

// Outcome of one scan. On an error, selected stays empty while visited still tells how far the
// scan had come.
struct ScanResult {
    std::vector<std::unique_ptr<UpdateComponent>> selected;
    std::vector<std::string> visited; // binary names in the order the selector saw them
    std::string error;
};

// Gives the same answer for every component and turns an exception into its text. An empty error
// therefore means that the scan returned normally.
ScanResult scan(const std::string &package, Selection answer = Selection::Selected)
{
    ScanResult result;
    std::istringstream in(package);
    try {
        // The name is noted before the answer is given, so visited also lists components that are
        // then dropped.
        result.selected = FirmwarePackage::scan(in, [&](UpdateComponent &c) {
            result.visited.push_back(c.f);
            return answer;
        });
    } catch (const std::exception &e) {
        result.error = e.what();
    }
    return result;
}

TEST(FirmwarePackageTest, SingleComponentReadsBinaryManifestAndDescriptor)
{
    const std::string binary = binaryOf(5000);
    const std::string manifest =
        ManifestBuilder::component(1, 7, 9, true, "V3.4").bytesTag(16, std::string("\x78\x56\x34\x12", 4)).bytes();
    const auto result = scan(componentArchive("ctrl.bin", binary, manifest).bytes());
    ASSERT_EQ(result.error, "");
    ASSERT_EQ(result.selected.size(), 1u);
    const UpdateComponent &c = *result.selected[0];
    EXPECT_EQ(c.f, "ctrl.bin");
    // The buffers can be larger than their content, so only the first binarySize bytes are
    // compared.
    EXPECT_EQ(std::string(c.binary.begin(), c.binary.begin() + c.binarySize), binary);
    EXPECT_EQ(std::string(c.manifest.begin(), c.manifest.begin() + c.manifestSize), manifest);
    EXPECT_EQ(c.manifestCtx.dst, 1);
    EXPECT_EQ(c.manifestCtx.deviceFamily, 7u);
    EXPECT_EQ(c.manifestCtx.deviceModel, 9u);
    EXPECT_EQ(c.versionText(), "V3.4");
    // Tag 16 was written as the bytes 78 56 34 12, which read with the lowest byte first give
    // 0x12345678.
    EXPECT_EQ(c.imageCrc(), 0x12345678u);
    // The binary buffer keeps its full capacity even for this image of 5000 bytes; code that uses
    // size() instead of binarySize would send bytes past the image.
    EXPECT_EQ(c.binary.size(), UpdateComponent::kBinaryCapacity);
}

TEST(FirmwarePackageTest, EntriesAreVisitedInNameOrderAndPackageJsonEndsTheScan)
{
    ZipBuilder zip;
    // Added out of order: the scan follows the names, not the archive's order.
    zip.add("zzz.cfw", componentArchive("late.bin", "L", secureManifest()).bytes());
    zip.add("package.json", descriptorFor("top.bin"));
    zip.add("top.bin", "T");
    zip.add("top.bin.mf", secureManifest());
    zip.add("a.cfw", componentArchive("first.bin", "F", secureManifest()).bytes());
    zip.add("b.CFW", componentArchive("upper.bin", "U", secureManifest()).bytes());
    zip.add("cfw", componentArchive("bare.bin", "B", secureManifest()).bytes());
    zip.add("xcfw", componentArchive("four.bin", "X", secureManifest()).bytes());
    const auto result = scan(zip.bytes());
    ASSERT_EQ(result.error, "");
    // "b.CFW" sorts before package.json but is passed over because the ending is compared with its
    // case, and "cfw" because nothing stands before the ending. "xcfw" and "zzz.cfw" sort after
    // package.json and are not reached.
    EXPECT_EQ(result.visited, (std::vector<std::string>{"first.bin", "top.bin"}));

    // Without a package.json the scan runs through to the last entry. It also takes "xcfw", so the
    // ending needs no dot in front of it.
    ZipBuilder inner;
    inner.add("a.cfw", componentArchive("one.bin", "1", secureManifest()).bytes());
    inner.add("xcfw", componentArchive("four.bin", "4", secureManifest()).bytes());
    EXPECT_EQ(scan(inner.bytes()).visited, (std::vector<std::string>{"one.bin", "four.bin"}));
}

TEST(FirmwarePackageTest, NotSelectedComponentsAreDropped)
{
    const auto result = scan(componentArchive("s.bin", "S", secureManifest(2)).bytes(), Selection::NotSelected);
    EXPECT_EQ(result.error, "");
    EXPECT_TRUE(result.selected.empty());
    // The selector did see the component; its answer alone kept it out of the result.
    EXPECT_EQ(result.visited.size(), 1u);
}

TEST(FirmwarePackageTest, FailureTextsNameTheComponent)
{
    // One byte over the capacity, the smallest size that must be refused.
    const std::string big(UpdateComponent::kBinaryCapacity + 1, 'b');
    const std::string manifest = secureManifest();
    // Each package has one defect and the full error text it must give. Errors in the outer
    // descriptor name package.json, while an inner package without a descriptor is named by its
    // own entry.
    struct Case {
        const char *what;
        std::string package;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"no descriptor",
         ZipBuilder().add("a.bin", "A").add("inner.cfw", ZipBuilder().add("a.bin", "A").bytes()).bytes(),
         "Error extracting update descriptor for component inner.cfw"},
        {"descriptor without vc",
         componentArchive("a.bin", "A", manifest, R"({"dst":1,"f":"a.bin","v":"1","df":0,"dm":0})").bytes(),
         "Error analyzing update descriptor for component package.json"},
        {"descriptor over 1023 bytes",
         componentArchive("a.bin", "A", manifest,
                          R"({"dst":1,"f":"a.bin","v":")" + std::string(1000, 'v') + R"(","vc":1,"df":2,"dm":3})")
             .bytes(),
         "Error analyzing update descriptor for component package.json"},
        {"missing binary", ZipBuilder().add("package.json", descriptorFor("a.bin")).add("a.bin.mf", manifest).bytes(),
         "Error extracting binary a.bin for component package.json"},
        {"empty binary", componentArchive("a.bin", "", manifest).bytes(),
         "Error extracting binary a.bin for component package.json"},
        {"binary over 1 MiB", componentArchive("a.bin", big, manifest).bytes(),
         "Error extracting binary a.bin for component package.json"},
        {"missing manifest", ZipBuilder().add("package.json", descriptorFor("a.bin")).add("a.bin", "A").bytes(),
         "Error extracting manifest a.bin for component package.json"},
        {"manifest over 128 KiB",
         componentArchive("a.bin", "A", std::string(UpdateComponent::kManifestCapacity + 1, '\x01')).bytes(),
         "Error extracting manifest a.bin for component package.json"},
        {"manifest cut inside a record",
         componentArchive("a.bin", "A", manifest.substr(0, manifest.size() - 1)).bytes(),
         "Error extracting info manifest a.bin for component package.json"},
        {"manifest with an unknown tag", componentArchive("a.bin", "A", manifest + "\xEE\x01\x00").bytes(),
         "Error extracting info manifest a.bin for component package.json"},
        {"parent folder in a name", ZipBuilder().add("../evil.bin", "E").add("package.json", "{}").bytes(),
         "Unsafe entry name ../evil.bin in package"},
        {"parent folder inside an inner package",
         ZipBuilder().add("in.cfw", componentArchive("a.bin", "A", manifest).add("x/../../y", "Y").bytes()).bytes(),
         "Unsafe entry name x/../../y in in.cfw"},
    };
    // The entry "x/../../y" sorts after package.json, yet no component is visited: names are
    // checked before the scan hands out anything. The log is captured anew for each case, so the
    // text found in it belongs to that case.
    for (const Case &c : cases) {
        LogCapture log;
        const auto result = scan(c.package);
        EXPECT_EQ(result.error, c.error) << c.what;
        EXPECT_TRUE(result.visited.empty()) << c.what << ": refused before any component was selected";
        EXPECT_TRUE(log.contains("Update fatal error: " + c.error)) << c.what;
    }
}

TEST(FirmwarePackageTest, LibraryErrorsOfDamagedPackagesLeaveTheScan)
{
    const std::string good = componentArchive("a.bin", binaryOf(3000), secureManifest()).bytes();
    // These packages fail in the zip or JSON library or in the conversion of a value. The wording
    // is not the scan's own, so the loop only asks that some error came out and nothing was
    // selected.
    const std::vector<std::pair<const char *, std::string>> cases = {
        {"truncated archive", good.substr(0, good.size() / 2)},
        {"archive without its directory", good.substr(0, good.size() - 22 - 3 * 46 - 24)},
        {"not a zip", "hello"},
        {"empty file", ""},
        {"descriptor that is not JSON", componentArchive("a.bin", "A", secureManifest(), "{dst:").bytes()},
        {"null f",
         componentArchive("a.bin", "A", secureManifest(), R"({"dst":1,"f":null,"v":"1","vc":1,"df":2,"dm":3})")
             .bytes()},
    };
    for (const auto &[what, package] : cases) {
        const auto result = scan(package);
        EXPECT_NE(result.error, "") << what;
        EXPECT_TRUE(result.selected.empty()) << what;
    }
}

TEST(FirmwarePackageTest, InnerZipBombIsRefusedBeforeItIsInflated)
{
    const std::string inner = componentArchive("a.bin", "A", secureManifest()).bytes();
    // The header tells the truth: refused without inflating anything.
    const std::string honest =
        ZipBuilder().declaringSize(FirmwarePackage::kMaxInnerPackageSize + 1).add("bomb.cfw", inner).bytes();
    // The declared size is one byte over the cap, while the real content is small, so only the
    // header can have caused the refusal.
    EXPECT_EQ(scan(honest).error, "Inner package bomb.cfw too large");
    // The header lies: inflating stops at the cap.
    const std::string liar = ZipBuilder()
                                 .declaringSize(100)
                                 .add("bomb.cfw", std::string(FirmwarePackage::kMaxInnerPackageSize + 1, '\0'))
                                 .bytes();
    // Here the header claims 100 bytes for content one byte over the cap. Trusting the declared
    // size alone would let this entry through.
    EXPECT_EQ(scan(liar).error, "Inner package bomb.cfw too large");
    // The same inner package with its true size is accepted, which shows that size alone caused
    // the refusals above.
    EXPECT_EQ(scan(ZipBuilder().add("ok.cfw", inner).bytes()).error, "");
}

// Reads width bytes with the lowest first, starting from the highest: 34 12 gives 0x12 and then
// 0x1234. The cast to u8 keeps bytes of 0x80 and above from being sign-extended into the value.
u64 readLe(const std::string &bytes, std::size_t at, int width)
{
    u64 value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = value << 8 | static_cast<u8>(bytes[at + static_cast<std::size_t>(i)]);
    }
    return value;
}

// Overwrites bytes in place and does not grow the string, so at + width must lie within it. Bits
// above the given width are dropped.
void writeLe(std::string &bytes, std::size_t at, u64 value, int width)
{
    for (int i = 0; i < width; ++i) {
        bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    }
}

// Makes a field of its own for building records: le(45, 2) gives the bytes 2D 00.
std::string le(u64 value, int width)
{
    std::string out(static_cast<std::size_t>(width), '\0');
    writeLe(out, 0, value, width);
    return out;
}

// Offsets into an archive made by ZipBuilder (no comment): its end record, central directory and first entry.
struct Layout {
    // The first two fields are positions counted from the start of the archive; the last two are
    // copied from the end record.
    std::size_t end;
    std::size_t directory;
    u64 entries;
    u64 directorySize;
};

// The end record is 22 bytes long when it has no comment, so it is found by counting back from the
// end. Within it the entry count lies at 10, the directory's size at 12 and its offset at 16.
Layout layoutOf(const std::string &archive)
{
    const std::size_t end = archive.size() - 22;
    return {end, static_cast<std::size_t>(readLe(archive, end + 16, 4)), readLe(archive, end + 10, 2),
            readLe(archive, end + 12, 4)};
}

// The archive with a ZIP64 end record and its locator between its central directory and its end record, as
// writers of large archives lay them out; the record claims `recordSize` bytes after its first twelve (44 when
// honest) and the end record leaves its counts to it.
std::string withZip64EndRecord(const std::string &archive, u64 recordSize = 44)
{
    // Read before anything is added, since layoutOf expects the plain end record in the last 22
    // bytes.
    const Layout at = layoutOf(archive);
    // The fields add up to 56 bytes, the first twelve plus the honest 44. Another recordSize
    // changes only the claim, not the bytes written.
    const std::string record = le(0x06064b50, 4) + le(recordSize, 8) + le(45, 2) + le(45, 2) + le(0, 4) + le(0, 4) +
                               le(at.entries, 8) + le(at.entries, 8) + le(at.directorySize, 8) + le(at.directory, 8);
    // The locator gives at.end as the record's position, because the record is put where the old
    // end record began.
    const std::string locator = le(0x07064b50, 4) + le(0, 4) + le(at.end, 8) + le(1, 4);
    std::string end = archive.substr(at.end);
    // Fields filled with ones tell a reader to take the value from the ZIP64 record instead.
    writeLe(end, 8, 0xFFFF, 2);
    writeLe(end, 10, 0xFFFF, 2);
    writeLe(end, 12, 0xFFFFFFFF, 4);
    writeLe(end, 16, 0xFFFFFFFF, 4);
    return archive.substr(0, at.end) + record + locator + end;
}

// The zip library reads an archive from its first byte on and believes each size a record claims: the end
// records, the directory and the entries must agree with the package's own length before it reads any of it.
TEST(FirmwarePackageTest, ArchivesWhoseRecordsClaimMoreThanThePackageHoldsAreRefused)
{
    const std::string good = componentArchive("a.bin", binaryOf(3000), secureManifest()).bytes();
    const Layout at = layoutOf(good);
    // Works on a fresh copy each time, so every case differs from the good archive in one field
    // only.
    const auto edited = [&](std::size_t where, u64 value, int width) {
        std::string out = good;
        writeLe(out, where, value, width);
        return out;
    };
    std::string zip64AsDirectory = good;
    // Gives the first directory entry the signature of a ZIP64 end record, so the offset is right
    // but a different kind of record stands there.
    writeLe(zip64AsDirectory, at.directory, 0x06064b50, 4);
    std::string locatorPastTheEnd = withZip64EndRecord(good);
    // Counting back 22 bytes for the end record and 20 for the locator reaches the locator; its
    // position field starts 8 bytes in.
    writeLe(locatorPastTheEnd, locatorPastTheEnd.size() - 22 - 20 + 8, locatorPastTheEnd.size() + 100, 8);

    // Offsets from at.end edit the end record and those from at.directory the first directory
    // entry: 20 is its compressed size, 42 the position of its local header. Offset 18 is the
    // compressed size in the local header of the first entry, which starts at byte 0.
    const std::vector<std::pair<const char *, std::string>> cases = {
        {"ZIP64 end record claiming a huge size", withZip64EndRecord(good, 0x0606060606060606)},
        {"ZIP64 end record claiming one byte more than it holds", withZip64EndRecord(good, 45)},
        {"ZIP64 locator pointing past the package", locatorPastTheEnd},
        {"ZIP64 end record where the directory should be", zip64AsDirectory},
        {"directory offset past the package", edited(at.end + 16, good.size() + 1, 4)},
        {"directory size beyond its end record", edited(at.end + 12, at.directorySize + 1, 4)},
        {"one entry more than the directory holds", edited(at.end + 10, at.entries + 1, 2)},
        {"entry whose local header lies past the directory", edited(at.directory + 42, at.directory + 4, 4)},
        {"entry whose data claims more than the package", edited(18, 0x7FFFFFF0, 4)},
        {"entry whose directory size differs from its header's", edited(at.directory + 20, readLe(good, 18, 4) + 1, 4)},
    };
    // Every kind of damage gives the same text, so the case name is what tells a failing one
    // apart.
    for (const auto &[what, package] : cases) {
        LogCapture log;
        const auto result = scan(package);
        EXPECT_EQ(result.error, "Damaged archive package") << what;
        EXPECT_TRUE(log.contains("Update fatal error: Damaged archive package")) << what;
    }
    const std::string hostileInner = withZip64EndRecord(good, 0x0606060606060606);
    // An inner package goes through the same check, and the error then names its entry instead of
    // the outer package.
    EXPECT_EQ(scan(ZipBuilder().add("in.cfw", hostileInner).bytes()).error, "Damaged archive in.cfw");

    // An honest ZIP64 end record is read as the archive's own.
    const auto honest = scan(withZip64EndRecord(good));
    // Guards against a check that simply refuses every ZIP64 archive.
    EXPECT_EQ(honest.error, "");
    EXPECT_EQ(honest.visited, std::vector<std::string>{"a.bin"});
    EXPECT_EQ(scan(ZipBuilder().add("in.cfw", withZip64EndRecord(good)).bytes()).error, "");
}

TEST(FirmwarePackageTest, EntryNamesThatCouldLeaveAFolder)
{
    // Covers parent folders with either slash, an absolute path, a drive letter and the empty
    // name.
    for (const char *name : {"../a", "a/../b", "..", "/etc/x", "c:\\x", "a\\..\\b", ""}) {
        EXPECT_FALSE(FirmwarePackage::isSafeEntryName(name)) << name;
    }
    // Two dots count only when they are a whole path part, so "..a" and "x..y/z" pass, as does a
    // folder entry ending in a slash.
    for (const char *name : {"a.bin", "dir/a.bin", "..a", "a..", "dir/", "x..y/z"}) {
        EXPECT_TRUE(FirmwarePackage::isSafeEntryName(name)) << name;
    }
}

TEST(FwUpdatePackageJsonTest, ReadsNumbersOfEveryKindAndDefaultsFf)
{
    FwUpdatePackageJson d;
    ASSERT_TRUE(d.fromJson(R"({"dst":258,"f":"x.bin","v":"1.0","vc":true,"df":-3.9,"dm":null})"));
    // 258 is 0x102, of which the low byte 2 remains.
    EXPECT_EQ(d.dst, 2); // low 8 bits
    EXPECT_EQ(d.getFile(), "x.bin");
    EXPECT_EQ(d.v, "1.0");
    EXPECT_EQ(d.vc, 1);
    // Fractions are cut towards zero, so -3.9 becomes -3 and not -4.
    EXPECT_EQ(d.df, -3);
    EXPECT_EQ(d.dm, 0); // null leaves the field
    // ff is the one member that may be missing, and -1 then marks it as not given.
    EXPECT_EQ(d.ff, -1);
    ASSERT_TRUE(d.fromJson(R"({"dst":null,"f":"y","v":"2","vc":0,"df":0,"dm":0,"ff":7})"));
    // The same object is parsed a second time: a null dst leaves the 2 of the first descriptor, so
    // reusing an object can carry old values over.
    EXPECT_EQ(d.dst, 2);
    EXPECT_EQ(d.ff, 7);

    // Each of the first six texts lacks a different required member, and the last two are valid
    // JSON but not objects.
    for (const char *missing :
         {R"({"f":"a","v":"1","vc":0,"df":0,"dm":0})", R"({"dst":1,"v":"1","vc":0,"df":0,"dm":0})",
          R"({"dst":1,"f":"a","vc":0,"df":0,"dm":0})", R"({"dst":1,"f":"a","v":"1","df":0,"dm":0})",
          R"({"dst":1,"f":"a","v":"1","vc":0,"dm":0})", R"({"dst":1,"f":"a","v":"1","vc":0,"df":0})", "[1,2]", "3"}) {
        FwUpdatePackageJson e;
        EXPECT_FALSE(e.fromJson(missing)) << missing;
    }
    FwUpdatePackageJson e;
    EXPECT_FALSE(e.fromJson(nullptr));
    // Missing members return false, but a wrong type or broken JSON throws, so a caller has to
    // handle both ways of failing.
    EXPECT_THROW(e.fromJson(R"({"dst":"1","f":"a","v":"1","vc":0,"df":0,"dm":0})"), nlohmann::json::type_error);
    EXPECT_THROW(e.fromJson(R"({"dst":1,"f":2,"v":"1","vc":0,"df":0,"dm":0})"), nlohmann::json::type_error);
    EXPECT_THROW(e.fromJson("{"), nlohmann::json::parse_error);
    // Numbers far outside the integer range must neither throw nor fail the parse; the resulting
    // values are not checked.
    EXPECT_TRUE(e.fromJson(R"({"dst":1e300,"f":"a","v":"1","vc":-1e300,"df":0,"dm":0})"));
}

} // namespace
} // namespace Corvane::Testing
