// What main does before the window exists: the choice of the translation, by the first argument or by the
// system's language.
#pragma once

#include <QFont>
#include <QLocale>
#include <QString>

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

// The window's font in the language `code`: for Chinese and Japanese, `base` in a family that has their characters
// first (a proportional one where there is one), so that the digits and Latin letters of a text come from the same
// font as its ideographs and kana whichever script they stand beside; `base` itself for the other languages and
// where no such family is installed.
QFont languageFont(const QString &code, const QFont &base);

// What the viewer says on standard error when no display can be opened.
extern const char *const kNoDisplayMessage;

} // namespace ns_Startup
