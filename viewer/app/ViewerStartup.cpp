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
    case QLocale::Chinese:
        return QStringLiteral("zh");
    case QLocale::French:
        return QStringLiteral("fr");
    case QLocale::German:
        return QStringLiteral("de");
    case QLocale::Italian:
        return QStringLiteral("it");
    case QLocale::Japanese:
        return QStringLiteral("ja");
    case QLocale::Spanish:
        return QStringLiteral("es");
    default:
        return QStringLiteral("en");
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

QFont languageFont(const QString &code, const QFont &base)
{
    QFontDatabase::WritingSystem system = QFontDatabase::Any;
    if (code == QLatin1String("ja")) {
        system = QFontDatabase::Japanese;
    } else if (code == QLatin1String("zh")) {
        system = QFontDatabase::SimplifiedChinese;
    } else {
        return base;
    }
    // Otherwise Qt takes the characters of each script from its own font: "600 サンプル" gets the digits of the
    // Japanese font, "[cm]: 120" those of the Latin one.
    QString chosen;
    for (const QString &family : QFontDatabase::families(system)) {
        if (QFontDatabase::isPrivateFamily(family)) {
            continue;
        }
        // Japanese fonts often come in pairs, one with Latin letters of a fixed width ("IPAGothic") and one with
        // proportional ones ("IPAPGothic"), and both may call themselves proportional.
        const QFontMetrics metrics{QFont(family)};
        if (!QFontDatabase::isFixedPitch(family) &&
            metrics.horizontalAdvance(QLatin1Char('i')) < metrics.horizontalAdvance(QLatin1Char('M'))) {
            chosen = family;
            break;
        }
        if (chosen.isEmpty()) {
            chosen = family;
        }
    }
    if (chosen.isEmpty()) {
        return base;
    }
    QFont font = base;
    QStringList families = base.families();
    families.prepend(chosen);
    font.setFamilies(families);
    return font;
}

const char *const kNoDisplayMessage =
    "Vistrel: no display could be opened (is DISPLAY or WAYLAND_DISPLAY set?); run it on a desktop, under "
    "xvfb-run, or with QT_QPA_PLATFORM=offscreen\n";

} // namespace ns_Startup
