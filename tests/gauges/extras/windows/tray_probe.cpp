// A program that shows one tray reading the way QND2 does, for the tray tests: it
// draws the temperature of a fake location whose newest sample has the validation
// given, hands it to the display, and prints what it did:
//   LOG <the display's log line>
//   MODE tray | window
//   WINDOWICON <r> <g> <b>   (window mode: the colour of the icon's opaque pixels)
//   DONE                     (nothing more will be printed)
// then waits, showing the icon, until it is ended (at most two minutes).
//
//   gauges_tray_probe <validation>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QTimer>
#include <cstdio>

#include "gauges/extras/Aux_UI.h"
#include "gauges/extras/windows/DockIconDisplay.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/FakeExtrasHost.h"

namespace {

void say(const QString& line) {
    std::printf("%s\n", qPrintable(line));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: gauges_tray_probe <validation>\n");
        return 2;
    }
    qnd::Defaults defaults(QStringLiteral("%1/tray-probe-%2.conf")
                               .arg(QDir::tempPath())
                               .arg(QCoreApplication::applicationPid()));
    using namespace qnd::setting;
    for (const auto& key :
         {dockShowDewpoint, dockShowWindchill, dockShowPressure, dockShowWindspeed,
          dockShowWinddirection, dockShowPrecipitation, dockShowCurrent, dockShowTime}) {
        defaults.set(key, false);
    }
    defaults.set(dockShowTemperature, true);
    defaults.set(dockTextRed, 0.0f);
    defaults.set(dockTextGreen, 0.5f);
    defaults.set(dockTextBlue, 1.0f);

    qnd::test::FakeExtrasHost host;
    host.locations[0].values[1] = 21.5f;
    host.locations[0].validation = QByteArray(argv[1]).toInt();

    DockIconDisplay display([](const QString& line) { say(QStringLiteral("LOG ") + line); });
    Aux_UI aux(&host, defaults);
    aux.setSink(&display);
    aux.set_dock_icon();

    if (display.mode() == DockIconDisplay::Mode::Tray) {
        say(QStringLiteral("MODE tray"));
    } else {
        say(QStringLiteral("MODE window"));
        const QImage icon = QGuiApplication::windowIcon().pixmap(128, 128).toImage();
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                const QColor c = icon.pixelColor(x, y);
                if (c.alpha() == 255) {
                    say(QStringLiteral("WINDOWICON %1 %2 %3")
                            .arg(c.red())
                            .arg(c.green())
                            .arg(c.blue()));
                    y = icon.height();
                    break;
                }
            }
        }
    }
    say(QStringLiteral("DONE"));
    QFile::remove(defaults.filePath());
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);
    return app.exec();
}
