#include "TextBreaks.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace ns_TextBreaks {

namespace {

QList<qsizetype> boundaries(QTextBoundaryFinder::BoundaryType type, const QString &text)
{
    QList<qsizetype> found;
    QTextBoundaryFinder finder(type, text);
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < text.size(); at = finder.toNextBoundary()) {
        found.append(at);
    }
    return found;
}

// The permitted breaks of one paragraph (a text without line breaks), as offsets into it.
QList<qsizetype> paragraphBreaks(const QString &paragraph)
{
    const QList<qsizetype> lines = boundaries(QTextBoundaryFinder::Line, paragraph);
    const QList<qsizetype> words = boundaries(QTextBoundaryFinder::Word, paragraph);
    QList<qsizetype> both;
    std::set_intersection(lines.begin(), lines.end(), words.begin(), words.end(), std::back_inserter(both));
    return both;
}

} // namespace

QList<qsizetype> breakPositions(const QString &text)
{
    QList<qsizetype> positions;
    qsizetype start = 0;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        for (const qsizetype at : paragraphBreaks(paragraph)) {
            positions.append(start + at);
        }
        start += paragraph.size() + 1;
    }
    return positions;
}

QStringList unbreakablePieces(const QString &text)
{
    QStringList pieces;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        qsizetype from = 0;
        QList<qsizetype> cuts = paragraphBreaks(paragraph);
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
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QList<qsizetype> cuts = paragraphBreaks(paragraph);
        cuts.append(paragraph.size());
        qsizetype lineStart = 0;
        qsizetype lineEnd = -1;  // the farthest cut up to which the line still fits
        const auto fits = [&](qsizetype to) {
            return metrics.horizontalAdvance(paragraph.mid(lineStart, to - lineStart).trimmed()) <= width;
        };
        for (const qsizetype cut : cuts) {
            if (fits(cut)) {
                lineEnd = cut;
                continue;
            }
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
        widest = std::max(widest, metrics.horizontalAdvance(line));
    }
    return widest;
}

} // namespace ns_TextBreaks
