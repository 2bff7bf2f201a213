// The log window as the log's sink: what it shows, its font, trimming and drawing.

#include "core/windows/LogWindow.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "core/clocklog_fixture.h"
#include "core/log/LogManager.h"
#include "platform/Clock.h"
#include "support/CaseNames.h"

using namespace clocklog_test;

namespace {

// Feeds entries to a log window through a log manager, then compares its text, length, font,
// scroll position and drawn pixels with expected values. The fixture pins the time zone, locale
// and clock, so the stamps can be written out literally. The parameterised suite needs no log: it
// calls append and removeFront on a bare window.
class LogWindowTest : public ::testing::Test {
protected:
    LogWindowTest()
        : zone_("UTC"),
          locale_(QStringLiteral("en_US")),
          clock_(secondsAt("UTC", 2026, 12, 13, 15, 4, 5)),
          units_(QStringLiteral("timeUnitsMenu"), QStringLiteral("1")),
          copy_(QStringLiteral("CopyLogCB"), QStringLiteral("NO")) {
        log_.setClock(&clock_);
        log_.init(&window_, nullptr, nullptr);
    }

    // Members are built in this order and destroyed in reverse, so the log goes before the window
    // and the clock it holds pointers to.
    ScopedTimeZone zone_;
    LocaleTable locale_;
    qnd::ManualClock clock_;
    ScopedSetting units_, copy_;
    LogWindow window_;
    LogManager log_;
};

TEST_F(LogWindowTest, ShowsEveryEntryReadOnlyInTheLogFont) {
    log_.do_log_entry(QStringLiteral("first"));
    log_.do_log_entry(QString());
    log_.do_log_entry(QStringLiteral("third"));

    // The stamp begins with a line break and ends with two spaces. The empty second entry
    // therefore shows as a bare stamp, which puts two stamps in a row.
    const QString stamp = QStringLiteral("\n 15:04:05 13-Dec-2026:  ");
    EXPECT_EQ(window_.text(), stamp + "first" + stamp + stamp + "third");
    EXPECT_EQ(window_.length(), window_.text().size());
    EXPECT_TRUE(window_.textView()->isReadOnly());

    QTextCursor cursor(window_.textView()->document());
    cursor.movePosition(QTextCursor::End);
    EXPECT_DOUBLE_EQ(cursor.charFormat().font().pointSizeF(), 10.0);
    EXPECT_DOUBLE_EQ(window_.textView()->font().pointSizeF(), 10.0);
}

struct RemoveCase {
    const char* name;
    QString before;
    qsizetype remove;
    QString after;
};

using qnd::test::PrintTo;  // cases print as their names

class LogWindowRemoveTest : public ::testing::TestWithParam<RemoveCase> {};

TEST_P(LogWindowRemoveTest, RemovesCharactersFromTheFront) {
    const RemoveCase& c = GetParam();
    LogWindow window;
    window.append(c.before);
    window.removeFront(c.remove);
    EXPECT_EQ(window.text(), c.after);
    EXPECT_EQ(window.length(), c.after.size());
}

// In "\n abc\n def", removing 3 takes the break, the space and "a"; 5 stops just before the second
// break and 6 takes it too.
INSTANTIATE_TEST_SUITE_P(
    Remove, LogWindowRemoveTest,
    ::testing::Values(RemoveCase{"WithinALine", "\n abc\n def", 3, "bc\n def"},
                      // Line breaks count as one character each, as in the text.
                      RemoveCase{"AcrossLines", "\n abc\n def", 6, " def"},
                      RemoveCase{"EndingOnALineBreak", "\n abc\n def", 5, "\n def"},
                      RemoveCase{"MoreThanThereIs", "\n abc", 20, ""},
                      RemoveCase{"Nothing", "\n abc", 0, "\n abc"}),
    CaseName());

TEST_F(LogWindowTest, IsTrimmedFromTheFrontPast50000Characters) {
    const QString entry = QStringLiteral("\n 15:04:05 13-Dec-2026:  x");
    QString fill;
    for (int i = 0; fill.size() < 50001; ++i) fill += QStringLiteral("line %1\n").arg(i);
    // The entry is 26 characters long, so the fill is cut to 49975 and logging brings the total to
    // 50001. The trim then drops 20000 from the front, leaving 30001.
    fill.truncate(50001 - entry.size());
    window_.append(fill);

    log_.do_log_entry(QStringLiteral("x"));

    EXPECT_EQ(window_.length(), 30001);
    EXPECT_EQ(window_.text(), (fill + entry).mid(20000));
}

TEST_F(LogWindowTest, ScrollsToTheNewestEntryAndDraws) {
    window_.resize(300, 120);
    window_.show();
    for (int i = 0; i < 200; ++i) log_.do_log_entry(QStringLiteral("entry %1").arg(i));

    const auto* bar = window_.textView()->verticalScrollBar();
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    QImage image(window_.size(), QImage::Format_ARGB32);
    // A new QImage has undefined pixels, which could be counted as dark without this fill.
    image.fill(Qt::white);
    window_.render(&image);
    // Something besides the background was drawn: the entries' text.
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) dark += qGray(image.pixel(x, y)) < 128 ? 1 : 0;
    }
    EXPECT_GT(dark, 50);
}

}  // namespace
