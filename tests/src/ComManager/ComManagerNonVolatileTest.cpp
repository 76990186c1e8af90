#include "ComManagerFixture.h"

#include "CipFieldbusParams.h"
#include "CommitHiddenParams.h"
#include "ParserAndFormatters.h"
#include "ZANCommandCodes.h"
#include "ZANPayload.h"
#include "ZANUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Corvane;
using namespace Corvane::Testing;

class NonVolatileTest : public ComManagerLinkTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(connectAndLogin());
        forget();
    }
};

TEST_P(NonVolatileTest, CipPageRoundTripWritesTheNodeAddressAndSnn)
{
    CipFieldbusRecord record;
    record.configurationControl = 0x12;
    record.endianness = 1;
    record.ipAddress = 0xC0A8010A; // 192.168.1.10
    record.networkMask = 0xFFFFFF00;
    std::strcpy(record.domainName, "plant.example");
    std::strcpy(record.hostName, "cell-7");
    ASSERT_TRUE(parseSnn("0001_0203_0405", record.snn));
    controller.configure([](SimulatedController::State &s) {
        std::vector<u8> page(181, 0);
        page[139] = 1;    // alarm enable, kept as the controller holds it
        page[161] = 0xAB; // SCID
        s.config.feePages[9] = page;
    });
    ASSERT_TRUE(manager.setCipFieldbusParams(record));
    const std::vector<u8> page = controller.state().config.feePages.at(9);
    const std::vector<u8> tunid(page.begin() + 171, page.begin() + 181);
    EXPECT_EQ(tunid, (std::vector<u8>{0xC0, 0xA8, 0x01, 0x0A, 0x02, 0x03, 0x04, 0x05, 0x00, 0x01}));
    EXPECT_EQ(page[139], 1);
    EXPECT_EQ(page[161], 0xAB);
    EXPECT_EQ(ZANUtils_readU16BE(page.data() + 23), 13);

    CipFieldbusRecord back;
    ASSERT_TRUE(manager.getCipFieldbusParams(back));
    EXPECT_EQ(back.ipAddress, record.ipAddress);
    EXPECT_STREQ(back.domainName, "plant.example");
    EXPECT_STREQ(back.hostName, "cell-7");
    EXPECT_EQ(formatSnn(back.snn), "0001_0203_0405");
    EXPECT_EQ(back.scidId, 0xAB000000u);
    EXPECT_FALSE(controller.state().config.openPage.has_value()) << "every page is closed again";

    // An unset SNN writes the node address as all ones.
    std::memset(record.snn, 0xFF, 6);
    ASSERT_TRUE(manager.setCipFieldbusParams(record));
    EXPECT_EQ(ZANUtils_readU32BE(controller.state().config.feePages.at(9).data() + 171), 0xFFFFFFFFu);
}

// What a read gives, written back unchanged through the bag, leaves the controller's page as it was; a typed
// number reads back as typed. The page holds the SNN's 32-bit number, then its 16-bit number, each most
// significant byte first.
TEST_P(NonVolatileTest, CipSettingsReadAndWrittenBackLeaveThePageAsItWas)
{
    std::vector<u8> seeded(181, 0);
    const u8 head[] = {0x01, 0x02, 0x00, 0x0A, 0x00, 0x00, 0x14};
    const u8 tunid[] = {0x0A, 0x00, 0x00, 0x14, 0x02, 0x03, 0x04, 0x05, 0x00, 0x01};
    std::copy(std::begin(head), std::end(head), seeded.begin());
    std::copy(std::begin(tunid), std::end(tunid), seeded.begin() + 171);
    controller.configure([&](SimulatedController::State &s) { s.config.feePages[9] = seeded; });

    CipFieldbusRecord read;
    ASSERT_TRUE(manager.getCipFieldbusParams(read));
    const CipFieldbusParams bag = CipFieldbusParams::setFromDevice(read);
    EXPECT_EQ(bag.getString("snn"), "0001_0203_0405");
    CipFieldbusRecord written;
    ASSERT_TRUE(bag.getToDevice(written));
    ASSERT_TRUE(manager.setCipFieldbusParams(written));
    EXPECT_EQ(controller.state().config.feePages.at(9), seeded);
    CipFieldbusRecord again;
    ASSERT_TRUE(manager.getCipFieldbusParams(again));
    EXPECT_EQ(CipFieldbusParams::setFromDevice(again).getString("snn"), "0001_0203_0405");

    CipFieldbusParams typed = bag;
    typed.setSnn("1234_5678_9abc");
    ASSERT_TRUE(typed.getToDevice(written));
    ASSERT_TRUE(manager.setCipFieldbusParams(written));
    const std::vector<u8> page = controller.state().config.feePages.at(9);
    EXPECT_EQ(std::vector<u8>(page.begin() + 175, page.end()), (std::vector<u8>{0x56, 0x78, 0x9A, 0xBC, 0x12, 0x34}));
    ASSERT_TRUE(manager.getCipFieldbusParams(again));
    EXPECT_EQ(CipFieldbusParams::setFromDevice(again).getString("snn"), "1234_5678_9ABC");
}

// The page decoder, also the decoder of the stream's CIP section: a length the image gives never carries a text
// past its field, and every word is read big-endian at its offset.
TEST(CipFieldbusPage, DecodesEachFieldAndBoundsTheTexts)
{
    std::array<u8, 181> image{};
    image[0] = 1;
    image[1] = 2;
    ZANUtils_writeU32BE(0xC0A80164u, image.data() + 3);
    ZANUtils_writeU16BE(0xFFFF, image.data() + 23); // longer than the domain field
    std::fill(image.begin() + 25, image.begin() + 73, 'd');
    ZANUtils_writeU16BE(0xFFFF, image.data() + 73); // longer than the host field
    std::fill(image.begin() + 75, image.begin() + 139, 'h');
    image[140] = 1;
    ZANUtils_writeU32BE(0x01020304u, image.data() + 161);
    ZANUtils_writeU16BE(0x0A0B, image.data() + 169);
    std::fill(image.begin() + 175, image.end(), 0x5A);

    CipFieldbusRecord record;
    ComManager::decodeCipFieldbusPage(record, image.data());
    EXPECT_EQ(record.valid, 1);
    EXPECT_EQ(record.configurationControl, 2);
    EXPECT_EQ(record.ipAddress, 0xC0A80164u);
    EXPECT_EQ(std::string(record.domainName), std::string(CipFieldbusRecord::kMaxDomainNameLength, 'd'));
    EXPECT_EQ(std::string(record.hostName), std::string(CipFieldbusRecord::kMaxHostNameLength, 'h'));
    EXPECT_EQ(record.warningEnable, 1);
    EXPECT_EQ(record.scidId, 0x01020304u);
    EXPECT_EQ(record.scidDate, 0x0A0B);
    EXPECT_EQ(formatSnn(record.snn), "5a5a_5a5a_5a5a");

    // No image: the record is reset.
    ComManager::decodeCipFieldbusPage(record, nullptr);
    EXPECT_EQ(record.ipAddress, 0u);
    EXPECT_STREQ(record.hostName, "");
}

TEST_P(NonVolatileTest, PageReadsInChunksOfThePacketAndClosesAfterAFailedWrite)
{
    u8 buffer[181] = {};
    ASSERT_TRUE(manager.readFeePage(9, buffer, 0, 181));
    const auto reads = controller.requests(ZAN_CMD_FEE_READ);
    if (link() == Link::Cp2130) {
        // A fixed packet with mirroring carries 18 data bytes per chunk.
        ASSERT_EQ(reads.size(), 11u);
        EXPECT_EQ(ZANUtils_readU16BE(reads[1].payload), 18);
        EXPECT_EQ(ZANUtils_readU16BE(reads[10].payload), 180);
        EXPECT_EQ(ZANUtils_readU16BE(reads[10].payload + 2), 1);
    } else {
        ASSERT_EQ(reads.size(), 1u);
        EXPECT_EQ(ZANUtils_readU16BE(reads[0].payload + 2), 181);
    }
    forget();
    ASSERT_TRUE(manager.readFeePage(9, buffer, 0, 0));
    EXPECT_EQ(controller.requestIds(), (std::vector<u8>{ZAN_CMD_FEE_OPEN, ZAN_CMD_FEE_CLOSE}));

    for (int i = 0; i < 3; ++i) {
        controller.deviate(ZAN_CMD_FEE_WRITE, SimDeviation::nack(4));
    }
    forget();
    const u8 data[10] = {1, 2, 3};
    EXPECT_FALSE(manager.writeFeePage(9, data, 0, sizeof data));
    EXPECT_EQ(controller.requestIds().back(), ZAN_CMD_FEE_CLOSE);
    EXPECT_FALSE(controller.state().config.openPage.has_value());
    EXPECT_TRUE(log.contains("Write FEE page - Write error"));
}

// A page answered shorter than asked gives the bytes its reply says it carries; a reply that says it carries
// more than it does fails the read, and the page is closed all the same. (A fixed packet carries its whole
// capacity, so there only a length beyond any packet is short.)
TEST_P(NonVolatileTest, PageReadTakesTheBytesTheReplySaysItCarries)
{
    struct Case {
        const char *what;
        std::vector<u8> reply;
        bool ok;
        bool variableLengthOnly;
    };
    const Case cases[] = {
        {"shorter page", {0x00, 0x00, 0x00, 0x03, 0x11, 0x22, 0x33}, true, false},
        {"empty page", {0x00, 0x00, 0x00, 0x00}, true, false},
        {"length field beyond any packet", {0x00, 0x00, 0xFF, 0xFF, 0x11, 0x22, 0x33}, false, false},
        {"length field beyond the reply", {0x00, 0x00, 0x00, 0x04, 0x11, 0x22, 0x33}, false, true},
        {"no length field", {0x00, 0x00}, false, true},
    };
    for (const Case &c : cases) {
        if (c.variableLengthOnly && link() == Link::Cp2130) {
            continue;
        }
        SCOPED_TRACE(c.what);
        std::array<u8, 8> buffer;
        buffer.fill(0xEE);
        controller.deviate(ZAN_CMD_FEE_READ, SimDeviation::ack(c.reply));
        forget();
        EXPECT_EQ(manager.readFeePage(9, buffer.data(), 0, 4), c.ok);
        EXPECT_EQ(controller.requestIds(), (std::vector<u8>{ZAN_CMD_FEE_OPEN, ZAN_CMD_FEE_READ, ZAN_CMD_FEE_CLOSE}));
        if (c.ok) {
            const std::size_t carried = c.reply.size() - 4;
            for (std::size_t i = 0; i < buffer.size(); ++i) {
                EXPECT_EQ(buffer[i], i < carried ? c.reply[4 + i] : 0xEE) << i;
            }
        }
    }
}

TEST_P(NonVolatileTest, NicknamesReadBackAsTerminatedAsciiInThirtyTwoBytes)
{
    // The reader's buffer is 32 bytes; the byte after it must stay untouched.
    std::array<char, 33> buffer{};
    const auto read = [&](u8 slot) {
        buffer.fill('#');
        EXPECT_TRUE(manager.getNonSafeString(slot, buffer.data()));
        EXPECT_EQ(buffer[32], '#');
        return std::string(buffer.data(), strnlen(buffer.data(), 32));
    };

    // A full slot of 32 bytes is written whole and reads back as its first 31.
    const std::string full(32, 'x');
    ASSERT_TRUE(manager.setNonSafeString(2, full.c_str()));
    EXPECT_EQ(controller.state().config.nonSafeStrings[2], full);
    EXPECT_EQ(read(2), std::string(31, 'x'));
    EXPECT_EQ(buffer[31], '\0');

    forget();
    EXPECT_FALSE(manager.setNonSafeString(2, std::string(33, 'y').c_str()));
    EXPECT_TRUE(controller.requests().empty());

    // A byte beyond ASCII ends the text there.
    controller.configure([](SimulatedController::State &s) {
        s.config.nonSafeStrings[3] = "Caf\xC3\xA9 \xC3";
        s.config.nonSafeStrings[4] = "Line 4";
    });
    EXPECT_EQ(read(3), "Caf");
    EXPECT_EQ(read(4), "Line 4");
}

TEST_P(NonVolatileTest, CipSafetyActionIsOneAttempt)
{
    ASSERT_TRUE(manager.doCipSafetyAction(2));
    EXPECT_EQ(controller.state().config.cipActions, std::vector<u8>{2});
    controller.deviate(ZAN_CMD_DO_CIP_SAFETY_ACTION, SimDeviation::nack(4));
    forget();
    EXPECT_FALSE(manager.doCipSafetyAction(1));
    EXPECT_EQ(controller.requests().size(), 1u);
    EXPECT_TRUE(log.contains("Cip safety NOT ok"));
}

INSTANTIATE_TEST_SUITE_P(Links, NonVolatileTest, ::testing::Values(Link::Http, Link::Cp2130), linkName);

// Fieldbus identity by edition, on a PROFINET controller at revision 32.
class IdentityForcingTest : public ::testing::Test, public ComManagerFixture {
protected:
    void SetUp() override
    {
        controller.configure(makeJxEditionProfinetWithGeneralIdentity);
        ASSERT_TRUE(connectAndLogin(Link::Http));
        forget();
    }
};

TEST_F(IdentityForcingTest, EditionValuesAreWrittenAsATemporaryUserAndCommitted)
{
    bool restart = false;
    const ErrCodeRetVal_t result = CommitHiddenParams::forceIdentity(manager, restart);
    ASSERT_TRUE(result.ok) << result.errorCode;
    EXPECT_TRUE(restart);
    const auto state = controller.state();
    EXPECT_EQ(state.config.nonSafeStrings.at(0), "4E000007");
    EXPECT_EQ(state.config.commits, 1u);
    EXPECT_TRUE(log.contains("Forcing fieldbus paramerter for JX needed"));
    // The temporary user is gone again and the session is the own user's.
    EXPECT_TRUE(std::none_of(state.users.begin(), state.users.end(),
                             [](const SimUser &u) { return u.name == CommitHiddenParams::kTemporaryUser; }));
    EXPECT_EQ(comSessionState.sessionUser, "admin");
    // Its password is never logged and is not the fixed one.
    for (const std::string &line : log.texts()) {
        EXPECT_EQ(line.find("Wolk471!"), std::string::npos) << line;
    }

    // Now in line with the edition: reads only, no restart.
    forget();
    restart = false;
    ASSERT_TRUE(CommitHiddenParams::forceIdentity(manager, restart).ok);
    EXPECT_FALSE(restart);
    EXPECT_EQ(controller.state().config.commits, 1u);
}

// The fix logs in as the own user to make and to delete its temporary user. A password the controller refuses
// ends the fix at that login: it goes out once, nothing more is written or committed, and the refusal is left for
// the caller to answer with. Without a password nothing logs in: the writes are tried with the connection's
// rights, which this controller refuses for want of a login.
TEST(IdentityForcingLoginTest, ARefusedOrMissingOwnPasswordEndsTheFixAtThatLogin)
{
    enum class When { NoPasswordGiven, ChangedBefore, ChangedDuringTheWrites };
    struct Case {
        const char *name;
        When when;
        std::vector<std::string> ownLogins; // the own user's passwords sent, in order
        int refusal;
        bool temporaryUserStays;
    };
    const std::vector<Case> cases = {
        {"no password given", When::NoPasswordGiven, {}, kLoginWithoutPassword, false},
        {"changed by another client before the fix", When::ChangedBefore, {"Admin-1234"}, 1, false},
        // The own user's login that would delete the temporary user is refused: the user stays, and the log
        // names it.
        {"changed by another client during the writes",
         When::ChangedDuringTheWrites,
         {"Admin-1234", "Admin-1234", "Admin-1234"},
         1,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ComManagerFixture f;
        f.controller.configure(makeJxEditionProfinetWithGeneralIdentity);
        if (c.when == When::NoPasswordGiven) {
            ASSERT_TRUE(f.connect(Link::Http, "admin", ""));
        } else {
            ASSERT_TRUE(f.connectAndLogin(Link::Http));
        }
        const auto changePassword = [&f] {
            f.controller.configure([](SimulatedController::State &s) { s.users[0].password = "Admin-5678"; });
        };
        if (c.when == When::ChangedBefore) {
            changePassword();
        }
        bool changed = false;
        if (c.when == When::ChangedDuringTheWrites) {
            f.http.setHandler(ZAN_CMD_SET_PARAMETER, [&](const ZANPacket &request, ZANPacket &reply) {
                if (!changed) {
                    changed = true;
                    changePassword();
                }
                f.controller.answer(request, reply);
            });
        }
        f.forget();
        bool restart = false;
        const ErrCodeRetVal_t result = CommitHiddenParams::forceIdentity(f.manager, restart);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(comSessionState.reloginRefusal, c.refusal);

        std::vector<std::string> ownLogins;
        std::string lastUser;
        for (const ZANPacket &request : f.controller.requests()) {
            if (request.msgId == ZAN_CMD_SELECT_USER) {
                ZANUserRecord selected{};
                ZANPayload_unpackUser(&request, &selected);
                lastUser.assign(reinterpret_cast<const char *>(selected.name),
                                std::min<std::size_t>(selected.nameLength, sizeof selected.name));
            } else if (request.msgId == ZAN_CMD_VERIFY_SECURE_PASSWORD && lastUser == "admin") {
                ownLogins.emplace_back(reinterpret_cast<const char *>(request.payload + 1), request.payload[0]);
            }
        }
        EXPECT_EQ(ownLogins, c.ownLogins);
        const auto state = f.controller.state();
        EXPECT_EQ(state.config.commits, 0u);
        const bool stays = std::any_of(state.users.begin(), state.users.end(),
                                       [](const SimUser &u) { return u.name == CommitHiddenParams::kTemporaryUser; });
        EXPECT_EQ(stays, c.temporaryUserStays);
        EXPECT_EQ(f.log.contains("Temporary user jiqwwmh_wkp_csp stays on the controller: the login as admin was "
                                 "refused"),
                  c.temporaryUserStays);
        // A user that stays is named for the reply, with the refused login's result.
        ASSERT_EQ(comSessionState.usersLeft.size(), c.temporaryUserStays ? 1U : 0U);
        if (c.temporaryUserStays) {
            EXPECT_EQ(comSessionState.usersLeft[0].name, CommitHiddenParams::kTemporaryUser);
            EXPECT_EQ(comSessionState.usersLeft[0].result, 1);
            // Logged in with the new password, the next fix of the run finds the identity in line and removes the
            // user it left.
            comSessionState.usersLeft.clear();
            u8 seconds = 0;
            ASSERT_EQ(f.manager.verifyPassword("admin", "Admin-5678", &seconds, nullptr), 0);
            bool again = false;
            EXPECT_TRUE(CommitHiddenParams::forceIdentity(f.manager, again).ok);
            EXPECT_FALSE(again);
            const auto after = f.controller.state().users;
            EXPECT_FALSE(std::any_of(after.begin(), after.end(),
                                     [](const SimUser &u) { return u.name == CommitHiddenParams::kTemporaryUser; }));
            EXPECT_TRUE(comSessionState.usersLeft.empty());
            EXPECT_FALSE(comSessionState.temporaryUserLeft);
        }
        f.http.clearHandler(ZAN_CMD_SET_PARAMETER);
    }
}

TEST(TemporaryPassword, FreshEachTimeWithEveryCharacterClass)
{
    const std::string a = CommitHiddenParams::makeTemporaryPassword();
    const std::string b = CommitHiddenParams::makeTemporaryPassword();
    EXPECT_NE(a, b);
    EXPECT_GE(a.size(), 8u);
    EXPECT_TRUE(std::any_of(a.begin(), a.end(), ::isupper));
    EXPECT_TRUE(std::any_of(a.begin(), a.end(), ::islower));
    EXPECT_TRUE(std::any_of(a.begin(), a.end(), ::isdigit));
    EXPECT_TRUE(std::any_of(a.begin(), a.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }));
}

} // namespace
