// The notice laid over a chart: across the top of the chart, above it, letting clicks through, following its size.
#include "AppTestSupport.h"
#include "ScreenReaderRecord.h"

#include "C_ChartNotice.h"
#include "TextBreaks.h"

#include <QAccessible>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(ChartNotice, LiesOverTheTopOfItsChartAndFollowsItsSize)
{
    AppTest::ensureApplication();
    QWidget frame;
    frame.resize(400, 300);
    auto *chart = new QWidget(&frame);
    chart->resize(frame.size());
    C_ChartNotice notice(&frame);
    frame.show();
    EXPECT_FALSE(notice.isVisible());
    // Its words as the translation marks them.
    notice.showNotice(
        QString::fromUtf8("コントローラーが|応答しません。|応答を|待っています|（停止で|取得を|終了します）")
            .replace(QLatin1Char('|'), ns_TextBreaks::kBreakMark));
    EXPECT_TRUE(notice.isVisible());
    EXPECT_TRUE(QRect(0, 0, 400, 300).contains(notice.geometry()));
    EXPECT_GE(notice.width(), 400 - 2 * 8);
    EXPECT_GE(notice.height(), notice.heightForWidth(notice.width()));
    // Drawn over the chart, made before it.
    EXPECT_EQ(frame.childAt(notice.geometry().center()), chart); // it lets the clicks through to the chart
    EXPECT_EQ(frame.children().constLast(), &notice);

    frame.resize(250, 300);
    QApplication::processEvents();
    EXPECT_EQ(notice.geometry(), notice.placeIn(QSize(250, 300)));
    EXPECT_TRUE(QRect(0, 0, 250, 300).contains(notice.geometry()));
    notice.hideNotice();
    EXPECT_FALSE(notice.isVisible());
}

// A screen reader says a notification as it comes into view: each notice comes into view as it is given, also one
// that takes the place of another, named by its words on one line; the same notice again says nothing new.
TEST(ChartNotice, EachNoticeComesIntoViewAsANotification)
{
    AppTest::ensureApplication();
    QWidget frame;
    frame.resize(400, 300);
    C_ChartNotice notice(&frame);
    frame.show();
    AppTest::ScreenReaderRecord said;
    said.watch(&notice);
    const QString waiting = QString::fromUtf8("コントローラーが|応答しません。|応答を|待っています")
                                .replace(QLatin1Char('|'), ns_TextBreaks::kBreakMark);
    const QString failed = QStringLiteral("Login refused by the controller");
    notice.showNotice(waiting);
    notice.showNotice(waiting);
    notice.showNotice(failed, C_ChartNotice::Tone::Failure);
    notice.hideNotice();
    notice.showNotice(failed, C_ChartNotice::Tone::Failure);
    const auto shown = said.of(AppTest::ScreenReaderRecord::Kind::Shown);
    ASSERT_EQ(shown.size(), 3u);
    const QString names[] = {QString::fromUtf8("コントローラーが応答しません。応答を待っています"), failed, failed};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shown[i].role, QAccessible::Notification);
        EXPECT_EQ(shown[i].name, names[i]);
        EXPECT_FALSE(shown[i].state.invisible);
    }
}

} // namespace
