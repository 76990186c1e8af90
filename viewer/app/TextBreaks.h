// Where a caption may break onto a new line: only between words, in every language. A space-separated language
// breaks where Qt's line breaking allows a break and a word also ends there. Qt puts a word boundary between any two
// kanji or kana, so inside a run of Chinese or Japanese characters no such rule finds the words: there the
// translation marks each place a line may break with kBreakMark, and a line breaks nowhere else. The marks are never
// shown: every text these functions give back is without them.
#pragma once

#include <QChar>
#include <QFontMetrics>
#include <QList>
#include <QString>
#include <QStringList>

namespace ns_TextBreaks {

// The mark a translation puts where a line may break inside a run of Chinese or Japanese characters: the zero width
// space, which shows as nothing should a text with it reach a widget that does not break lines.
inline constexpr QChar kBreakMark{0x200B};

// The text as it is shown: without its break marks.
QString withoutMarks(const QString &text);

// The text as one line, as a screen reader reads it: without its break marks, its own line breaks dropped between
// two Chinese or Japanese characters and a blank elsewhere ("Show only\nlatest samples" reads "Show only latest
// samples").
QString asOneLine(const QString &text);

// Whether `c` is a Chinese or Japanese ideograph, kana, or one of their punctuation marks or full-width forms.
bool isCjk(QChar c);

// The positions inside the shown text (0 < p < size) where a line may break, in ascending order. A line break
// written in the text is not among them: the text is broken there anyway.
QList<qsizetype> breakPositions(const QString &text);

// The pieces between which no line may break, blanks at their ends dropped; the text's own line breaks end pieces.
QStringList unbreakablePieces(const QString &text);

// The width of the widest piece: the narrowest the text can be laid out without cutting a word.
int widestPiece(const QString &text, const QFontMetrics &metrics);

// The text's lines when laid out in `width` pixels: its own line breaks kept, each paragraph filled greedily at the
// permitted breaks. A piece wider than `width` stays whole on a line of its own.
QStringList wrappedLines(const QString &text, const QFontMetrics &metrics, int width);

// The width of the widest of `lines`.
int widestLine(const QStringList &lines, const QFontMetrics &metrics);

} // namespace ns_TextBreaks
