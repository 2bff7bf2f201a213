/*
 * Drives a whole importer from a test, with scripted answers in place of dialogs and, unless
 * real_timer is set, a timer stepped by hand. The first call that reaches app() builds and starts
 * the importer from the fixture's fields, so script, caps, kill_grace_ms and real_timer must be
 * set before it. A test then usually queues a path through importFile() and steps the run with
 * runToEnd().
 */
#include "importer/importer_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QUuid>

#include "importer/windows/FileSelectWindow.h"
#include "importer/windows/ImportWindow.h"
#include "support/TestSupport.h"

namespace qnd::importer::test {

// An empty queue and a queued empty string both give a cancel, but only the latter uses up an
// entry.
std::optional<QString> RecordingHost::nextAnswer() {
    if (answers.empty()) return std::nullopt;
    const QString answer = answers.front();
    answers.pop_front();
    if (answer.isEmpty()) return std::nullopt;
    return answer;
}

// log_path is built from work, which is declared before it and so is initialised first.
ImporterTest::ImporterTest()
    : work(qnd::test::makeScratchFolder(QUuid::createUuid().toString(QUuid::Id128))),
      log_path(work + QStringLiteral("/home/Library/Application Support/QNDImporter/"
                                     "importer_log.txt")) {
    script = work + QStringLiteral("/no-script.py");
}

ImporterTest::~ImporterTest() {
    app_.reset();
    // Windows whose deletion was deferred go now, before the next test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void ImporterTest::useScript(const QString& name) {
    script = work + QLatin1Char('/') + name;
    // QFile::copy does not overwrite, so a copy left from an earlier call has to go first.
    QFile::remove(script);
    ASSERT_TRUE(QFile::copy(
        qnd::test::sourceDir() + QStringLiteral("/tests/importer/scripts/") + name, script));
}

ImporterApp& ImporterTest::app() {
    if (!app_) {
        ImporterSetup setup;
        setup.host = &host;
        setup.script_path = script;
        setup.log_file_path = log_path;
        setup.qnd2_home = work + QStringLiteral("/home");
        setup.kill_grace_ms = kill_grace_ms;
        setup.caps = caps;
        if (!real_timer) {
            setup.make_poll_timer = [this] {
                auto made = std::make_unique<ManualPollTimer>();
                // A borrowed pointer, taken before ownership passes on with the return; it is
                // valid only while the importer keeps the timer.
                timer = made.get();
                return made;
            };
        }
        app_ = std::make_unique<ImporterApp>(std::move(setup));
        app_->start();
    }
    return *app_;
}

ImportWindow& ImporterTest::importWindow() {
    return app().importWindow();
}

void ImporterTest::importFile(const QString& path) {
    // The path joins the back of the queue, so an answer still waiting there would be taken first.
    host.answers.push_back(path);
    app().fileSelectWindow()->selectFile();
    app().fileSelectWindow()->importChosen();
}

bool ImporterTest::runToEnd() {
    // Fetched before the wait, since this may build the app and thereby set timer.
    ImportWindow& window = importWindow();
    return qnd::test::waitUntil(
        [&] {
            if (timer != nullptr) timer->fire();
            return !window.timerActive();
        },
        30000);
}

bool ImporterTest::waitForChildGone() {
    return qnd::test::waitUntil([&] { return !importWindow().shell().isRunning(); }, 30000);
}

void ImporterTest::destroyApp() {
    // Cleared first, so that no later step fires a timer destroyed with the app.
    timer = nullptr;
    app_.reset();
}

QByteArray ImporterTest::logFileBytes() const {
    return qnd::test::readFile(log_path);
}

QStringList metricUnitArguments() {
    return {QStringLiteral("--unit"), QStringLiteral("Temperature=C"),
            QStringLiteral("--unit"), QStringLiteral("Dewpoint=C"),
            QStringLiteral("--unit"), QStringLiteral("Wind speed=km/h"),
            QStringLiteral("--unit"), QStringLiteral("Pressure=mb"),
            QStringLiteral("--unit"), QStringLiteral("Precipitation=mm")};
}

QByteArray ImporterTest::commandLine(const QString& path) const {
    // Must match metricUnitArguments() in order and values; only the wind argument is quoted, for
    // its space.
    return ("python3 " + script + " " + path +
            " --unit Temperature=C --unit Dewpoint=C --unit 'Wind speed=km/h' --unit Pressure=mb "
            "--unit Precipitation=mm")
        .toUtf8();
}

}  // namespace qnd::importer::test
