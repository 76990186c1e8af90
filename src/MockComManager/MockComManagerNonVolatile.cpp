// Non-volatile items: non-safe strings, FEE pages, the CIP fieldbus settings and CIP Safety actions.
#include "MockComManager.h"
#include "MockComManagerInternal.h"

#include "CipFieldbusParams.h"
#include "CipFieldbusRecord.h"
#include "ConfigurationParams.h"
#include "NicknamesParams.h"
#include "ParserAndFormatters.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace Corvane {

using namespace MockDetail;

namespace {

// Cuts a text to at most `limit` bytes without splitting a UTF-8 character.
std::string cutAtCharacter(std::string text, std::size_t limit)
{
    // With a limit of 2, "aé" takes three bytes in UTF-8 and is cut to "a", since the second
    // character would end past the limit.
    text.resize(utf8PrefixLength(text, limit));
    return text;
}

} // namespace

// Id 1 names the controller and ids 2 to 7 name the sensors at index 0 to 5. Another id changes no
// name, but the device file is saved all the same and its result returned. A null text is stored
// as an empty name.
bool MockComManager::setNonSafeString(u8 id, const char *text)
{
    return guarded([&]() -> bool {
        if (!configuration) {
            return false;
        }
        const std::string value =
            cutAtCharacter(text != nullptr ? std::string(text) : std::string(), kMaxNonSafeStringLength);
        NicknamesParams nicknames;
        // The result is ignored: when no nicknames can be read, the new name goes into an empty
        // set.
        tolerant([&] { return configuration->getNicknamesParams(nicknames); });
        if (id == 1) {
            nicknames.setController(value);
            configuration->setNicknamesParams(nicknames);
        } else if (id >= 2 && id <= 7) {
            std::vector<std::string> names;
            tolerant([&] {
                names = nicknames.getSensors();
                return true;
            });
            const std::size_t index = id - 2u;
            // The list grows only as far as needed. Id 5 is index 3, so a list with one name is
            // extended to four, with empty names in between.
            if (names.size() <= index) {
                names.resize(index + 1);
            }
            names[index] = value;
            nicknames.setSensors(names);
            configuration->setNicknamesParams(nicknames);
        }
        return saveDeviceFile(*configuration, false, true);
    });
}

// The buffer must hold kMaxNonSafeStringLength bytes plus the terminator, as no size is passed. An
// unknown id, a missing name or a missing configuration gives an empty text and still true; only a
// null buffer fails.
bool MockComManager::getNonSafeString(u8 id, char *text)
{
    if (text == nullptr) {
        return false;
    }
    std::string value;
    if (configuration) {
        NicknamesParams nicknames;
        if (tolerant([&] { return configuration->getNicknamesParams(nicknames); })) {
            if (id == 1) {
                value = textOf(nicknames, "controller");
            } else if (id >= 2 && id <= 7) {
                std::vector<std::string> names;
                tolerant([&] {
                    names = nicknames.getSensors();
                    return true;
                });
                if (id - 2u < names.size()) {
                    value = names[id - 2u];
                }
            }
        }
    }
    // Cut again on reading, because the user may have put a longer name into the device file; this
    // limit is what bounds the copy below.
    value = cutAtCharacter(value, kMaxNonSafeStringLength);
    // The extra byte copies the terminating null.
    std::memcpy(text, value.c_str(), value.size() + 1);
    return true;
}

bool MockComManager::writeFeePage(u8, const u8 *, u32, u32)
{
    return true;
}

bool MockComManager::readFeePage(u8, u8 *data, u32, u32 length)
{
    // The data reads as zeros whatever the page and offset; the buffer must hold `length` bytes.
    if (data != nullptr) {
        std::fill(data, data + length, u8{0});
    }
    return true;
}

bool MockComManager::doCipSafetyAction(u8)
{
    return true;
}

// The SNN comes as parseSnn made it and goes back in the controller's page order, as a controller takes and
// gives it; the device keeps the text a controller's configuration shows, the number as it was typed.
bool MockComManager::setCipFieldbusParams(const CipFieldbusRecord &record)
{
    if (!configuration) {
        return false;
    }
    // The caller's record is const, so the reordered SNN goes into a copy. The result is set in
    // the held configuration, and this method does not save the device file.
    CipFieldbusRecord stored = record;
    snnInPageOrder(record.snn, stored.snn);
    configuration->setCipFieldbusParams(CipFieldbusParams::setFromDevice(stored));
    return true;
}

bool MockComManager::getCipFieldbusParams(CipFieldbusRecord &record)
{
    return guarded([&]() -> bool {
        if (!configuration) {
            return false;
        }
        CipFieldbusParams cip;
        // A failed read is not an error yet: getToDevice then decides whether the default
        // parameters can be converted.
        tolerant([&] { return configuration->getCipFieldbusParams(cip); });
        if (!cip.getToDevice(record)) {
            return false;
        }
        // Source and target are the same array, so snnInPageOrder has to work in place.
        snnInPageOrder(record.snn, record.snn);
        return true;
    });
}

} // namespace Corvane
