/*
 * Checks the brand theme in two ways: themes built directly from an id are compared with a table
 * of expected paths and colours, and the process-wide current theme is read back after each
 * change.
 */
#include "C_BrandTheme.h"

#include <gtest/gtest.h>

namespace {

TEST(BrandThemeTest, EachEditionHasItsLogoIconAndColours)
{
    struct Case {
        int brandId;
        const char *logo;
        const char *icon;
        // Colours are written without an alpha byte; QColor built from a QRgb ignores alpha, so
        // 0xDCDCDC compares as opaque.
        QRgb background;
        QRgb accent;
        QRgb fields[4];
    };
    // Ids 7 and -1 name no edition and must give the same values as id 0.
    const Case cases[] = {
        {0,
         ":/Res/Res/CORVANE_app_logo.png",
         ":/Res/Res/icon.ico",
         0xDCDCDC,
         0x4682B4,
         {0x87CEEB, 0x87CEEB, 0x87CEEB, 0x87CEEB}},
        {1,
         ":/Res/Res/TESKEL_app_logo.png",
         ":/Res/TESKEL/icon.ico",
         0xF1F3F5,
         0x1492D2,
         {0x8CD1F4, 0xA2DAF6, 0xB9E3F8, 0xD0EDFB}},
        {2,
         ":/Res/Res/MORRIK_app_logo.png",
         ":/Res/MORRIK/icon.ico",
         0xFAFAFA,
         0x000000,
         {0xDFDFDF, 0xE1E1E1, 0xE5E5E5, 0xEEEEEE}},
        {3,
         ":/Res/Res/ALDANE_app_logo.png",
         ":/Res/ALDANE/icon.ico",
         0xDCDCDC,
         0x4682B4,
         {0x87CEEB, 0x87CEEB, 0x87CEEB, 0x87CEEB}},
        {7,
         ":/Res/Res/CORVANE_app_logo.png",
         ":/Res/Res/icon.ico",
         0xDCDCDC,
         0x4682B4,
         {0x87CEEB, 0x87CEEB, 0x87CEEB, 0x87CEEB}},
        {-1,
         ":/Res/Res/CORVANE_app_logo.png",
         ":/Res/Res/icon.ico",
         0xDCDCDC,
         0x4682B4,
         {0x87CEEB, 0x87CEEB, 0x87CEEB, 0x87CEEB}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.brandId);
        const C_BrandTheme theme(c.brandId);
        EXPECT_EQ(theme.appLogoPath(), QString::fromLatin1(c.logo));
        EXPECT_EQ(theme.windowIconPath(), QString::fromLatin1(c.icon));
        EXPECT_EQ(theme.backgroundColor(), QColor(c.background));
        EXPECT_EQ(theme.accentColor(), QColor(c.accent));
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(theme.chartColor(k), QColor(c.fields[k])) << k;
        }
        // An index outside 0 to 3 gives the same fallback for every edition: brand 2 returns
        // 0x87CEEB for 4, not its last field colour 0xEEEEEE.
        EXPECT_EQ(theme.chartColor(4), QColor(0x87CEEB));
        EXPECT_EQ(theme.chartColor(-1), QColor(0x87CEEB));
    }
}

TEST(BrandThemeTest, TheProcessThemeIsTheDefaultUntilSet)
{
    // Holds only while no earlier test in the process has left another theme set.
    EXPECT_EQ(C_BrandTheme::current().brandId(), C_BrandTheme::Corvane);
    C_BrandTheme::setCurrent(2);
    EXPECT_EQ(C_BrandTheme::current().backgroundColor(), QColor(0xFAFAFA));
    // An unknown id replaces theme 2 with the default, and brandId() then reports Corvane rather
    // than 9.
    C_BrandTheme::setCurrent(9);
    EXPECT_EQ(C_BrandTheme::current().brandId(), C_BrandTheme::Corvane);
    // The theme outlives this test, so it is put back for those that run later.
    C_BrandTheme::setCurrent(C_BrandTheme::Corvane);
}

} // namespace
