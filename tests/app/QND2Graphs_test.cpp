// End to end: the real QND2 on a virtual X display, against the console simulator,
// with the temperature graph recorded open at the last quit. The window must come
// back at start-up, and once the first sample is stored it must show a line in the
// station location's colour. The window is read back from the X server as a user's
// screen shows it.

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>
#include <cstdio>
#include <string>

#include "app/qnd2_fixture.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

/// A private X server for one test; gone with the test (or with the test process).
class VirtualDisplay {
public:
    VirtualDisplay() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) {
            error_ = QStringLiteral("Xvfb is missing (scripts/install-deps installs it)");
            return;
        }
        // A server that has named its display but does not answer a client is tried
        // again: a user's screen that never came up is not what this test looks at.
        for (int attempt = 1; attempt <= 3 && display_.isEmpty(); ++attempt) start(xvfb);
        if (ok() && !error_.isEmpty()) std::fprintf(stderr, "%s", qPrintable(error_));
    }
    ~VirtualDisplay() {
        server_.kill();
        server_.waitForFinished(5000);
    }
    bool ok() const { return !display_.isEmpty(); }
    const QString& display() const { return display_; }
    const QString& error() const { return error_; }

    /// The server's state and what it printed, for a failure message.
    std::string describe() {
        QByteArray sockets;
        runProgram(QStringLiteral("ss"), {QStringLiteral("-xlp")}, {}, &sockets, nullptr, 10000);
        QByteArray x11;
        for (const QByteArray& line : sockets.split('\n'))
            if (line.contains("X11")) x11 += line + '\n';
        QByteArray clientErr;
        const int probe =
            runProgram(QStringLiteral("xdpyinfo"), {QStringLiteral("-display"), display_}, {},
                       nullptr, &clientErr, 10000);
        return QStringLiteral(
                   "Xvfb on %1 %2 (pid %3), xdpyinfo exit %4: %5\nXvfb said: %6\n"
                   "X sockets listening:\n%7")
            .arg(display_, server_.state() == QProcess::Running ? QStringLiteral("running")
                                                                : QStringLiteral("ended"))
            .arg(server_.processId())
            .arg(probe)
            .arg(QString::fromLocal8Bit(clientErr.trimmed()),
                 QString::fromLocal8Bit(server_.readAllStandardError()),
                 QString::fromLocal8Bit(x11))
            .toStdString();
    }

    /// The window with that title as the screen shows it; null when there is none.
    QImage window(const QString& title) const {
        // Found by its id: given a title no window has, the grabber would wait for a
        // click on the screen instead, holding the server.
        QByteArray info;
        if (runProgram(QStringLiteral("xwininfo"),
                       {QStringLiteral("-display"), display_, QStringLiteral("-name"), title}, {},
                       &info, nullptr, 30000) != 0) {
            return {};
        }
        const QRegularExpressionMatch id =
            QRegularExpression(QStringLiteral("Window id: (0x[0-9a-fA-F]+)"))
                .match(QString::fromLocal8Bit(info));
        if (!id.hasMatch() || !info.contains("IsViewable")) return {};
        QByteArray png;
        if (runProgram(QStringLiteral("import"),
                       {QStringLiteral("-display"), display_, QStringLiteral("-window"),
                        id.captured(1), QStringLiteral("png:-")},
                       {}, &png, nullptr, 30000) != 0) {
            return {};
        }
        return QImage::fromData(png, "PNG");
    }

private:
    void start(const QString& xvfb) {
        server_.kill();
        server_.waitForFinished(5000);
        server_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        // The server picks a free display and writes its number to standard output.
        server_.start(
            xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1600x1200x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp")});
        QByteArray out;
        while (!out.contains('\n') && server_.waitForReadyRead(20000)) out += server_.readAll();
        bool ok = false;
        const int number = out.trimmed().toInt(&ok);
        if (!ok) {
            error_ += QStringLiteral("Xvfb did not start: ") + QString::fromLocal8Bit(out) +
                      QString::fromLocal8Bit(server_.readAllStandardError()) + QLatin1Char('\n');
            return;
        }
        const QString display = QStringLiteral(":%1").arg(number);
        QByteArray probeErr;
        if (runProgram(QStringLiteral("xdpyinfo"), {QStringLiteral("-display"), display}, {},
                       nullptr, &probeErr, 30000) != 0) {
            error_ += QStringLiteral("Xvfb named %1 but a client could not connect: %2\n%3\n")
                          .arg(display, QString::fromLocal8Bit(probeErr.trimmed()),
                               QString::fromLocal8Bit(server_.readAllStandardError()));
            return;
        }
        display_ = display;
    }

    QProcess server_;
    QString display_;
    QString error_;
};

/// Pixels of the default colour of the station location's line (pure blue, drawn
/// at 80 % over the light background, and its antialiased edges).
int stationLinePixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.blue() > 150 && c.red() < 110 && c.green() < 110) ++count;
        }
    }
    return count;
}

class QND2Graphs : public QND2Test {};

}  // namespace

TEST_F(QND2Graphs, TheTemperatureGraphRecordedOpenComesBackAndDrawsTheFirstSample) {
    VirtualDisplay screen;
    ASSERT_TRUE(screen.ok()) << screen.error().toStdString();
    ASSERT_TRUE(startSimulator({{QStringLiteral("loop_interval_ms"), QStringLiteral("2000")},
                                {QStringLiteral("archive_records"), QStringLiteral("0")}}))
        << sim_.errorText().toStdString();
    const QString home = makeScratchFolder(QStringLiteral("qnd2-graphs-home"));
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
    ASSERT_TRUE(pollUntil([&] { return storedLines(home) >= 1; }, kSamplesLimit_ms)) << diagnosis();
    QImage shown;
    ASSERT_TRUE(pollUntil(
        [&] {
            shown = screen.window(title);
            return stationLinePixels(shown) >= 40;
        },
        kSamplesLimit_ms / 2))
        << "no line in the station location's colour (" << stationLinePixels(shown) << " pixels)\n"
        << diagnosis();
}

}  // namespace qnd::test
