// Captions break only between words, in every language: the permitted breaks of Japanese, Chinese, German and
// English texts, the lines a width gives, a caption that keeps its column as wide as its widest word, and a button's
// two lines.
#include "AppTestSupport.h"

#include "C_WrappingButton.h"
#include "C_WrappingLabel.h"
#include "TextBreaks.h"

#include <QHBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace ns_TextBreaks;

QString u(const char *text)
{
    return QString::fromUtf8(text);
}

TEST(TextBreaks, ALineBreaksOnlyWhereAWordEnds)
{
    const struct {
        const char *text;
        QList<qsizetype> breaks;
    } cases[] = {
        // Qt's line breaking alone would also break between the kana of "サンプル".
        {"最新サンプル\nのみ", {1, 2, 8}},
        {"最新サンプルのみ", {1, 2, 6, 7}},
        {"しきい値以上のサンプルを表示", {1, 2, 3, 4, 5, 6, 7, 11, 12, 13}},
        {"仅显示最新样本", {1, 2, 3, 4, 5, 6}},
        {"RCS-Wert für die Anwendung", {4, 9, 13, 17}},
        {"Max. Winkel [Grad]: 18", {5, 12, 20}},
        {"Show only\nlatest samples", {5, 17}},
        {"Gefiltertes", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(breakPositions(u(c.text)), c.breaks);
    }
    EXPECT_EQ(unbreakablePieces(u("最新サンプル\nのみ")), (QStringList{u("最"), u("新"), u("サンプル"), u("の"), u("み")}));
    EXPECT_EQ(unbreakablePieces(u("Show only\nlatest samples")),
              (QStringList{u("Show"), u("only"), u("latest"), u("samples")}));
}

// At every width from the widest word up, the lines keep the text's words whole, in order, each line within the
// width unless one word alone is wider, and break only where the text permits.
TEST(TextBreaks, EveryWidthGivesLinesOfWholeWordsWithinIt)
{
    AppTest::ensureApplication();
    const QFontMetrics metrics{QFont()};
    const char *const texts[] = {
        "最新サンプル\nのみ", "古いサンプル\nも表示", "しきい値以上のサンプルを表示",
        "コントローラーが応答しません。応答を待っています（停止で取得を終了します）", "仅显示\n最新样本",
        "RCS-Wert für die Anwendung", "Erweiterte Diagramme anzeigen", "Show only\nlatest samples",
    };
    for (const char *raw : texts) {
        const QString text = u(raw);
        const QStringList pieces = unbreakablePieces(text);
        const int widest = widestPiece(text, metrics);
        const int whole = widestLine(text.split(QLatin1Char('\n')), metrics);
        for (int width = widest - 5; width <= whole + 5; ++width) {
            SCOPED_TRACE(std::string(raw) + " at " + std::to_string(width));
            const QStringList lines = wrappedLines(text, metrics, width);
            // The same pieces, in order: no word is cut, none lost.
            QStringList again;
            for (const QString &line : lines) {
                again.append(unbreakablePieces(line));
                if (unbreakablePieces(line).size() > 1) {
                    EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
                }
            }
            EXPECT_EQ(again, pieces);
            if (width >= whole) {
                EXPECT_EQ(lines, text.split(QLatin1Char('\n')));  // its own lines where they fit
            }
        }
    }
    // Just as wide as "最新サンプル": the line does not take the next kana, and never a part of the word.
    const QString latest = u("最新サンプルのみ");
    EXPECT_EQ(wrappedLines(latest, metrics, metrics.horizontalAdvance(u("最新サンプル"))),
              (QStringList{u("最新サンプル"), u("のみ")}));
    EXPECT_EQ(wrappedLines(latest, metrics, metrics.horizontalAdvance(u("サンプル"))),
              (QStringList{u("最新"), u("サンプル"), u("のみ")}));
}

// A caption in a column squeezed below its widest word keeps that word whole: the column stays as wide as "サンプル",
// and the painted lines break only beside it.
TEST(WrappingLabel, ACaptionKeepsItsColumnAsWideAsItsWidestWord)
{
    AppTest::ensureApplication();
    QWidget row;
    auto *layout = new QHBoxLayout(&row);
    auto *caption = new C_WrappingLabel(&row);
    caption->setText(u("最新サンプル\nのみ"));
    auto *other = new QWidget(&row);
    other->setMinimumWidth(10);
    layout->addWidget(caption, 1);
    layout->addWidget(other, 100);
    row.resize(60, 200);
    row.show();
    QApplication::processEvents();
    const QFontMetrics metrics = caption->fontMetrics();
    const int word = metrics.horizontalAdvance(u("サンプル"));
    EXPECT_GE(caption->contentsRect().width(), word);
    EXPECT_EQ(caption->minimumSizeHint().width(), word + caption->contentsMargins().left() +
                                                      caption->contentsMargins().right());
    EXPECT_EQ(caption->shownText(), u("最新\nサンプル\nのみ"));
    EXPECT_GE(caption->height(), 3 * metrics.lineSpacing());

    // Narrower than the whole line but wider than the word: "サンプル" goes whole to the next line.
    caption->setText(u("最新サンプルのみ"));
    caption->resize(metrics.horizontalAdvance(u("最新サンプ")) - 1, 100);
    EXPECT_EQ(caption->shownText(), u("最新\nサンプル\nのみ"));
    EXPECT_EQ(caption->heightForWidth(caption->width()), 3 * metrics.lineSpacing());
}

TEST(WrappingButton, TwoLinesBreakBetweenWords)
{
    AppTest::ensureApplication();
    C_WrappingButton button;
    button.setText(u("しきい値以上のサンプルを表示"));
    button.resize(button.minimumSizeHint().width(), button.minimumSizeHint().height());
    const QStringList lines = button.shownText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.join(QString()), button.text());
    EXPECT_TRUE(breakPositions(button.text()).contains(lines.front().size())) << button.shownText().toStdString();
}

} // namespace
