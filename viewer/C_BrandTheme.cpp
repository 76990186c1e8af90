/*
 * Maps a brand id to its logo, icon and colours, with one id kept for the whole process.
 * setCurrent stores that id, and current builds a small theme object from it whose getters switch
 * on the brand.
 */
#include "C_BrandTheme.h"

#include <atomic>

namespace {

std::atomic<int> g_currentBrand{C_BrandTheme::Corvane};

constexpr QRgb kDefaultFieldColour = 0x87CEEB;

} // namespace

// Any unknown id becomes Corvane here, so the default branches below serve Corvane, plus Aldane
// where it has no case of its own.
C_BrandTheme::C_BrandTheme(int brandId)
    : _brandId(brandId == Teskel || brandId == Morrik || brandId == Aldane ? brandId : Corvane)
{
}

QString C_BrandTheme::appLogoPath() const
{
    switch (_brandId) {
    case Teskel:
        return QStringLiteral(":/Res/Res/TESKEL_app_logo.png");
    case Morrik:
        return QStringLiteral(":/Res/Res/MORRIK_app_logo.png");
    case Aldane:
        return QStringLiteral(":/Res/Res/ALDANE_app_logo.png");
    default:
        return QStringLiteral(":/Res/Res/CORVANE_app_logo.png");
    }
}

QString C_BrandTheme::windowIconPath() const
{
    switch (_brandId) {
    case Teskel:
        return QStringLiteral(":/Res/TESKEL/icon.ico");
    case Morrik:
        return QStringLiteral(":/Res/MORRIK/icon.ico");
    case Aldane:
        return QStringLiteral(":/Res/ALDANE/icon.ico");
    default:
        return QStringLiteral(":/Res/Res/icon.ico");
    }
}

QColor C_BrandTheme::backgroundColor() const
{
    switch (_brandId) {
    case Teskel:
        return QColor(0xF1F3F5);
    case Morrik:
        return QColor(0xFAFAFA);
    default:
        return QColor(0xDCDCDC);
    }
}

QColor C_BrandTheme::accentColor() const
{
    switch (_brandId) {
    case Teskel:
        return QColor(0x1492D2);
    case Morrik:
        // A bare 0x000000 is also a null pointer constant, which QColor's string constructor could
        // match; the typed value picks the QRgb one.
        return QColor(QRgb{0x000000});
    default:
        return QColor(0x4682B4);
    }
}

QColor C_BrandTheme::chartColor(int index) const
{
    static constexpr QRgb kTeskel[] = {0x8CD1F4, 0xA2DAF6, 0xB9E3F8, 0xD0EDFB};
    static constexpr QRgb kMorrik[] = {0xDFDFDF, 0xE1E1E1, 0xE5E5E5, 0xEEEEEE};
    // Must come before the lookups, as both tables hold four entries; index 4 gives the default
    // colour for every brand.
    if (index < 0 || index > 3) {
        return QColor(kDefaultFieldColour);
    }
    switch (_brandId) {
    case Teskel:
        return QColor(kTeskel[index]);
    case Morrik:
        return QColor(kMorrik[index]);
    default:
        return QColor(kDefaultFieldColour);
    }
}

C_BrandTheme C_BrandTheme::current()
{
    // Returned by value, so a theme already held keeps its brand after a later setCurrent.
    return C_BrandTheme(g_currentBrand.load());
}

void C_BrandTheme::setCurrent(int brandId)
{
    g_currentBrand.store(brandId);
}
