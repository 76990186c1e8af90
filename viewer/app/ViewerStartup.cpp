#include "ViewerStartup.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QLibraryInfo>
#include <QTranslator>

namespace ns_Startup {

bool isTranslationCode(const QString &code)
{
    static const char *const kCodes[] = {"fr", "ja", "de", "es", "zh", "it", "en"};
    for (const char *known : kCodes) {
        if (code == QLatin1String(known)) {
            return true;
        }
    }
    return false;
}

QString translationCodeFromArgument(int argc, const char *const *argv)
{
    if (argc < 2 || argv == nullptr || argv[1] == nullptr) {
        return {};
    }
    const QString code = QString::fromLocal8Bit(argv[1]).toLower();
    return isTranslationCode(code) ? code : QString();
}

QString translationCodeFromLocale(const QLocale &locale)
{
    switch (locale.language()) {
    case QLocale::Chinese: return QStringLiteral("zh");
    case QLocale::French: return QStringLiteral("fr");
    case QLocale::German: return QStringLiteral("de");
    case QLocale::Italian: return QStringLiteral("it");
    case QLocale::Japanese: return QStringLiteral("ja");
    case QLocale::Spanish: return QStringLiteral("es");
    default: return QStringLiteral("en");
    }
}

QString translationPath(const QString &code)
{
    return QStringLiteral(":/Languages/Vistrel_") + code;
}

QString selectTranslationFromArgument(QTranslator &translator, int argc, const char *const *argv)
{
    const QString code = translationCodeFromArgument(argc, argv);
    if (code.isEmpty()) {
        return selectTranslationFromLocale(translator);
    }
    (void)translator.load(translationPath(code));
    return code;
}

QString selectTranslationFromLocale(QTranslator &translator, const QLocale &locale)
{
    const QString code = translationCodeFromLocale(locale);
    (void)translator.load(translationPath(code));
    return code;
}

bool loadQtTranslation(QTranslator &translator, const QString &code)
{
    if (code.isEmpty() || code == QLatin1String("en")) {
        return false;
    }
    // The locale finds the file of a language with a country too ("zh" is qtbase_zh_CN).
    return translator.load(QLocale(code), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

FontCatalogue installedFonts()
{
    FontCatalogue fonts;
    fonts.families = [](QFontDatabase::WritingSystem system) {
        QStringList shown;
        for (const QString &family : QFontDatabase::families(system)) {
            if (!QFontDatabase::isPrivateFamily(family)) {
                shown.append(family);
            }
        }
        return shown;
    };
    fonts.writingSystems = [](const QString &family) { return QFontDatabase::writingSystems(family); };
    fonts.proportional = [](const QString &family) {
        const QFontMetrics metrics{QFont(family)};
        return !QFontDatabase::isFixedPitch(family) &&
               metrics.horizontalAdvance(QLatin1Char('i')) < metrics.horizontalAdvance(QLatin1Char('M'));
    };
    return fonts;
}

QString languageFamily(const QString &code, const FontCatalogue &fonts)
{
    QFontDatabase::WritingSystem script = QFontDatabase::Any;
    if (code == QLatin1String("ja")) {
        script = QFontDatabase::Japanese;
    } else if (code == QLatin1String("zh")) {
        script = QFontDatabase::SimplifiedChinese;
    } else {
        return {};
    }
    QString chosen;
    for (const QString &family : fonts.families(script)) {
        // A fallback font of ideographs alone ("Droid Sans Fallback") would take its Latin letters and digits from
        // another font, which the proportional test below cannot see: it measures those of the other font.
        const QList<QFontDatabase::WritingSystem> systems = fonts.writingSystems(family);
        if (!systems.contains(script) || !systems.contains(QFontDatabase::Latin)) {
            continue;
        }
        // Japanese fonts often come in pairs, one with Latin letters of a fixed width ("IPAGothic") and one with
        // proportional ones ("IPAPGothic"), and both may call themselves proportional.
        if (fonts.proportional(family)) {
            return family;
        }
        if (chosen.isEmpty()) {
            chosen = family;
        }
    }
    return chosen;
}

QFont languageFont(const QString &code, const QFont &base, const FontCatalogue &fonts)
{
    // Otherwise Qt takes the characters of each script from its own font: "600 サンプル" gets the digits of the
    // Japanese font, "[cm]: 120" those of the Latin one.
    const QString chosen = languageFamily(code, fonts);
    if (chosen.isEmpty()) {
        return base;
    }
    QFont font = base;
    QStringList families = base.families();
    families.prepend(chosen);
    font.setFamilies(families);
    return font;
}

QFont languageFont(const QString &code, const QFont &base)
{
    return languageFont(code, base, installedFonts());
}

const char *const kNoDisplayMessage =
    "Vistrel: no display could be opened (is DISPLAY or WAYLAND_DISPLAY set?); run it on a desktop, under "
    "xvfb-run, or with QT_QPA_PLATFORM=offscreen\n";

} // namespace ns_Startup
