// The tray readings met for real: the probe program shows one reading under Xvfb on
// a private session bus. With a tray there (a StatusNotifierWatcher that reads the
// item's icon back) the reading is a tray item whose pixels carry the tint; without
// one it is the program's window icon, and the log says which.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <cstdlib>

#include "support/TestSupport.h"

namespace {

// The exit code stays -1 until the program has run, so a missing xvfb-run fails the callers' first
// check, with the reason in output. The lines come from standard output alone; output holds the
// error stream too.
struct TrayRun {
    int exitCode = -1;
    QStringList lines;
    QString output;

    // Gives the first match, or an empty string. Callers that split the result then find too few
    // parts and stop at their size check.
    QString lineStarting(const QString& prefix) const {
        for (const QString& line : lines) {
            if (line.startsWith(prefix)) return line;
        }
        return {};
    }
};

TrayRun runProbe(bool withTray, int validation) {
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    TrayRun run;
    if (xvfbRun.isEmpty()) {
        run.output = QStringLiteral("xvfb-run is missing (scripts/install-deps installs it)");
        return run;
    }
    // The commands nest: a virtual X server, a private bus inside it, then the peer, which gets
    // the probe's command line. The -a option picks a free display number, so runs side by side do
    // not collide.
    QStringList args{QStringLiteral("-a"),
                     QStringLiteral("dbus-run-session"),
                     QStringLiteral("--"),
                     QStringLiteral("env"),
                     QStringLiteral("QT_QPA_PLATFORM=xcb"),
                     QStringLiteral("/usr/bin/python3"),
                     QStringLiteral(QND_TRAY_PEER)};
    // Must come before the second "--", which parts the peer's own options from the probe's
    // command.
    if (!withTray) args << QStringLiteral("--no-watcher");
    args << QStringLiteral("--") << QStringLiteral(QND_TRAY_PROBE) << QString::number(validation);
    QByteArray out, err;
    run.exitCode = qnd::test::runProgram(xvfbRun, args, {}, &out, &err, 120000);
    run.output = QString::fromUtf8(out + err);
    run.lines = QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return run;
}

// The one colour of the fully opaque pixels of an ARGB32 big-endian pixmap, and
// how many there are.
struct Opaque {
    QColor colour;
    int count = 0;
    bool uniform = true;
};

// Bytes come as alpha, red, green, blue. Each colour is compared with the first opaque one,
// allowing 3 steps per channel. With no opaque pixel the result still says uniform, so callers
// must check the count as well.
Opaque opaquePixels(const QByteArray& argb) {
    Opaque found;
    for (qsizetype i = 0; i + 3 < argb.size(); i += 4) {
        // Plain char may be signed, and 255 would then read as -1 and never match.
        const auto a = static_cast<unsigned char>(argb[i]);
        // Partly clear pixels, such as smoothed glyph edges, say little about the text's colour
        // and are skipped.
        if (a != 255) continue;
        const QColor c(static_cast<unsigned char>(argb[i + 1]),
                       static_cast<unsigned char>(argb[i + 2]),
                       static_cast<unsigned char>(argb[i + 3]));
        if (found.count == 0) {
            found.colour = c;
        } else if (std::abs(c.red() - found.colour.red()) > 3 ||
                   std::abs(c.green() - found.colour.green()) > 3 ||
                   std::abs(c.blue() - found.colour.blue()) > 3) {
            found.uniform = false;
        }
        ++found.count;
    }
    return found;
}

::testing::AssertionResult near(const QColor& actual, const QColor& expected) {
    if (std::abs(actual.red() - expected.red()) <= 3 &&
        std::abs(actual.green() - expected.green()) <= 3 &&
        std::abs(actual.blue() - expected.blue()) <= 3) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << actual.name().toStdString() << " is not near " << expected.name().toStdString();
}

// The probe's fresh-reading colour (dockText 0, 0.5, 1) and red at 95 % over black.
const QColor kUserColour(0, 128, 255);
// 0.95 of 255 is 242.25, hence 242; the 0.5 of the colour above is 127.5, taken as 128. The
// tolerance in near covers either way of rounding.
const QColor kRed(242, 0, 0);

TEST(TrayReadings, ATrayShowsTheReadingTintedByTheNewestSample) {
    struct Case {
        int validation;
        QColor colour;
    };
    for (const Case& c : {Case{4, kUserColour}, Case{1, kRed}}) {
        const TrayRun run = runProbe(true, c.validation);
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        EXPECT_EQ(run.lineStarting(QStringLiteral("LOG ")),
                  QStringLiteral("LOG The readings show in the system tray."));
        // The word RESULT is part 0, followed by width, height and the pixels. Base64 contains no
        // spaces, so a good line always splits into four.
        const QStringList result =
            run.lineStarting(QStringLiteral("RESULT ")).split(QLatin1Char(' '));
        ASSERT_EQ(result.size(), 4) << run.output.toStdString();
        const int width = result[1].toInt();
        const int height = result[2].toInt();
        const QByteArray argb = QByteArray::fromBase64(result[3].toLatin1());
        ASSERT_GT(width, 0);
        // Four bytes for each pixel; this also shows that opaquePixels leaves no remainder unread.
        ASSERT_EQ(argb.size(), width * height * 4);
        const Opaque opaque = opaquePixels(argb);
        EXPECT_GT(opaque.count, 20) << "validation " << c.validation;
        EXPECT_TRUE(opaque.uniform) << "validation " << c.validation;
        EXPECT_TRUE(near(opaque.colour, c.colour)) << "validation " << c.validation;
    }
}

// Validation 16 must give the user's colour here, as 4 does with a tray, and 1 gives red in both
// modes.
TEST(TrayReadings, WithoutATrayTheWindowIconShowsTheReadingAndTheLogSaysSo) {
    struct Case {
        int validation;
        QColor colour;
    };
    for (const Case& c : {Case{16, kUserColour}, Case{1, kRed}}) {
        const TrayRun run = runProbe(false, c.validation);
        ASSERT_EQ(run.exitCode, 0) << run.output.toStdString();
        // The whole filtered list is compared, so a second log line fails the test too, which
        // lineStarting would not notice.
        EXPECT_EQ(run.lines.filter(QStringLiteral("LOG ")),
                  QStringList{QStringLiteral(
                      "LOG No system tray: the readings show as the program's window icon.")});
        EXPECT_EQ(run.lineStarting(QStringLiteral("MODE ")), QStringLiteral("MODE window"));
        // The probe prints the colour of the first opaque pixel it meets and no line at all if
        // there is none, so the size check also catches an icon without opaque pixels.
        const QStringList rgb =
            run.lineStarting(QStringLiteral("WINDOWICON ")).split(QLatin1Char(' '));
        ASSERT_EQ(rgb.size(), 4) << run.output.toStdString();
        EXPECT_TRUE(near(QColor(rgb[1].toInt(), rgb[2].toInt(), rgb[3].toInt()), c.colour))
            << "validation " << c.validation;
    }
}

}  // namespace
