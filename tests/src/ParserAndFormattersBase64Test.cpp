// Base64 texts: the known answers and long inputs on one line.
#include "ParserAndFormatters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace Corvane;

TEST(ParserAndFormattersBase64, KnownTextsAndLongInputsOnOneLine)
{
    // RFC 4648, section 10.
    // clang-format off
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},         {"f", "Zg=="},        {"fo", "Zm8="},        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    // clang-format on
    for (const auto &[plain, encoded] : cases) {
        EXPECT_EQ(formatBase64(reinterpret_cast<const std::uint8_t *>(plain.data()), plain.size()), encoded) << plain;
    }
    // A null pointer gives an empty text even with a length of 3, so the length alone must not
    // lead to a read.
    EXPECT_EQ(formatBase64(nullptr, 3), "");

    // Longer inputs stay on one line (a stream encoder would break it after 72 characters) and decode back.
    auto decode = [](const std::string &text) {
        const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::vector<std::uint8_t> bytes;
        std::uint32_t bits = 0;
        int count = 0;
        for (char c : text) {
            if (c == '=') {
                break;
            }
            // Six bits enter per character, and once eight are waiting the oldest eight leave as a
            // byte. For "Zg==", Z is 25 and g is 32, which makes 1632 in 12 bits; shifted right by
            // 4 that is 102, the letter f. The cast drops bits already delivered.
            bits = (bits << 6) | static_cast<std::uint32_t>(alphabet.find(c));
            count += 6;
            if (count >= 8) {
                count -= 8;
                bytes.push_back(static_cast<std::uint8_t>(bits >> count));
            }
        }
        return bytes;
    };
    std::mt19937 random(7);
    // The lengths leave every remainder of a division by 3, and 54 and 55 bytes lie on both sides
    // of 72 characters.
    for (std::size_t length : {1u, 2u, 3u, 16u, 54u, 55u, 56u, 57u, 100u, 301u}) {
        std::vector<std::uint8_t> bytes(length);
        for (std::uint8_t &b : bytes) {
            b = static_cast<std::uint8_t>(random());
        }
        const std::string text = formatBase64(bytes.data(), bytes.size());
        // Each started group of three bytes takes four characters: 55 bytes need 19 groups, hence
        // 76.
        EXPECT_EQ(text.size(), 4 * ((length + 2) / 3)) << length;
        EXPECT_EQ(text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/="),
                  std::string::npos)
            << length;
        EXPECT_EQ(decode(text), bytes) << length;
    }
}

} // namespace
