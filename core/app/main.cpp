// The process entry of QND2: signals, the application, one QND2 per home, the
// system's sleep and wake notices, then the controller's start-up stages.

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QScopeGuard>
#include <chrono>
#include <csignal>
#include <cstdio>

#include "core/app/TimingOverrides.h"
#include "core/controller/QNDController.h"
#include "core/log/ConsoleTrace.h"
#include "core/windows/NoDisplay.h"
#include "core/windows/StandardWindowFactory.h"
#include "imaging/windows/CameraControlsDialog.h"
#include "platform/AllocatorPools.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/EndSignals.h"
#include "platform/InstanceLock.h"
#include "platform/PowerNotices.h"
#include "platform/SettingsCatalogue.h"
#include "platform/capture/CaptureSourceFactory.h"

namespace {

/// A reason QND2 cannot start, on the error stream and, where someone can see it,
/// in a message box.
void tellTheUser(const QString& text) {
    const QByteArray line = text.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
    std::fflush(stderr);
    if (noDisplayToShowWindows()) return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("QND"), text, QMessageBox::Ok);
    box.exec();
}

/// Takes the home's lock; false when QND2 must not run (the user has been told).
bool takeTheHomesLock(qnd::InstanceLock& instance) {
    const qnd::Result<bool> locked = instance.acquire();
    if (!locked.ok()) {
        tellTheUser(QStringLiteral("QND cannot start: %1").arg(locked.status.message()));
        return false;
    }
    if (locked.value) return true;
    const QString who = instance.holderPid() > 0
                            ? QStringLiteral(" (process %1)").arg(instance.holderPid())
                            : QString();
    const QString what = instance.askHolderToComeForward()
                             ? QStringLiteral("Its window has been brought to the front.")
                             : QStringLiteral("It did not answer the request to show its window.");
    tellTheUser(QStringLiteral("QND is already running for this home folder%1, on the data in "
                               "%2. A second one would store every sample twice, so this one "
                               "quits. %3")
                    .arg(who, QFileInfo(instance.lockFilePath()).absolutePath(), what));
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // Before any thread starts. The threads are mostly idle, so one shared pool
    // costs no waiting worth measuring and keeps memory a pool per thread held.
    qnd::limitAllocatorPools(1);
    // A closed pipe or an ended child process must never end the program. Child
    // exits keep their default (not ignored), so that child processes are still
    // waited for and their exit codes read.
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGCHLD, SIG_DFL);

    // The build number is stored at the first start, before anything else is
    // written: a settings file without it was cut short.
    qnd::Defaults::setStandardProgram(QStringLiteral("QND2"), {qnd::setting::buildNumber.name()});
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QND2"));
    // Desktops match the windows to the desktop entry by this name under Wayland, and
    // by the application name (the X11 window class, StartupWMClass) under X11.
    QApplication::setDesktopFileName(QStringLiteral("com.quillmoor.qnd.QND2"));
    QApplication::setOrganizationName(QStringLiteral("Quillmoor"));
    // The program runs unattended: closing its windows does not quit it.
    QApplication::setQuitOnLastWindowClosed(false);

    // SIGINT, SIGTERM and SIGHUP quit in order, as the menu's Quit does. Made before
    // the home's lock and the controller so that it outlives both: a repeated signal
    // while they go must not end the process with the lock still held.
    QNDController* quitter = nullptr;
    qnd::EndSignals endSignals([&quitter](int) {
        if (quitter) quitter->QNDQuit();
    });

    // Only the end-to-end tests shorten timings; a faster clock is said out loud.
    const TimingOverrides timings = TimingOverrides::fromEnvironment();
    // Static: worker threads may still ask for the time while the program ends.
    static const std::unique_ptr<qnd::Clock> fasterClock = timings.makeClock();
    if (fasterClock) {
        qnd::Clock::setShared(fasterClock.get());
        std::fprintf(stderr, "QND: the clock runs %g times as fast (QND_CLOCK_RATE).\n",
                     *timings.clockRate);
    }

    // Before anything reads or writes the data folder or the settings.
    qnd::InstanceLock instance(QStringLiteral("QND2"));
    if (!takeTheHomesLock(instance)) return 1;

    // The controller is headless; its windows come from the program's factory.
    StandardWindowFactory windows;
    QNDController::Setup setup;
    setup.windows = &windows;
    setup.dataFolderMadeAtStart = instance.madeDataFolder();
    // The camera the web cam reads; the older back-end shows the device's own
    // controls in a dialog.
    setup.captureSources = [](bool useOldCode) -> std::unique_ptr<qnd::capture::CaptureSource> {
        return qnd::capture::makeCaptureSource(
            useOldCode, qnd::Clock::shared(), [](const QString& line) { QNDLog(line); },
            [](const QList<qnd::capture::ControlInfo>& controls,
               const std::function<void(quint32, qint32)>& apply) {
                return qnd::imaging::CameraControlsDialog::run(controls, apply);
            });
    };
    // A user who asks again to end while the program quits does not wait for the
    // quit's pause; what the quit stores and stops it still does.
    setup.quitPause = [&endSignals](double seconds) {
        const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::duration<double>(seconds));
        if (endSignals.waitForAnother(limit)) {
            QNDLog(
                QStringLiteral("QND was asked again to end: it stores its data and quits "
                               "without waiting."));
        }
    };
    timings.applyTo(setup);
    QNDController controller(std::move(setup));

    quitter = &controller;
    const auto forgetQuitter = qScopeGuard([&quitter] { quitter = nullptr; });
    if (const qnd::Status started = endSignals.start(); !started.ok()) {
        std::fprintf(stderr, "QND: %s Signals end the program without its orderly quit.\n",
                     started.message().toLocal8Bit().constData());
    }

    // A later start on this home asks for our window.
    if (const qnd::Status listening = instance.listen([&controller] { controller.comeForward(); });
        !listening.ok()) {
        std::fprintf(stderr, "QND: %s A second start cannot bring this one's window forward.\n",
                     listening.message().toLocal8Bit().constData());
    }

    qnd::PowerNotices notices;
    // Runs on without them (no system bus): sampling matters more than surviving a sleep.
    controller.registerForSleepAndWake(notices);
    controller.init();
    controller.awakeFromNib();
    // A quit during start-up (a signal, a question answered with Quit) has already
    // shut down in order; the event loop would not see it any more.
    if (controller.shuttingDown()) return 0;
    return QApplication::exec();
}
