// The process entry of QNDClient: its own settings file, the gauges window with its
// panel, the preferences window, and the controller that finds QND2's data server on
// the network and feeds the panel from it. Console lines go to the error stream.

#include <QApplication>
#include <csignal>
#include <cstdio>
#include <memory>

#include "client/ClientSettings.h"
#include "client/QNDClientController.h"
#include "client/app/ClientActions.h"
#include "client/app/GaugesWindow.h"
#include "client/app/PreferencesWindow.h"
#include "client/panel/ClientGaugePanel.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/DnsSd.h"
#include "platform/EndSignals.h"

namespace {

void writeConsoleLine(const QString& line) {
    const QByteArray bytes = line.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

qnd::client::PreferenceValues shownValues(const qnd::client::ClientPrefs& prefs) {
    qnd::client::PreferenceValues values;
    values.units = prefs.units;
    values.windSpeed = prefs.windUnits;
    values.height = prefs.heightUnits;
    values.shadows = prefs.shadows != 0;
    values.blueThermometers = prefs.blueThermometers != 0;
    values.showSolar = prefs.showSolar != 0;
    values.maxF = prefs.tempGaugeMaxF;
    values.maxC = prefs.tempGaugeMaxC;
    return values;
}

}  // namespace

int main(int argc, char** argv) {
    // A server that closes the connection first must never end the program.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(qnd::client::setting::kClientProgram));
    // Desktops match the windows to the desktop entry by this name under Wayland, and
    // by the application name (the X11 window class, StartupWMClass) under X11.
    QApplication::setDesktopFileName(QStringLiteral("com.quillmoor.qnd.QNDClient"));
    qnd::Defaults::setStandardProgram(QString::fromLatin1(qnd::client::setting::kClientProgram));
    qnd::Defaults& settings = qnd::Defaults::standard();
    qnd::client::setting::registerClientDefaults(settings);

    qnd::SystemClock clock;
    const std::unique_ptr<qnd::dnssd::Session> dnssd = qnd::dnssd::makeAvahiSession();
    qnd::client::ClientGaugePanel panel(settings, clock);

    // The windows reach the controller through these; it exists before any can be used.
    std::unique_ptr<qnd::client::QNDClientController> controller;
    std::unique_ptr<qnd::client::PreferencesWindow> prefsWindow;
    qnd::client::ClientActions actions;
    actions.resetMinMax = [&] { controller->resetMinMax(); };
    actions.showCC = [&] { controller->showCC(); };
    actions.showPrefs = [&] { prefsWindow->showWith(shownValues(controller->showPrefs())); };
    actions.setUnits = [&](int units, int windSpeed, int height) {
        controller->setUnits(units, windSpeed, height);
    };
    actions.setMiscPrefs = [&](bool shadows, bool blue, int maxF, int maxC) {
        static_cast<void>(controller->setMiscPrefs(shadows, blue, maxF, maxC));
    };
    actions.setShowSolarGauges = [&](bool show) { controller->setShowSolarGauges(show); };

    qnd::client::GaugesWindow gaugesWindow(panel, settings, actions);
    prefsWindow = std::make_unique<qnd::client::PreferencesWindow>(actions);
    controller = std::make_unique<qnd::client::QNDClientController>(
        *dnssd, panel, gaugesWindow, settings, clock, writeConsoleLine);
    // SIGINT, SIGTERM and SIGHUP end the program as closing its window does, with its
    // settings written.
    qnd::EndSignals endSignals([](int) { QApplication::quit(); });
    if (const qnd::Status started = endSignals.start(); !started.ok()) {
        writeConsoleLine(QStringLiteral("QNDClient: %1 Signals end the program without its "
                                        "orderly end.")
                             .arg(started.message()));
    }
    gaugesWindow.show();
    controller->start();
    const int status = QApplication::exec();
    static_cast<void>(settings.synchronize());
    return status;
}
