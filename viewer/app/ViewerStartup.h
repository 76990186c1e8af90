// What main does before the window exists: the choice of the translation, by the first argument or by the
// system's language, and of the font its language is shown in.
#pragma once

#include <QFont>
#include <QFontDatabase>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>

class QTranslator;

namespace ns_Startup {

// The language codes that have a translation.
bool isTranslationCode(const QString &code);
// The translation for a first argument (any case); empty when the argument names none.
QString translationCodeFromArgument(int argc, const char *const *argv);
// The translation for a system language: zh, fr, de, it, ja, es, and en for any other.
QString translationCodeFromLocale(const QLocale &locale);
// ":/Languages/Vistrel_<code>" (the translator adds ".qm").
QString translationPath(const QString &code);

// Load `translator` from the argument, or else from the system locale; a translation that fails to load
// leaves the texts in English. Both answer the code chosen.
QString selectTranslationFromArgument(QTranslator &translator, int argc, const char *const *argv);
QString selectTranslationFromLocale(QTranslator &translator, const QLocale &locale = QLocale::system());

// Load `translator` with Qt's own texts (file dialogs, message boxes) in the language `code` from the system's Qt
// translations; false for English and when they are not installed.
bool loadQtTranslation(QTranslator &translator, const QString &code);

// What the choice of the window's font reads of the installed fonts; tests hand in lists of their own.
struct FontCatalogue {
    // The families with characters of `system`, in the font database's order.
    std::function<QStringList(QFontDatabase::WritingSystem system)> families;
    // The writing systems a family has characters of itself (not through a fallback font).
    std::function<QList<QFontDatabase::WritingSystem>(const QString &family)> writingSystems;
    // Whether a family's Latin letters have widths of their own ("i" narrower than "M") rather than one fixed width.
    std::function<bool(const QString &family)> proportional;
};
// The font database's answers, private families left out.
FontCatalogue installedFonts();

// The family the window's texts take in the language `code`: for Chinese and Japanese the first family that has both
// their characters and Latin letters, a proportional one where there is one, so that the digits and Latin letters of
// a text come from the same font as its ideographs and kana whichever script they stand beside; empty for the other
// languages and where no such family is installed (a family without Latin letters never qualifies).
QString languageFamily(const QString &code, const FontCatalogue &fonts);
// `base` with that family first; `base` itself where there is none.
QFont languageFont(const QString &code, const QFont &base, const FontCatalogue &fonts);
QFont languageFont(const QString &code, const QFont &base); // from the installed fonts

// What the viewer says on standard error when no display can be opened.
extern const char *const kNoDisplayMessage;

} // namespace ns_Startup
