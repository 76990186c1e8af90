// Captions break only between words, in every language: the permitted breaks of Japanese, Chinese, German and
// English texts (the Chinese and Japanese ones where their translation marks them, "|" in these cases), the lines a
// width gives, a caption that keeps its column as wide as its widest word, and a button's two lines; the marks are
// never shown, nor read to a screen reader.
#include "AppTestSupport.h"
#include "HangGuard.h"

#include "C_WrappingButton.h"
#include "C_WrappingLabel.h"
#include "TextBreaks.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QHBoxLayout>
#include <QRegularExpression>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

using namespace ns_TextBreaks;

// The text with each "|" as the break mark of a translation.
QString u(const char *text)
{
    return QString::fromUtf8(text).replace(QLatin1Char('|'), kBreakMark);
}

TEST(TextBreaks, ALineBreaksOnlyWhereAWordEnds)
{
    const struct {
        const char *text;
        QList<qsizetype> breaks; // in the text as shown, without its marks
    } cases[] = {
        // Qt's word boundaries lie between every two kanji and kana: unmarked, a run of them is one word.
        {"最新サンプル\nのみ", {}},
        {"最新|サンプル\nの|み", {2, 8}},
        {"しきい値以上のサンプルを表示", {}},
        {"しきい値|以上の|サンプルを|表示", {4, 7, 12}},
        {"仅显示最新样本", {}},
        {"仅|显示|最新|样本", {1, 3, 5}},
        // Beside Latin words and spaces, the spaces break as in any language.
        {"アプリ用 RCS 値", {5, 9}},
        {"最小|距離 [cm]: ", {2, 5}},
        {"コントローラーが|応答しません。|応答を", {8, 15}},
        {"RCS-Wert für die Anwendung", {4, 9, 13, 17}},
        {"Max. Winkel [Grad]: 18", {5, 12, 20}},
        {"Show only\nlatest samples", {5, 17}},
        {"Gefiltertes", {}},
        // A mark at either end or twice in a row breaks nothing more.
        {"|最新||サンプル|", {2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(breakPositions(u(c.text)), c.breaks);
    }
    EXPECT_EQ(unbreakablePieces(u("最新|サンプル\nのみ")), (QStringList{u("最新"), u("サンプル"), u("のみ")}));
    EXPECT_EQ(unbreakablePieces(u("Show only\nlatest samples")),
              (QStringList{u("Show"), u("only"), u("latest"), u("samples")}));
    EXPECT_EQ(withoutMarks(u("最新|サンプル\nの|み")), QString::fromUtf8("最新サンプル\nのみ"));
}

// As a screen reader reads a caption: one line without marks, its line break gone between two Chinese or Japanese
// characters and a blank elsewhere.
TEST(TextBreaks, OnOneLineACaptionReadsWithoutMarksOrLineBreaks)
{
    EXPECT_EQ(asOneLine(u("最新|サンプル\nの|み")), QString::fromUtf8("最新サンプルのみ"));
    EXPECT_EQ(asOneLine(u("接受\n距离")), QString::fromUtf8("接受距离"));
    EXPECT_EQ(asOneLine(u("Show only\nlatest samples")), QStringLiteral("Show only latest samples"));
    EXPECT_EQ(asOneLine(u("RCS\n値")), QString::fromUtf8("RCS 値"));
    EXPECT_EQ(asOneLine(u("取得|開始")), QString::fromUtf8("取得開始"));
    EXPECT_EQ(asOneLine(u("\nData persistence\n")), QStringLiteral("Data persistence"));
}

// What a screen reader is told of a wrapping caption and button: the text as shown, on one line, without marks;
// the button still pressed through its action.
TEST(WrappingLabel, AScreenReaderReadsTheTextWithoutItsMarks)
{
    AppTest::ensureApplication();
    QWidget window;
    auto *label = new C_WrappingLabel(&window);
    label->setText(u("古い|サンプル\nも|表示"));
    auto *button = new C_WrappingButton(&window);
    button->setText(u("取得|開始"));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&clicks] { ++clicks; });
    QAccessibleInterface *caption = QAccessible::queryAccessibleInterface(label);
    QAccessibleInterface *start = QAccessible::queryAccessibleInterface(button);
    ASSERT_NE(caption, nullptr);
    ASSERT_NE(start, nullptr);
    EXPECT_EQ(caption->text(QAccessible::Name), QString::fromUtf8("古いサンプルも表示"));
    EXPECT_EQ(caption->role(), QAccessible::StaticText);
    EXPECT_EQ(start->text(QAccessible::Name), QString::fromUtf8("取得開始"));
    EXPECT_EQ(start->role(), QAccessible::Button);
    // The name follows the text.
    button->setText(u("取得|停止"));
    EXPECT_EQ(start->text(QAccessible::Name), QString::fromUtf8("取得停止"));
    // A name given to the widget is its name.
    button->setAccessibleName(QStringLiteral("Stop"));
    EXPECT_EQ(start->text(QAccessible::Name), QStringLiteral("Stop"));
    ASSERT_NE(start->actionInterface(), nullptr);
    start->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(QTest::qWaitFor([&clicks] { return clicks == 1; }, Corvane::Testing::kHangGuardMs));
    // "&" marks a mnemonic, "&&" is one "&", as in Qt's own names of buttons.
    button->setText(QStringLiteral("&Save && close"));
    button->setAccessibleName(QString());
    EXPECT_EQ(start->text(QAccessible::Name), QStringLiteral("Save & close"));
}

// At every width from the widest word up, the lines keep the text's words whole, in order, each line within the
// width unless one word alone is wider, and break only where the text permits.
TEST(TextBreaks, EveryWidthGivesLinesOfWholeWordsWithinIt)
{
    AppTest::ensureApplication();
    const QFontMetrics metrics{QFont()};
    // clang-format off
    const char *const texts[] = {
        "最新|サンプル\nのみ", "古い|サンプル\nも|表示", "しきい値|以上の|サンプルを|表示",
        "コントローラーが|応答しません。|応答を|待っています|（停止で|取得を|終了します）", "仅|显示\n最新|样本",
        "RCS-Wert für die Anwendung", "Erweiterte Diagramme anzeigen", "Show only\nlatest samples",
    };
    // clang-format on
    for (const char *raw : texts) {
        const QString text = u(raw);
        const QStringList pieces = unbreakablePieces(text);
        const int widest = widestPiece(text, metrics);
        const int whole = widestLine(text.split(QLatin1Char('\n')), metrics);
        const QString shown = withoutMarks(text);
        for (int width = widest - 5; width <= whole + 5; ++width) {
            SCOPED_TRACE(std::string(raw) + " at " + std::to_string(width));
            const QStringList lines = wrappedLines(text, metrics, width);
            // Each line is made of whole pieces, in their order, and the lines hold them all: no word is cut, none
            // lost.
            const auto letters = [](QString text) { return text.remove(QRegularExpression(QStringLiteral("\\s"))); };
            qsizetype next = 0;
            for (const QString &line : lines) {
                EXPECT_FALSE(line.contains(kBreakMark));
                QString built;
                const qsizetype first = next;
                while (next < pieces.size() && built.size() < letters(line).size()) {
                    built += letters(pieces[next++]);
                }
                EXPECT_EQ(built, letters(line));
                if (next - first > 1) {
                    EXPECT_LE(metrics.horizontalAdvance(line), width) << line.toStdString();
                }
            }
            EXPECT_EQ(next, pieces.size());
            if (width >= whole) {
                EXPECT_EQ(lines, shown.split(QLatin1Char('\n'))); // its own lines where they fit
            }
        }
    }
    // Just as wide as "最新サンプル": the line does not take the next kana, and never a part of the word.
    const QString latest = u("最新|サンプル|のみ");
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
    caption->setText(u("最新|サンプル\nのみ"));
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
    EXPECT_EQ(caption->minimumSizeHint().width(),
              word + caption->contentsMargins().left() + caption->contentsMargins().right());
    EXPECT_EQ(caption->shownText(), u("最新\nサンプル\nのみ"));
    EXPECT_GE(caption->height(), 3 * metrics.lineSpacing());

    // Narrower than the whole line but wider than the word: "サンプル" goes whole to the next line.
    caption->setText(u("最新|サンプル|のみ"));
    caption->resize(metrics.horizontalAdvance(u("最新サンプ")) - 1, 100);
    EXPECT_EQ(caption->shownText(), u("最新\nサンプル\nのみ"));
    EXPECT_EQ(caption->heightForWidth(caption->width()), 3 * metrics.lineSpacing());
}

TEST(WrappingButton, TwoLinesBreakBetweenWords)
{
    AppTest::ensureApplication();
    C_WrappingButton button;
    button.setText(u("しきい値|以上の|サンプルを|表示"));
    button.resize(button.minimumSizeHint().width(), button.minimumSizeHint().height());
    const QStringList lines = button.shownText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines.join(QString()), withoutMarks(button.text()));
    EXPECT_TRUE(breakPositions(button.text()).contains(lines.front().size())) << button.shownText().toStdString();
    // Wide enough for the whole text: one line, without its marks.
    button.resize(button.sizeHint());
    EXPECT_EQ(button.shownText(), QString::fromUtf8("しきい値以上のサンプルを表示"));
}

} // namespace
