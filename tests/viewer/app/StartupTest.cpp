// Start-up before the window: the style sheets of the application and the editions, and the choice of the
// translation by the first argument or by the system's language.

#include "C_BrandTheme.h"
#include "ViewerStartup.h"

#include <QStringList>
#include <QTranslator>

#include <gtest/gtest.h>

#include <utility>

namespace {

// Checks style sheets and translation choice as plain return values, with no window opened. The
// first test compares sheets by fragments, then reduces each to its ordered list of selectors, so
// a rule added, lost or moved in one edition shows up even where no fragment is checked. The
// second feeds table rows to the argument and locale lookups separately, then runs the function
// that joins them.
TEST(StyleSheets, EditionsDifferOnlyWhereTheTableSays)
{
    const QString application = C_BrandTheme::applicationStyleSheet();
    EXPECT_TRUE(application.startsWith(QStringLiteral("QSplashScreen { font-size: 30pt; }")));
    EXPECT_TRUE(application.contains(QStringLiteral("font-size: 14pt; min-width: 140px")));
    EXPECT_TRUE(application.contains(QStringLiteral("font-size: 20pt; min-width: 140px")));

    const QString corvane = C_BrandTheme(0).styleSheet();
    // Index 7 gives the same sheet as index 0, so an edition number without an entry of its own
    // still gets a complete style.
    EXPECT_EQ(C_BrandTheme(7).styleSheet(), corvane);
    EXPECT_TRUE(corvane.contains(QStringLiteral("font-size: 20px; min-width: 100px")));
    const QString teskel = C_BrandTheme(1).styleSheet();
    EXPECT_FALSE(teskel.contains(QStringLiteral("QSplashScreen")));
    EXPECT_TRUE(teskel.contains(QStringLiteral("QPlainTextEdit { background-color: #f1f3f5; color: Black")));
    const QString morrik = C_BrandTheme(2).styleSheet();
    EXPECT_TRUE(morrik.contains(QStringLiteral("QPushButton { background-color: #fab932; color: Black; "
                                               "border-radius: 10px; border: 2px solid Peru;")));
    const QString aldane = C_BrandTheme(3).styleSheet();
    EXPECT_TRUE(aldane.contains(QStringLiteral("QSlider::handle { background-color: Black; }")));
    EXPECT_TRUE(aldane.contains(QStringLiteral("color: Gray; border-radius: 10px; border: 2px solid Gray;")));
    // Same rules, same order: only the values differ.
    auto selectors = [](const QString &sheet) {
        QStringList out;
        for (const QString &line : sheet.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Keeps the text before the first brace: "QSplashScreen { font-size: 30pt; }" becomes
            // "QSplashScreen ". This relies on each rule starting on its own line.
            out.append(line.section(QLatin1Char('{'), 0, 0));
        }
        return out;
    };
    EXPECT_EQ(selectors(corvane), selectors(application));
    EXPECT_EQ(selectors(aldane), selectors(corvane));
    // This edition has no splash screen rule, which is the first one elsewhere, so mid(1) drops it
    // from the expected list.
    EXPECT_EQ(selectors(teskel), selectors(corvane).mid(1));
}

TEST(Translations, ArgumentOrSystemLanguageChoosesTheTranslation)
{
    struct Row {
        const char *argument;
        const char *code;
    };
    // Mixed case such as "DE" and "It" must give lower-case codes; an unsupported "pt" gives an
    // empty code, not English.
    for (const Row &row : {Row{"DE", "de"}, Row{"fr", "fr"}, Row{"It", "it"}, Row{"ja", "ja"}, Row{"zh", "zh"},
                           Row{"es", "es"}, Row{"en", "en"}, Row{"pt", ""}}) {
        SCOPED_TRACE(row.argument);
        const char *argv[] = {"Vistrel", row.argument, nullptr};
        EXPECT_EQ(ns_Startup::translationCodeFromArgument(2, argv), QLatin1String(row.code));
    }
    const char *none[] = {"Vistrel", nullptr};
    EXPECT_TRUE(ns_Startup::translationCodeFromArgument(1, none).isEmpty());

    // Unlike an argument, a locale always yields a code here: Portuguese ends as "en".
    const std::pair<QLocale::Language, const char *> locales[] = {
        {QLocale::Chinese, "zh"},  {QLocale::French, "fr"},  {QLocale::German, "de"},  {QLocale::Italian, "it"},
        {QLocale::Japanese, "ja"}, {QLocale::Spanish, "es"}, {QLocale::English, "en"}, {QLocale::Portuguese, "en"}};
    for (const auto &[language, code] : locales) {
        EXPECT_EQ(ns_Startup::translationCodeFromLocale(QLocale(language)), QLatin1String(code));
    }

    // "pt" falls back to the system language.
    QTranslator fallback;
    const char *portuguese[] = {"Vistrel", "pt", nullptr};
    // The expected code is computed from the machine's own locale, so the check holds whatever
    // language the system uses.
    EXPECT_EQ(ns_Startup::selectTranslationFromArgument(fallback, 2, portuguese),
              ns_Startup::translationCodeFromLocale(QLocale::system()));
}

} // namespace
