// What the tests of the value texts share: both process locales, the protocol revision, sensor hardware ids
// and generated number texts.
#pragma once

#include "CapabilityFlags.h"
#include "CommaNumpunct.h"
#include "ScopedSessionRecord.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <functional>
#include <locale>
#include <random>
#include <string>

namespace Corvane::Testing::ParserAndFormattersTests {

// A process locale whose decimal point is a comma and whose numbers are grouped: the number texts must not
// change under it. The C library locale follows when the system has a German locale installed.
class ScopedLocale {
public:
    explicit ScopedLocale(bool comma) : _previous(std::locale())
    {
        const char *current = std::setlocale(LC_ALL, nullptr);
        _previousC = current != nullptr ? current : "C";
        if (comma) {
            bool switched = false;
            for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8"}) {
                if (std::setlocale(LC_ALL, name) != nullptr) {
                    switched = true;
                    break;
                }
            }
            // Without it only the C++ half of the check would run; scripts/install-deps.sh makes the locale.
            EXPECT_TRUE(switched) << "no comma-decimal C locale is installed";
            std::locale::global(std::locale(std::locale::classic(), new Testing::CommaNumpunct));
        }
    }
    ~ScopedLocale()
    {
        std::locale::global(_previous);
        std::setlocale(LC_ALL, _previousC.c_str());
    }

private:
    std::locale _previous;
    std::string _previousC;
};

inline void inBothLocales(const std::function<void()> &check)
{
    for (bool comma : {false, true}) {
        SCOPED_TRACE(comma ? "comma-decimal locale" : "C locale");
        ScopedLocale locale(comma);
        check();
    }
}

class ScopedRevision {
public:
    explicit ScopedRevision(bool atLeast28) { capabilityFlags.supportsParamRev28 = atLeast28; }

private:
    Testing::ScopedSessionRecord _saved;
};

inline constexpr int kRandomRounds = 100000;

inline std::uint32_t hwid(std::uint32_t rawModel, std::uint32_t revision, bool fcc, bool rcs, std::uint32_t bom)
{
    return bom | (revision << 12) | (rawModel << 18) | (fcc ? 1u << 26 : 0u) | (rcs ? 1u << 27 : 0u);
}

// Texts near the shape `parts` numbers joined by the first separator: parts missing or extra, other separators,
// blanks, signs, long numbers and trailing rubbish.
inline std::string randomNumberText(std::mt19937 &random, const std::string &digits, const std::string &separators,
                                    int parts, int maxDigits = 9)
{
    std::string text;
    const int count = parts - 1 + static_cast<int>(random() % 3);
    for (int p = 0; p < count; ++p) {
        if (p > 0) {
            text += random() % 8 ? separators[0] : separators[random() % separators.size()];
        }
        switch (random() % 16) {
        case 0: text += ' '; break;
        case 1: text += '-'; break;
        case 2: text += '+'; break;
        default: break;
        }
        const int length = random() % 20 == 0 ? 0 : 1 + random() % (random() % 8 ? 3 : maxDigits);
        for (int k = 0; k < length; ++k) {
            text += digits[random() % digits.size()];
        }
    }
    if (random() % 4 == 0) {
        text += "x9";
    }
    return text;
}

inline std::string hexByte(unsigned value)
{
    static const char digits[] = "0123456789abcdef";
    return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

} // namespace Corvane::Testing::ParserAndFormattersTests
