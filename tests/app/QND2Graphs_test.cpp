// End to end: the real QND2 on a virtual X display, against the console simulator,
// in a home that holds the last two hours of the station's readings and has the
// temperature graph recorded open at the last quit. The window must come back at
// start-up and draw those readings as a line in the station location's colour, and
// the line must go on to the live readings as they are stored. The window is read
// back from the X server as a user's screen shows it.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QImage>
#include <algorithm>
#include <ostream>
#include <string>

#include "app/qnd2_fixture.h"
#include "support/TestSupport.h"
#include "support/VirtualDisplay.h"

namespace qnd::test {
namespace {

/// Where a picture shows the station location's line: the pixels of its default
/// colour (pure blue, drawn at 80 % over the light background, and its antialiased
/// edges), and the columns and rows they span.
struct LineExtent {
    int pixels = 0;
    int columns = 0;
    int rows = 0;
};

LineExtent stationLine(const QImage& image) {
    LineExtent line;
    int left = image.width();
    int right = -1;
    int top = image.height();
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() <= 150 || c.red() >= 110 || c.green() >= 110) continue;
            ++line.pixels;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    if (line.pixels > 0) {
        line.columns = right - left + 1;
        line.rows = bottom - top + 1;
    }
    return line;
}

std::ostream& operator<<(std::ostream& os, const LineExtent& line) {
    return os << line.pixels << " pixels over " << line.columns << " columns and " << line.rows
              << " rows";
}

class QND2Graphs : public QND2Test {};

}  // namespace

TEST_F(QND2Graphs, TheTemperatureGraphRecordedOpenComesBackAndDrawsItsReadings) {
    // Stored readings far below the live ones: the live minutes show as the line's
    // climb at its right end.
    constexpr float kStored_C = 5.0f;
    VirtualDisplay screen;
    ASSERT_TRUE(screen.ok()) << screen.error().toStdString();
    ASSERT_TRUE(startSimulator({{QStringLiteral("loop_interval_ms"), QStringLiteral("2000")},
                                {QStringLiteral("archive_records"), QStringLiteral("0")},
                                {QStringLiteral("temp_mean_c"), QStringLiteral("25")},
                                {QStringLiteral("temp_swing_c"), QStringLiteral("0")},
                                {QStringLiteral("rain_peak_mm_per_hour"), QStringLiteral("0")}}))
        << sim_.errorText().toStdString();
    const QString home = makeScratchFolder(QStringLiteral("qnd2-graphs-home"));
    // Two hours of readings up to two minutes ago: a station that was quit a moment
    // ago, with no gap worth filling from its archive.
    const QDateTime last = QDateTime::currentDateTime().addSecs(-120);
    const int written = writeStoredReadings(home, last.addSecs(-119 * 60), last, kStored_C);
    ASSERT_GT(written, 100);
    SettingsList settings = quietSettings();
    settings.append({QStringLiteral("TempGraphWinOpen"), QStringLiteral("YES")});
    settings.append({QStringLiteral("controllerWinOpen"), QStringLiteral("NO")});
    ASSERT_TRUE(writeSettings(home, settings));
    qnd_.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    qnd_.setEnvironment(QStringLiteral("DISPLAY"), screen.display());
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();

    const QString title = QStringLiteral("Outside Temperature");

    ASSERT_TRUE(pollUntil([&] { return !screen.window(title).isNull(); }, kStartUpLimit_ms))
        << "the temperature graph window did not come back\n"
        << screen.describe() << diagnosis();
    // Two hours are a twelfth of a day's graph; the few live minutes a test waits
    // for are a column or two of it.
    QImage shown;
    ASSERT_TRUE(pollUntil(
        [&] {
            shown = screen.window(title);
            return stationLine(shown).columns >= shown.width() / 24;
        },
        kStartUpLimit_ms))
        << "no line of the stored readings in the station location's colour (" << stationLine(shown)
        << " in " << shown.width() << "x" << shown.height() << ")\n"
        << diagnosis();

    ASSERT_TRUE(pollUntil([&] { return storedLines(home) > written; }, kSamplesLimit_ms))
        << diagnosis();
    ASSERT_TRUE(pollUntil(
        [&] {
            shown = screen.window(title);
            return stationLine(shown).rows >= shown.height() / 6;
        },
        kSamplesLimit_ms / 2))
        << "the line does not climb to the live readings (" << stationLine(shown) << " in "
        << shown.width() << "x" << shown.height() << ")\n"
        << diagnosis();
}

}  // namespace qnd::test
