// Where a caption may break onto a new line: only between words, in every language. Qt's line breaking alone
// allows a break between any two kana or ideographs, which splits a Japanese word such as "サンプル"; a break is
// therefore taken only where the line breaking allows one and a word also ends there.
#pragma once

#include <QFontMetrics>
#include <QList>
#include <QString>
#include <QStringList>

namespace ns_TextBreaks {

// The positions inside `text` (0 < p < size) where a line may break, in ascending order. A line break written in
// the text is not among them: the text is broken there anyway.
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
