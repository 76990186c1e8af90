/*
 * Drives the manager's external-flash calls against a simulated controller over the Http and
 * Cp2130 links and checks both ends: result codes and log lines on one side, stored bytes and
 * recorded requests on the other. An image starts with an 8-byte header, its big-endian length and
 * a checksum of the rest, and travels in numbered blocks between an open and a close. The profile
 * tests lay record tables into such an image, sized by the sensor and set counts given to the
 * simulator. The last two tests run the record codec on plain buffers, with no link.
 */
#include "ComManagerFixture.h"

#include "ExtFlashProfiles.h"
#include "ZANCommandCodes.h"
#include "ZANUtils.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;

// Bytes 0 to 7 stay zero as room for the header. The rest depends on position and seed, modulo
// 256: with seed 3, byte 8 is 8 * 7 + 3 = 59.
std::vector<u8> patternImage(u32 size, u8 seed)
{
    std::vector<u8> image(size, 0);
    for (u32 i = 8; i < size; ++i) {
        image[i] = static_cast<u8>(i * 7 + seed);
    }
    return image;
}

// An image as it lies in the flash: length and CRC-32 of the body in front.
std::vector<u8> storedImage(std::vector<u8> image)
{
    // The image must hold at least 8 bytes: length - 8 is unsigned and would wrap below that. The
    // parameter is a copy, so the caller's bytes stay as they were.
    const u32 length = static_cast<u32>(image.size());
    ZANUtils_writeU32BE(length, image.data());
    ZANUtils_writeU32BE(ZANUtils_crc32(0, image.data() + 8, length - 8), image.data() + 4);
    return image;
}

class ExtFlashTest : public ComManagerLinkTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(connectAndLogin());
        forget();
    }

    // The image is not const because the manager writes the header into it. The checks are EXPECT,
    // since a fatal ASSERT cannot be used in a function that returns a value; the region is
    // therefore closed even after a failed write.
    int write(std::vector<u8> &image)
    {
        EXPECT_TRUE(manager.extFlashOpen(600, 0, 20, true));
        const int result = manager.extFlashWrite(image.data(), static_cast<u32>(image.size()));
        EXPECT_TRUE(manager.extFlashClose());
        return result;
    }

    int read(std::vector<u8> &buffer, u32 &length)
    {
        EXPECT_TRUE(manager.extFlashOpen(600, 0, 20, false));
        const int result = manager.extFlashRead(buffer.data(), &length, static_cast<u32>(buffer.size()));
        EXPECT_TRUE(manager.extFlashClose());
        return result;
    }

    // Replaces the simulated flash directly, without open or write requests, so a test can plant
    // contents that the manager itself would not produce.
    void store(const std::vector<u8> &bytes)
    {
        controller.configure([&](SimulatedController::State &s) { s.extFlash = bytes; });
    }

    // Image bytes per block on this link: the request's payload less the block number.
    u32 step() const { return link() == Link::Cp2130 ? 21u : 501u; }
};

TEST_P(ExtFlashTest, ImagesRoundTripInBlocksPaddedWithErasedBytes)
{
    struct Case {
        u32 imageSize;
        u32 bufferSize;
    };
    // One header only; one block exactly; two blocks; exactly the buffer over many blocks; more than 256 blocks
    // on the narrow link, so the block number wraps.
    const Case cases[] = {{8, 100}, {step(), step()}, {step() + 1, 4000}, {1200, 1200}, {300 * 21, 300 * 21}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.imageSize);
        forget();
        // The seed follows the size (1200 gives 176, 6300 gives 156), so bytes left over from
        // another case do not pass for this one.
        std::vector<u8> image = patternImage(c.imageSize, static_cast<u8>(c.imageSize));
        ASSERT_EQ(write(image), 0);
        EXPECT_EQ(image, storedImage(patternImage(c.imageSize, static_cast<u8>(c.imageSize))))
            << "length and checksum are written into the caller's image";

        const auto blocks = controller.requests(ZAN_CMD_EXT_FLASH_WRITE);
        // Division rounded up: 1200 bytes take 58 blocks of 21 or 3 blocks of 501.
        const u32 count = (c.imageSize + step() - 1) / step();
        ASSERT_EQ(blocks.size(), count);
        for (u32 b = 0; b < count; ++b) {
            // The block number is one byte, so block 256 goes out as 0 again; the 300-block case
            // on the narrow link gets that far.
            ASSERT_EQ(blocks[b].payload[0], static_cast<u8>(b));
            // The last block is sent at full length too, which is why the flash below holds whole
            // blocks with 0xFF after the image.
            ASSERT_EQ(blocks[b].length, step() + 1);
        }
        const std::vector<u8> flash = controller.state().extFlash;
        ASSERT_EQ(flash.size(), count * step());
        EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin()));
        EXPECT_TRUE(std::all_of(flash.begin() + c.imageSize, flash.end(), [](u8 v) { return v == 0xFF; }));

        // The 0xEE fill makes any byte written past the image visible. Where the buffer is exactly
        // as long as the image, that check covers an empty range.
        std::vector<u8> buffer(c.bufferSize, 0xEE);
        u32 length = 1;
        ASSERT_EQ(read(buffer, length), 0);
        EXPECT_EQ(length, c.imageSize);
        EXPECT_TRUE(std::equal(image.begin(), image.end(), buffer.begin()));
        EXPECT_TRUE(std::all_of(buffer.begin() + c.imageSize, buffer.end(), [](u8 v) { return v == 0xEE; }))
            << "nothing is copied past the image";
    }
    const auto opens = controller.state().extFlashOpens;
    ASSERT_FALSE(opens.empty());
    // Open takes its first and third arguments in units of 4096 bytes: 600 becomes 2457600 and 20
    // becomes 81920.
    EXPECT_EQ(opens.front(), (std::array<u32, 3>{600 * 4096, 0, 20 * 4096}));
    EXPECT_TRUE(log.contains("Ended, read lenght 6300"));
}

TEST_P(ExtFlashTest, DamagedImagesAreRefusedWithTheirCodes)
{
    const std::vector<u8> good = storedImage(patternImage(1200, 3));
    // Changes the length field alone and leaves body and checksum as they were, so the length
    // check has to catch the image.
    auto withLength = [&](u32 length) {
        std::vector<u8> bytes = good;
        ZANUtils_writeU32BE(length, bytes.data());
        return bytes;
    };
    std::vector<u8> badCrc = good;
    // One flipped bit in the body leaves the header intact: the length 1200 is accepted and the
    // fault shows up in the checksum. This is the one case that still reports the image's length.
    badCrc[700] ^= 0x10;
    struct Case {
        const char *name;
        std::vector<u8> flash;
        u32 bufferSize;
        int result;
        u32 length;
        // Only the start of the line is given, because the checksum message goes on with values
        // that the table does not spell out.
        const char *logLine;
    };
    const Case cases[] = {
        {"stored length below the header", withLength(4), 2000, -3, 0,
         "Impossible to get the expected length and checksum"},
        {"longer than the buffer", withLength(3000), 2000, -2, 0, "Expected length longer than the buffer: 3000"},
        {"one byte longer than the buffer", good, 1199, -2, 0, "Expected length longer than the buffer: 1200"},
        {"erased flash", {}, 2000, -2, 0, "Expected length longer than the buffer: 4294967295"},
        {"wrong checksum", badCrc, 2000, -1, 1200, "Wrong checksum: expected 0x"},
        {"buffer too small for a header", good, 5, -3, 0, "Impossible to get the expected length and checksum"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        store(c.flash);
        // Several cases expect the same message, so a line left from an earlier case would hide a
        // missing one.
        log.clear();
        std::vector<u8> buffer(c.bufferSize, 0);
        // 77 is no expected result, so the read has to set the length itself, on failure as well.
        u32 length = 77;
        EXPECT_EQ(read(buffer, length), c.result);
        EXPECT_EQ(length, c.length);
        bool logged = false;
        for (const std::string &line : log.texts()) {
            logged = logged || line.rfind(c.logLine, 0) == 0;
        }
        EXPECT_TRUE(logged) << c.logLine;
    }
}

TEST_P(ExtFlashTest, ShortWrongAndEmptyBlocksEndTheRead)
{
    std::vector<u8> buffer(2000, 0);
    u32 length = 9;
    // Replies of their own length exist on the variable-length link only: a fixed packet carries its whole
    // payload.
    const bool variableLength = link() == Link::Http;
    if (variableLength) {
        // A first block that holds five bytes.
        controller.deviate(ZAN_CMD_EXT_FLASH_READ, SimDeviation::ack({0, 0, 0, 0x04, 0xB0, 1}));
        // The reply is block number 0 and five image bytes: 0x000004B0, a length of 1200, and one
        // byte of the checksum. The header is incomplete, hence -3. No region is open in this
        // test; the queued replies stand in for the controller's own.
        EXPECT_EQ(manager.extFlashRead(buffer.data(), &length, 2000), -3);
        EXPECT_EQ(length, 0u);
    }

    // Block 0 again when block 1 was asked.
    std::vector<u8> first(1 + 12, 0);
    // A length of 40 is more than the 12 image bytes given here and more than the 21 of a full
    // narrow block, so the read has to ask for block 1 on both links.
    ZANUtils_writeU32BE(40, first.data() + 1);
    controller.deviate(ZAN_CMD_EXT_FLASH_READ, SimDeviation::ack(first));
    controller.deviate(ZAN_CMD_EXT_FLASH_READ, SimDeviation::ack(std::vector<u8>(13, 0)));
    length = 9;
    EXPECT_EQ(manager.extFlashRead(buffer.data(), &length, 2000), -4);
    EXPECT_EQ(length, 0u);
    EXPECT_TRUE(log.contains("Wrong block id: RX step 0, TX step 1"));

    if (variableLength) {
        // A later block without image bytes would never complete the image.
        controller.deviate(ZAN_CMD_EXT_FLASH_READ, SimDeviation::ack(first));
        // This reply lacks even a block number. It has its own code, -5, apart from the -4 of a
        // wrong number.
        controller.deviate(ZAN_CMD_EXT_FLASH_READ, SimDeviation::ack({}));
        length = 9;
        EXPECT_EQ(manager.extFlashRead(buffer.data(), &length, 2000), -5);
        EXPECT_EQ(length, 0u);
    }

    // A first block longer than the image: the rest is padding and the image is complete.
    std::vector<u8> whole(1 + 20, 0xAB);
    const std::vector<u8> image = storedImage(std::vector<u8>(12, 0x5A));
    // The 12-byte image goes in behind the block number; the last 8 bytes of the payload keep 0xAB
    // as padding.
    std::copy(image.begin(), image.end(), whole.begin() + 1);
    whole[0] = 0;
    controller.deviate(ZAN_CMD_EXT_FLASH_READ, SimDeviation::ack(whole));
    // Lets the count below see the requests of this read alone. The reply queued above stays in
    // place.
    forget();
    EXPECT_EQ(manager.extFlashRead(buffer.data(), &length, 2000), 0);
    EXPECT_EQ(length, 12u);
    EXPECT_EQ(controller.requests(ZAN_CMD_EXT_FLASH_READ).size(), 1u);
    EXPECT_EQ(buffer[12], 0) << "padding is not copied";
}

TEST_P(ExtFlashTest, RefusalsAreReportedAsFailures)
{
    for (int i = 0; i < 3; ++i) {
        // Refused three times, so that a repeated request is refused as well.
        controller.deviate(ZAN_CMD_EXT_FLASH_OPEN, SimDeviation::nack(4));
    }
    EXPECT_FALSE(manager.extFlashOpen(1, 2, 3, true));
    EXPECT_TRUE(log.contains("External flash open NOT ok"));
    // The controller refuses a close without an open region.
    EXPECT_FALSE(manager.extFlashClose());
    EXPECT_TRUE(log.contains("External flash close NOT ok"));

    std::vector<u8> image = patternImage(100, 1);
    // Seven bytes cannot hold the 8-byte header. The result is -1, as for a refused block below,
    // so the log line is what tells the two apart.
    EXPECT_EQ(manager.extFlashWrite(image.data(), 7), -1);
    EXPECT_TRUE(log.contains("Length too short 7"));

    // Blocks written without an open region are refused by the controller.
    forget();
    EXPECT_EQ(manager.extFlashWrite(image.data(), 100), -1);
    EXPECT_TRUE(log.contains("Error in block 0"));
    std::vector<u8> buffer(200, 0);
    u32 length = 5;
    EXPECT_EQ(manager.extFlashRead(buffer.data(), &length, 200), -1);
    EXPECT_EQ(length, 0u);
    EXPECT_TRUE(log.contains("Error (step 0)"));
}

// The self-test opens and closes its own regions, first for writing and then for reading, so
// nothing is opened here.
TEST_P(ExtFlashTest, SelfTestWritesThePatternAndReadsItBack)
{
    ASSERT_TRUE(manager.extFlashTest());
    const auto state = controller.state();
    ASSERT_EQ(state.extFlashOpens.size(), 2u);
    EXPECT_EQ(state.extFlashOpens[1], (std::array<u32, 3>{600 * 4096, 0, 20 * 4096}));
    const std::vector<u8> expected = [] {
        std::vector<u8> image(1200, 0);
        for (u32 i = 8; i < 1200; ++i) {
            image[i] = static_cast<u8>(i % 256);
        }
        return storedImage(image);
    }();
    // Whole blocks are stored, so the flash runs past the 1200 bytes: to 1218 in blocks of 21, to
    // 1503 in blocks of 501.
    ASSERT_GE(state.extFlash.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), state.extFlash.begin()));
    EXPECT_TRUE(log.contains("Lengths: 1200,  1200"));
    EXPECT_FALSE(state.extFlashWriting.has_value()) << "both regions are closed";

    // A write that the controller refuses fails the test even though the flash still reads back whole.
    controller.deviate(ZAN_CMD_EXT_FLASH_WRITE, SimDeviation::nack(4));
    controller.deviate(ZAN_CMD_EXT_FLASH_WRITE, SimDeviation::nack(4));
    controller.deviate(ZAN_CMD_EXT_FLASH_WRITE, SimDeviation::nack(4));
    EXPECT_FALSE(manager.extFlashTest());
}

// The profile tables are reached through a reference that outlives a single test. Each test
// therefore starts from default tables, and the previous contents are put back afterwards.
class ExtFlashProfilesTest : public ExtFlashTest {
protected:
    void SetUp() override
    {
        ExtFlashTest::SetUp();
        // A failed ASSERT in the base SetUp leaves only that function, so this copy is still made
        // before TearDown restores from it.
        saved = extFlashProfiles();
        extFlashProfiles() = ExtFlashProfiles{};
    }
    void TearDown() override { extFlashProfiles() = saved; }

    // The simulator serves the sensor count as parameter 16 and the set count as parameter 17; the
    // manager reads them when it writes a profile set.
    void setCounts(u32 sensors, u32 sets)
    {
        controller.configure([=](SimulatedController::State &s) {
            s.parameters[16] = sensors;
            s.parameters[17] = sets;
        });
    }

    ExtFlashProfiles saved;
};

TEST_P(ExtFlashProfilesTest, ProfileSetWrittenAndReadBackEqual)
{
    setCounts(2, 3);
    ExtFlashProfiles &p = extFlashProfiles();
    u32 next = 1;
    // Gives each record its own number as tag and builds the words from it, so a swapped record or
    // word shows: record 2 holds 0x20000, 0x20001 and so on.
    auto fill = [&](auto &table, u32 words) {
        for (auto &record : table) {
            record.tag = static_cast<u8>(next);
            for (u32 k = 0; k < words; ++k) {
                record.words[k] = 0x10000u * next + k;
            }
            ++next;
        }
    };
    fill(p.type1, 1);
    fill(p.type2, 2);
    // Word counts follow the sensors n and sets m: type 2 has n words, type 3 has 4 * n = 8, type
    // 4 has 4 * n * m = 24.
    fill(p.type3, 8);
    fill(p.type4, 24);
    // A copy is needed because p refers to the live tables, which are overwritten before the read.
    const ExtFlashProfiles written = p;

    ASSERT_TRUE(manager.extFlashOpen(1, 2, 3, true));
    ASSERT_TRUE(manager.extFlashWriteProfiles());
    ASSERT_TRUE(manager.extFlashClose());
    EXPECT_EQ(p.counts, (std::array<u32, 4>{10, 3, 5, 2}));
    EXPECT_EQ(p.sensors, 2);
    EXPECT_EQ(p.sets, 3);

    // Header of the two sensors' identities, then the records with their tags.
    const std::vector<u8> flash = controller.state().extFlash;
    // Header 8, identities 3 words for each of 2 sensors, then the records at one tag byte plus 4
    // bytes per word: 8 + 24 + 50 + 27 + 165 + 194 = 468.
    const u32 length = 8 + 24 + 10 * 5 + 3 * 9 + 5 * 33 + 2 * 97;
    ASSERT_GE(flash.size(), length);
    EXPECT_EQ(ZANUtils_readU32BE(flash.data()), length);
    const SimulatedController::State state = controller.state();
    // The identities are grouped by field, not by sensor: both firmware versions, then both hwid,
    // then both extcap.
    const u32 header[6] = {state.sensors[0].firmwareVersion,
                           state.sensors[1].firmwareVersion,
                           state.sensors[0].hwid,
                           state.sensors[1].hwid,
                           state.sensors[0].extcap,
                           state.sensors[1].extcap};
    for (u32 i = 0; i < 6; ++i) {
        EXPECT_EQ(ZANUtils_readU32BE(flash.data() + 8 + 4 * i), header[i]) << i;
    }
    EXPECT_EQ(flash[32], 1) << "the first record's tag";
    EXPECT_EQ(ZANUtils_readU32BE(flash.data() + 33), 0x10000u);

    // Reading back fills the words and keeps the entries' own tags.
    for (auto &r : p.type1)
        r = {0x77, {}};
    for (auto &r : p.type2)
        r = {0x77, {}};
    for (auto &r : p.type3)
        r = {0x77, {}};
    for (auto &r : p.type4)
        r = {0x77, {}};
    ASSERT_TRUE(manager.extFlashOpen(1, 2, 3, false));
    ASSERT_TRUE(manager.extFlashReadProfiles());
    ASSERT_TRUE(manager.extFlashClose());
    for (std::size_t i = 0; i < p.type1.size(); ++i) {
        // The whole word array is compared, so a read that fills words beyond those in use fails
        // as well.
        EXPECT_EQ(p.type1[i].words, written.type1[i].words);
        EXPECT_EQ(p.type1[i].tag, 0x77);
    }
    for (std::size_t i = 0; i < p.type2.size(); ++i) {
        EXPECT_EQ(p.type2[i].words, written.type2[i].words);
    }
    for (std::size_t i = 0; i < p.type3.size(); ++i) {
        EXPECT_EQ(p.type3[i].words, written.type3[i].words);
    }
    for (std::size_t i = 0; i < p.type4.size(); ++i) {
        EXPECT_EQ(p.type4[i].words, written.type4[i].words);
    }
    EXPECT_TRUE(log.contains("Data length"));
}

// The counts are checked before anything is sent to the flash: seven sensors and 33 sets each lie
// one above the limit. All refusals share one log line and leave the table counts at zero.
TEST_P(ExtFlashProfilesTest, ProfileWriteNeedsBothCountsWithinRange)
{
    struct Case {
        const char *name;
        u32 sensors;
        u32 sets;
        int refusedReads; // reads of the sensor count the controller refuses
    };
    const Case cases[] = {
        {"sensor count unreadable", 2, 3, 3},
        {"seven sensors", 7, 3, 0},
        {"thirty-three sets", 2, 33, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        setCounts(c.sensors, c.sets);
        for (int i = 0; i < c.refusedReads; ++i) {
            controller.deviate(ZAN_CMD_GET_PARAMETER, SimDeviation::nack(4));
        }
        forget();
        log.clear();
        EXPECT_FALSE(manager.extFlashWriteProfiles());
        EXPECT_TRUE(controller.requests(ZAN_CMD_EXT_FLASH_WRITE).empty());
        EXPECT_TRUE(log.contains("Cannot get sensor informations"));
        EXPECT_EQ(extFlashProfiles().counts, (std::array<u32, 4>{0, 0, 0, 0}));
    }
    // The largest set fits the image: six sensors and 32 sets.
    setCounts(6, 32);
    // The header carries identities for six sensors, so all the simulated ones are marked present.
    controller.configure([](SimulatedController::State &s) {
        for (SimSensor &sensor : s.sensors) {
            sensor.present = true;
        }
    });
    ASSERT_TRUE(manager.extFlashOpen(1, 2, 3, true));
    EXPECT_TRUE(manager.extFlashWriteProfiles());
    manager.extFlashClose();
    // At six sensors and 32 sets a type 4 record has 4 * 6 * 32 = 768 words, 3073 bytes with its
    // tag; the whole image comes to 6836 bytes.
    EXPECT_EQ(ZANUtils_readU32BE(controller.state().extFlash.data()), 8u + 72 + 50 + 3 * 25 + 5 * 97 + 2 * 3073);
}

TEST_P(ExtFlashProfilesTest, AProfileSetThatDoesNotReadBackLeavesTheTables)
{
    setCounts(2, 3);
    ASSERT_TRUE(manager.extFlashOpen(1, 2, 3, true));
    ASSERT_TRUE(manager.extFlashWriteProfiles());
    manager.extFlashClose();
    // A stored set shorter than its counts say.
    std::vector<u8> flash = controller.state().extFlash;
    const u32 shortLength = 100;
    flash.resize(shortLength);
    // Storing it this way gives the cut image a matching length and checksum. It passes the image
    // checks and fails because two sensors and three sets need 468 bytes, not 100.
    store(storedImage(flash));
    // Set after the write, so the value exists in memory alone and survives only if the failed
    // read leaves this record untouched.
    extFlashProfiles().type4[1].words[0] = 42;
    ASSERT_TRUE(manager.extFlashOpen(1, 2, 3, false));
    EXPECT_FALSE(manager.extFlashReadProfiles());
    manager.extFlashClose();
    EXPECT_EQ(extFlashProfiles().type4[1].words[0], 42u);
    EXPECT_TRUE(log.contains("Profile set NOT ok"));
}

INSTANTIATE_TEST_SUITE_P(Links, ExtFlashTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);
// Parameterized tests are not inherited with the fixture, so the derived suite needs its own
// instantiation.
INSTANTIATE_TEST_SUITE_P(Links, ExtFlashProfilesTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

// The record codec alone: no device is needed for types 1 to 4.
TEST(ExtFlashRecords, EncodeAndDecodeAreInverse)
{
    ComManager manager;
    struct Case {
        u8 type;
        u8 m;
        u8 n;
        u32 bytes;
    };
    // A record takes one tag byte plus 4 per word: type 2 with n = 3 gives 1 + 3 * 4 = 13. The
    // unknown type 9 succeeds and adds nothing.
    const Case cases[] = {{1, 0, 0, 5}, {2, 0, 3, 13}, {3, 0, 2, 33}, {4, 2, 3, 97}, {9, 4, 4, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        std::vector<u32> values(100);
        for (u32 i = 0; i < values.size(); ++i) {
            values[i] = 0xA0B0C000u + i;
        }
        std::vector<u8> image(200, 0xCC);
        // Encoding appends at the given length and moves it on. Starting at 3 shows that neither a
        // zero nor an aligned start is assumed.
        u32 length = 3;
        ASSERT_TRUE(manager.extFlashEncode(image.data(), &length, c.type, c.m, c.n, 0x5D, values.data()));
        EXPECT_EQ(length, 3 + c.bytes);
        EXPECT_EQ(extFlashRecordBytes(c.type, c.m, c.n), c.bytes);
        if (c.bytes != 0) {
            EXPECT_EQ(image[3], 0x5D);
            EXPECT_EQ(ZANUtils_readU32BE(image.data() + 4), values[0]);
        }
        const std::vector<u8> before = image;
        std::vector<u32> back(100, 0);
        u32 position = 3;
        ASSERT_TRUE(manager.extFlashDecode(image.data(), &position, c.type, c.m, c.n, 0, back.data()));
        EXPECT_EQ(position, length);
        EXPECT_EQ(image, before);
        // The zero case is split off because bytes - 1 is unsigned and would wrap to a huge word
        // count.
        const u32 words = (c.bytes == 0) ? 0 : (c.bytes - 1) / 4;
        EXPECT_TRUE(std::equal(back.begin(), back.begin() + words, values.begin()));
        EXPECT_TRUE(std::all_of(back.begin() + words, back.end(), [](u32 v) { return v == 0; }));
    }
}

// Type 0 is the identity block, which has no tag byte: with n = 3 the position moves from 8 to 44
// and nine words are filled.
TEST(ExtFlashRecords, HeaderDecodeReadsThreeWordsPerSensor)
{
    ComManager manager;
    for (u8 n : {u8{1}, u8{3}, u8{6}}) {
        std::vector<u8> image(100, 0);
        for (u32 i = 0; i < 3u * n; ++i) {
            ZANUtils_writeU32BE(100 + i, image.data() + 8 + 4 * i);
        }
        std::vector<u32> values(20, 0);
        u32 position = 8;
        ASSERT_TRUE(manager.extFlashDecode(image.data(), &position, 0, 0, n, 0, values.data()));
        EXPECT_EQ(position, 8u + 12u * n);
        EXPECT_EQ(values[3u * n - 1], 100u + 3u * n - 1);
        // The first value past the block must stay zero; with six sensors that is index 18 of 20.
        EXPECT_EQ(values[3u * n], 0u);
    }
}

} // namespace
