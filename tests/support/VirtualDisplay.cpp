/*
 * Starts an X server, proves that a client can reach it, and reads its windows back by parsing the
 * output of command-line X tools. The constructor calls start() up to three times, and display_ is
 * filled in once a probe client has connected, so ok() means a usable display. Failed attempts add
 * their reasons to error_, which can therefore hold text even when a later attempt succeeded. The
 * queries each run a separate program against display_ and return an empty result when that
 * program fails.
 */
#include "support/VirtualDisplay.h"

#include <sys/prctl.h>

#include <QRegularExpression>
#include <QStandardPaths>
#include <csignal>
#include <cstdio>

#include "support/TestSupport.h"

namespace qnd::test {

VirtualDisplay::VirtualDisplay() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        error_ = QStringLiteral("Xvfb is missing (scripts/install-deps installs it)");
        return;
    }
    // A server that has named its display but does not answer a client is tried
    // again: a user's screen that never came up is not what this test looks at.
    for (int attempt = 1; attempt <= 3 && display_.isEmpty(); ++attempt) start(xvfb);
    // Success after a failed attempt passes the test, so the earlier trouble is printed to leave a
    // trace in its log.
    if (ok() && !error_.isEmpty()) std::fprintf(stderr, "%s", qPrintable(error_));
}
VirtualDisplay::~VirtualDisplay() {
    server_.kill();
    server_.waitForFinished(5000);
}

// Reading the server's standard error empties its buffer, so a second call reports what was
// printed since the first.
std::string VirtualDisplay::describe() {
    QByteArray sockets;
    runProgram(QStringLiteral("ss"), {QStringLiteral("-xlp")}, {}, &sockets, nullptr, 10000);
    QByteArray x11;
    for (const QByteArray& line : sockets.split('\n'))
        if (line.contains("X11")) x11 += line + '\n';
    QByteArray clientErr;
    const int probe = runProgram(QStringLiteral("xdpyinfo"), {QStringLiteral("-display"), display_},
                                 {}, nullptr, &clientErr, 10000);
    return QStringLiteral(
               "Xvfb on %1 %2 (pid %3), xdpyinfo exit %4: %5\nXvfb said: %6\n"
               "X sockets listening:\n%7")
        .arg(display_, server_.state() == QProcess::Running ? QStringLiteral("running")
                                                            : QStringLiteral("ended"))
        .arg(server_.processId())
        .arg(probe)
        .arg(QString::fromLocal8Bit(clientErr.trimmed()),
             QString::fromLocal8Bit(server_.readAllStandardError()), QString::fromLocal8Bit(x11))
        .toStdString();
}

QImage VirtualDisplay::window(const QString& title) const {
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
    // A window that exists but is not mapped has nothing on the screen to grab, so it counts as
    // absent.
    if (!id.hasMatch() || !info.contains("IsViewable")) return {};
    QByteArray png;
    if (runProgram(QStringLiteral("import"),
                   {QStringLiteral("-display"), display_, QStringLiteral("-window"), id.captured(1),
                    QStringLiteral("png:-")},
                   {}, &png, nullptr, 30000) != 0) {
        return {};
    }
    return QImage::fromData(png, "PNG");
}

void VirtualDisplay::start(const QString& xvfb) {
    // A server left from a failed attempt has to be gone first, since a QProcess that is still
    // running refuses another start. On the first attempt both calls have nothing to do.
    server_.kill();
    server_.waitForFinished(5000);
    // This runs in the child before the server program is loaded, and the setting survives the
    // load. The kernel then kills the server if the test process dies without reaching the
    // destructor.
    server_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // The server picks a free display and writes its number to standard output.
    server_.start(xvfb,
                  {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                   QStringLiteral("0"), QStringLiteral("1600x1200x24"), QStringLiteral("-nolisten"),
                   QStringLiteral("tcp")});
    // The number may arrive in pieces, so reading goes on to the line end: "9" followed by "9\n"
    // must become 99, not 9. Twenty seconds of silence or the server's end also stops the loop.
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
    if (runProgram(QStringLiteral("xdpyinfo"), {QStringLiteral("-display"), display}, {}, nullptr,
                   &probeErr, 30000) != 0) {
        error_ += QStringLiteral("Xvfb named %1 but a client could not connect: %2\n%3\n")
                      .arg(display, QString::fromLocal8Bit(probeErr.trimmed()),
                           QString::fromLocal8Bit(server_.readAllStandardError()));
        return;
    }
    // Set last, because a filled display_ ends the constructor's retries and makes ok() true.
    display_ = display;
}

QList<VirtualDisplay::TopLevel> VirtualDisplay::topLevels() const {
    QByteArray tree;
    if (runProgram(QStringLiteral("xwininfo"),
                   {QStringLiteral("-display"), display_, QStringLiteral("-root"),
                    QStringLiteral("-children")},
                   {}, &tree, nullptr, 30000) != 0) {
        return {};
    }
    // 0x400006 "Current Conditions": ("QNDClient" "QNDClient")  720x419+0+0  +0+0
    static const QRegularExpression line(
        QStringLiteral("^\\s*0x[0-9a-fA-F]+ \"(.*)\": \\(\"([^\"]*)\" \"([^\"]*)\"\\)"),
        QRegularExpression::MultilineOption);
    // The line shown above yields the title "Current Conditions" with "QNDClient" as both instance
    // and class. A window without a class is listed with empty parentheses, which the pattern does
    // not match.
    QList<TopLevel> found;
    auto it = line.globalMatch(QString::fromLocal8Bit(tree));
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        found.append({m.captured(1), m.captured(2), m.captured(3)});
    }
    return found;
}

}  // namespace qnd::test
