/*
 * Finds where a caption may break and lays it out in lines by those breaks. The functions that
 * need breaks split the text at its own line breaks and pass each paragraph to paragraphOf, which
 * strips the marks and gives positions in the stripped text. breakPositions shifts these to the
 * whole text, unbreakablePieces cuts at them, and wrappedLines fills lines between them.
 */
#include "TextBreaks.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace ns_TextBreaks {

namespace {

// Gives positions in ascending order, which the set_intersection in paragraphOf needs. Both ends
// are left out, so a character stands on each side of a position, and the finder's -1 at the end
// stops the loop.
QList<qsizetype> boundaries(QTextBoundaryFinder::BoundaryType type, const QString &text)
{
    QList<qsizetype> found;
    QTextBoundaryFinder finder(type, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary()) {
        found.append(at);
    }
    return found;
}

// One paragraph (a text without line breaks) as shown, and the permitted breaks in it.
struct Paragraph {
    QString shown;
    QList<qsizetype> breaks;
};

Paragraph paragraphOf(const QString &marked)
{
    Paragraph paragraph;
    QList<qsizetype> marks;
    for (const QChar c : marked) {
        if (c == kBreakMark) {
            // A mark takes no room in the shown text, so its position is the length gathered so
            // far: "取得", mark, "開始" gives 2. Marks in a row give one position.
            if (marks.isEmpty() || marks.constLast() != paragraph.shown.size()) {
                marks.append(paragraph.shown.size());
            }
        } else {
            paragraph.shown.append(c);
        }
    }
    const QString &text = paragraph.shown;
    const QList<qsizetype> lines = boundaries(QTextBoundaryFinder::Line, text);
    const QList<qsizetype> words = boundaries(QTextBoundaryFinder::Word, text);
    QList<qsizetype> both;
    std::set_intersection(lines.begin(), lines.end(), words.begin(), words.end(), std::back_inserter(both));
    // Inside a run of Chinese or Japanese characters only the translation's marks say where a word ends.
    QList<qsizetype> kept;
    for (const qsizetype at : both) {
        if (!(isCjk(text.at(at - 1)) && isCjk(text.at(at)))) {
            kept.append(at);
        }
    }
    for (const qsizetype at : marks) {
        if (at > 0 && at < text.size()) {
            kept.append(at);
        }
    }
    // A mark may sit where the rules already allow a break, and unique drops only neighbouring
    // duplicates, so the sort comes first.
    std::sort(kept.begin(), kept.end());
    kept.erase(std::unique(kept.begin(), kept.end()), kept.end());
    paragraph.breaks = kept;
    return paragraph;
}

} // namespace

QString withoutMarks(const QString &text)
{
    QString shown = text;
    shown.remove(kBreakMark);
    return shown;
}

QString asOneLine(const QString &text)
{
    QString line;
    // Marks go first, so a line of marks alone becomes empty and is skipped; front() and back()
    // never meet an empty string.
    for (const QString &next : withoutMarks(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!line.isEmpty() && !(isCjk(line.back()) && isCjk(next.front()))) {
            line.append(QLatin1Char(' '));
        }
        line.append(next);
    }
    return line;
}

bool isCjk(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x3000 && u <= 0x30FF)     // CJK punctuation, hiragana, katakana
           || (u >= 0x31F0 && u <= 0x31FF)  // katakana extensions
           || (u >= 0x3400 && u <= 0x4DBF)  // ideographs, extension A
           || (u >= 0x4E00 && u <= 0x9FFF)  // ideographs
           || (u >= 0xF900 && u <= 0xFAFF)  // compatibility ideographs
           || (u >= 0xFF00 && u <= 0xFFEF); // full-width and half-width forms
}

QList<qsizetype> breakPositions(const QString &text)
{
    QList<qsizetype> positions;
    qsizetype start = 0;
    for (const QString &marked : text.split(QLatin1Char('\n'))) {
        const Paragraph paragraph = paragraphOf(marked);
        for (const qsizetype at : paragraph.breaks) {
            positions.append(start + at);
        }
        // The 1 stands for the line break itself: in "ab\ncd ef" the second paragraph starts at 3,
        // and its break at 3 becomes 6.
        start += paragraph.shown.size() + 1;
    }
    return positions;
}

QStringList unbreakablePieces(const QString &text)
{
    QStringList pieces;
    for (const QString &marked : text.split(QLatin1Char('\n'))) {
        const Paragraph shown = paragraphOf(marked);
        const QString &paragraph = shown.shown;
        qsizetype from = 0;
        QList<qsizetype> cuts = shown.breaks;
        // The paragraph's end serves as the last cut, or the text after the last break would be
        // lost.
        cuts.append(paragraph.size());
        for (const qsizetype to : cuts) {
            const QString piece = paragraph.mid(from, to - from).trimmed();
            if (!piece.isEmpty()) {
                pieces.append(piece);
            }
            from = to;
        }
    }
    return pieces;
}

int widestPiece(const QString &text, const QFontMetrics &metrics)
{
    int widest = 0;
    for (const QString &piece : unbreakablePieces(text)) {
        widest = std::max(widest, metrics.horizontalAdvance(piece));
    }
    return widest;
}

QStringList wrappedLines(const QString &text, const QFontMetrics &metrics, int width)
{
    QStringList lines;
    for (const QString &marked : text.split(QLatin1Char('\n'))) {
        const Paragraph shown = paragraphOf(marked);
        const QString &paragraph = shown.shown;
        QList<qsizetype> cuts = shown.breaks;
        cuts.append(paragraph.size());
        qsizetype lineStart = 0;
        qsizetype lineEnd = -1; // the farthest cut up to which the line still fits
        // Measured trimmed, as the finished line is, so a blank at the break takes no width.
        const auto fits = [&](qsizetype to) {
            return metrics.horizontalAdvance(paragraph.mid(lineStart, to - lineStart).trimmed()) <= width;
        };
        for (const qsizetype cut : cuts) {
            if (fits(cut)) {
                lineEnd = cut;
                continue;
            }
            // With pieces of 40, 50 and 30 pixels and a width of 100, the third cut fails at 120:
            // the line closes at the second cut and the third piece starts the next.
            if (lineEnd > lineStart) {
                lines.append(paragraph.mid(lineStart, lineEnd - lineStart).trimmed());
                lineStart = lineEnd;
                if (fits(cut)) {
                    lineEnd = cut;
                    continue;
                }
            }
            // One piece wider than the room: whole, on a line of its own.
            lines.append(paragraph.mid(lineStart, cut - lineStart).trimmed());
            lineStart = cut;
            lineEnd = -1;
        }
        const QString rest = paragraph.mid(lineStart).trimmed();
        // An empty paragraph keeps its blank line, while one whose last piece was already written
        // whole adds none.
        if (!rest.isEmpty() || lineStart == 0) {
            lines.append(rest);
        }
    }
    return lines;
}

int widestLine(const QStringList &lines, const QFontMetrics &metrics)
{
    int widest = 0;
    for (const QString &line : lines) {
        widest = std::max(widest, metrics.horizontalAdvance(withoutMarks(line)));
    }
    return widest;
}

} // namespace ns_TextBreaks
