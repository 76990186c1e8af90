/*
 * Turns an edition's number into its logos, colours and style sheet. The sheets come from one
 * template, buildSheet, filled from a table of values for each edition, and focusColor reads the
 * same tables, so painted focus frames and styled ones agree. A theme object holds just a number
 * that its constructor has brought into range. The edition of the whole process is kept apart in
 * one atomic: setCurrent stores it and current makes a fresh theme from it.
 */
#include "C_BrandTheme.h"

#include <QWidget>

#include <atomic>

namespace {

// Holds the number as it was given, in range or not; current passes it through the constructor, so
// a stored 7 comes out as Corvane.
std::atomic<int> g_currentBrand{C_BrandTheme::Corvane};

constexpr QRgb kDefaultFieldColour = 0x87CEEB;

// The values in which the style sheets differ; every sheet has the same rules in the same order.
struct SheetValues {
    bool splashRule;
    const char *frameBackground;
    const char *dialogBackground;
    const char *textBackground;
    const char *buttonBackground;
    const char *buttonColour;
    const char *buttonBorder;
    const char *buttonFontSize;
    const char *redButtonFontSize;
    const char *redButtonMinWidth;
    const char *sliderHandle;
    // The mark of the control with the keyboard focus: a frame of a colour the edition uses nowhere else, and one
    // for the red buttons, on which the other would not stand out.
    const char *focus;
    // Both focus values are read by the style sheet and by QColor in focusColor, so they must be
    // written in a form that both understand, such as #RRGGBB.
    const char *redButtonFocus;
};

QString buildSheet(const SheetValues &v)
{
    QString sheet;
    if (v.splashRule) {
        sheet += QStringLiteral("QSplashScreen { font-size: 30pt; }\n");
    }
    sheet += QStringLiteral("QFrame, QMainWindow, QMessageBox { background-color: %1; }\n")
                 .arg(QLatin1String(v.frameBackground));
    sheet += QStringLiteral("QDialog { background-color: %1; }\n").arg(QLatin1String(v.dialogBackground));
    // A QPlainTextEdit is a QFrame as well and the two selectors weigh the same, so this rule must
    // come after the QFrame rule for its background to win.
    sheet += QStringLiteral("QPlainTextEdit { background-color: %1; color: Black; font-size: 10pt; }\n")
                 .arg(QLatin1String(v.textBackground));
    sheet += QStringLiteral("QPushButton { background-color: %1; color: %2; border-radius: 10px; border: 2px solid %3; "
                            "font-size: %4; min-width: 140px; min-height: 45px; }\n")
                 .arg(QLatin1String(v.buttonBackground), QLatin1String(v.buttonColour), QLatin1String(v.buttonBorder),
                      QLatin1String(v.buttonFontSize));
    sheet += QStringLiteral("QPushButton#buttonClose, QPushButton#buttonCancel { background-color: Red; color: white; "
                            "border-radius: 10px; border: 2px solid DarkRed; font-size: %1; min-width: %2; "
                            "min-height: 45px; }\n")
                 .arg(QLatin1String(v.redButtonFontSize), QLatin1String(v.redButtonMinWidth));
    sheet += QStringLiteral("QLabel { color: Black; font-size: 12pt; }\n");
    sheet += QStringLiteral("QSpinBox { font-size: 16pt; }\n");
    sheet += QStringLiteral("QComboBox { font-size: 12pt; }\n");
    sheet += QStringLiteral("QToolTip { background-color: Yellow; font-size: 12pt; }\n");
    sheet += QStringLiteral("QSlider::handle { background-color: %1; }\n").arg(QLatin1String(v.sliderHandle));
    // The focus, seen at a glance: a wider frame in the focus colour. A slider and the log keep a clear frame when
    // they lose it, so that nothing inside them moves.
    sheet += QStringLiteral("QPushButton:focus { border: 3px solid %1; }\n").arg(QLatin1String(v.focus));
    // The red buttons' own rule names them by object name and so outweighs QPushButton:focus;
    // without a focus rule that names them too, they would keep their DarkRed border when focused.
    sheet += QStringLiteral("QPushButton#buttonClose:focus, QPushButton#buttonCancel:focus { border: 3px solid %1; }\n")
                 .arg(QLatin1String(v.redButtonFocus));
    sheet += QStringLiteral("QSlider { border: 2px solid transparent; border-radius: 3px; }\n");
    sheet += QStringLiteral(
                 "QSlider:focus, QPlainTextEdit:focus, QSpinBox:focus, QComboBox:focus { border: 2px solid %1; }\n")
                 .arg(QLatin1String(v.focus));
    sheet += QStringLiteral("FormSplash { background-color: DodgerBlue; }\n");
    return sheet;
}

// The values are matched to SheetValues by position. All but the first are strings, so two that
// change places still compile and show up only as a wrong look; a new field needs its value at the
// same place in every table.
constexpr SheetValues kApplicationSheet{true,   "WhiteSmoke", "LightGray", "White", "white",   "SteelBlue", "SteelBlue",
                                        "14pt", "20pt",       "140px",     "Red",   "#C04A00", "#FFD400"};
// Differs from the application's sheet only in the button sizes: 14px, 20px and 100px for 14pt,
// 20pt and 140px.
constexpr SheetValues kCorvaneSheet{true,   "WhiteSmoke", "LightGray", "White", "white",   "SteelBlue", "SteelBlue",
                                    "14px", "20px",       "100px",     "Red",   "#C04A00", "#FFD400"};
constexpr SheetValues kTeskelSheet{false,  "#f1f3f5", "#f1f3f5", "#f1f3f5", "white",   "SteelBlue", "SteelBlue",
                                   "14px", "20px",    "100px",   "Red",     "#C04A00", "#FFD400"};
// The one sheet with a different focus colour, a dark blue that stands out from its amber buttons.
constexpr SheetValues kMorrikSheet{false,  "#fafafa", "#fafafa", "#fafafa", "#fab932", "Black",  "Peru",
                                   "14px", "20px",    "100px",   "Red",     "#003A8C", "#FFD400"};
constexpr SheetValues kAldaneSheet{true,   "WhiteSmoke", "LightGray", "White", "white",   "Gray",   "Gray",
                                   "14px", "20px",       "100px",     "Black", "#C04A00", "#FFD400"};

} // namespace

// Any other number becomes Corvane here, so _brandId is one of the four and the default branches
// below stand for Corvane, and for Aldane where it has no case of its own.
C_BrandTheme::C_BrandTheme(int brandId)
    : _brandId(brandId == Teskel || brandId == Morrik || brandId == Aldane ? brandId : Corvane)
{
}

QString C_BrandTheme::name() const
{
    switch (_brandId) {
    case Teskel: return QStringLiteral("Teskel");
    case Morrik: return QStringLiteral("Morrik");
    case Aldane: return QStringLiteral("Aldane");
    default: return QStringLiteral("Corvane");
    }
}

QString C_BrandTheme::appLogoPath() const
{
    switch (_brandId) {
    case Teskel: return QStringLiteral(":/Res/Res/TESKEL_app_logo.png");
    case Morrik: return QStringLiteral(":/Res/Res/MORRIK_app_logo.png");
    case Aldane: return QStringLiteral(":/Res/Res/ALDANE_app_logo.png");
    default: return QStringLiteral(":/Res/Res/CORVANE_app_logo.png");
    }
}

QString C_BrandTheme::windowIconPath() const
{
    switch (_brandId) {
    case Teskel: return QStringLiteral(":/Res/TESKEL/icon.ico");
    case Morrik: return QStringLiteral(":/Res/MORRIK/icon.ico");
    case Aldane: return QStringLiteral(":/Res/ALDANE/icon.ico");
    default: return QStringLiteral(":/Res/Res/icon.ico");
    }
}

// For Teskel and Morrik this repeats the background written in their sheets; a change to one
// belongs in the other too.
QColor C_BrandTheme::backgroundColor() const
{
    switch (_brandId) {
    case Teskel: return QColor(0xF1F3F5);
    case Morrik: return QColor(0xFAFAFA);
    default: return QColor(0xDCDCDC);
    }
}

QColor C_BrandTheme::accentColor() const
{
    switch (_brandId) {
    case Teskel: return QColor(0x1492D2);
    // A bare literal zero would also convert to a null pointer and leave the choice of constructor
    // ambiguous, so the type is spelled out.
    case Morrik: return QColor(QRgb{0x000000});
    default: return QColor(0x4682B4);
    }
}

QColor C_BrandTheme::chartColor(int index) const
{
    static constexpr QRgb kTeskel[] = {0x8CD1F4, 0xA2DAF6, 0xB9E3F8, 0xD0EDFB};
    static constexpr QRgb kMorrik[] = {0xDFDFDF, 0xE1E1E1, 0xE5E5E5, 0xEEEEEE};
    // This test must come before the tables are read, as they have exactly four entries, 0 to 3.
    if (index < 0 || index > 3) {
        return QColor(kDefaultFieldColour);
    }
    switch (_brandId) {
    case Teskel: return QColor(kTeskel[index]);
    case Morrik: return QColor(kMorrik[index]);
    default: return QColor(kDefaultFieldColour);
    }
}

namespace {

const SheetValues &sheetValues(int brandId)
{
    switch (brandId) {
    case C_BrandTheme::Teskel: return kTeskelSheet;
    case C_BrandTheme::Morrik: return kMorrikSheet;
    case C_BrandTheme::Aldane: return kAldaneSheet;
    default: return kCorvaneSheet;
    }
}

} // namespace

QString C_BrandTheme::styleSheet() const
{
    return buildSheet(sheetValues(_brandId));
}

QColor C_BrandTheme::focusColor(bool redButton) const
{
    const SheetValues &values = sheetValues(_brandId);
    return QColor(QLatin1String(redButton ? values.redButtonFocus : values.focus));
}

// Qt prefers a widget's own sheet, which also reaches its children, to the application's wherever
// the two conflict, whatever the weight of the selectors; so a button's 14px here replaces the
// application's 14pt.
void C_BrandTheme::applyStyleSheet(QWidget *widget) const
{
    if (widget != nullptr) {
        widget->setStyleSheet(styleSheet());
    }
}

QString C_BrandTheme::applicationStyleSheet()
{
    return buildSheet(kApplicationSheet);
}

// The result is a copy: a theme already taken keeps its edition when setCurrent is called later.
C_BrandTheme C_BrandTheme::current()
{
    return C_BrandTheme(g_currentBrand.load());
}

// Only the number changes here; widgets already styled keep their look until applyStyleSheet is
// called on them with the new theme.
void C_BrandTheme::setCurrent(int brandId)
{
    g_currentBrand.store(brandId);
}
