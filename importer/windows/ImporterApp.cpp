/*
 * Owns the importer's windows and its log, and passes choices and output between them. start shows
 * the selection window, whose actions call back here: a path is stored and handed to the import
 * window, chooseTargets adds the script arguments, and import runs the script with both. Output
 * returns through add, which feeds the log window and the log file under separate byte limits.
 * Windows are made when first needed, and the log's text moves between logtext_ and the log window
 * as that window closes and is made again.
 */
#include "importer/windows/ImporterApp.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "importer/ImportTargets.h"
#include "importer/ImporterHost.h"
#include "importer/windows/AboutWindow.h"
#include "importer/windows/FileSelectWindow.h"
#include "importer/windows/FirstPlace.h"
#include "importer/windows/ImportWindow.h"
#include "importer/windows/LogWindow.h"
#include "importer/windows/MenuBar.h"

namespace qnd::importer {
namespace {

void placeFirst(QWidget& window) {
    // A window not yet given a size takes the one its layout asks for when shown.
    const QSize size = window.testAttribute(Qt::WA_Resized) ? window.size() : window.sizeHint();
    // Without a primary screen the window keeps the place and size it has.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.setGeometry(firstPlace(size, screen->availableGeometry()));
}

}  // namespace

ImporterApp::ImporterApp(ImporterSetup setup)
    : setup_(std::move(setup)), log_file_(setup_.log_file_path, [this](const QString& why) {
          const QByteArray line = why.toLocal8Bit() + '\n';
          std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
          // Told from the event loop, never from inside a poll of the running script.
          QTimer::singleShot(0, this, [this, why] { host().showMessage(why); });
      }) {}

// Both windows call back into this object, so they are destroyed here, while its members still
// exist.
ImporterApp::~ImporterApp() {
    // The log window reports its text to this object when closed; it goes first.
    log_window_.reset();
    import_window_.reset();
}

void ImporterApp::start() {
    if (!file_select_window_) {
        FileSelectActions actions;
        actions.setFileToProcess = [this](const QString& path, bool folder) {
            setFileToProcess(path, folder);
        };
        actions.chooseTargets = [this] { return chooseTargets(); };
        actions.import = [this] { import(); };
        actions.quit = [this] { host().exitProgram(0); };
        file_select_window_ =
            std::make_unique<FileSelectWindow>(host(), std::move(actions), makeMenuBar());
        placeFirst(*file_select_window_);
    }
    file_select_window_->show();
}

// Making the window also opens the log file, so callers that must not start a log, such as
// endProgram, look at import_window_ directly. The setup's timer factory is used when there is
// one.
ImportWindow& ImporterApp::importWindow() {
    if (!import_window_) {
        std::unique_ptr<PollTimer> timer =
            setup_.make_poll_timer ? setup_.make_poll_timer() : std::make_unique<QtPollTimer>(200);
        import_window_ = std::make_unique<ImportWindow>(*this, setup_.script_path, std::move(timer),
                                                        setup_.kill_grace_ms, makeMenuBar());
        placeFirst(*import_window_);
    }
    return *import_window_;
}

void ImporterApp::setFileToProcess(const QString& path, bool folder) {
    chosen_path_ = path;
    chosen_folder_ = folder;
    importWindow().SetFileToProcess(path);
}

// Builds a proposal from the stored path, lets the host ask, and turns the answer into script
// arguments, those for locations before those for units. A folder has no parts read from it and
// names no units. On cancel the import window keeps the arguments it had.
bool ImporterApp::chooseTargets() {
    const LocationNames names = qnd2LocationNames(setup_.qnd2_home);
    const QStringList parts = chosen_folder_ ? QStringList() : exportPartNames(chosen_path_);
    ImportTargets proposed = proposedTargets(parts, chosen_folder_, names);
    // A file that names its units is read in them; the others start at QND2's own.
    if (!chosen_folder_) proposed.units.named = namedUnits(chosen_path_);
    proposed.units.chosen = qnd2UnitChoices(setup_.qnd2_home);
    const std::optional<ImportTargets> chosen = host().chooseTargets(proposed, names);
    if (!chosen) return false;
    importWindow().setScriptArguments(scriptArguments(*chosen, names) +
                                      unitArguments(chosen->units));
    return true;
}

void ImporterApp::import() {
    ImportWindow& window = importWindow();
    window.show();
    window.Run();
}

// The two limits are counted apart, so a full window does not stop the file. With a window limit
// of 4194304 and 4194300 bytes shown, a chunk of 10 adds 4 bytes and the notice, and later chunks
// skip the window. A chunk that fits exactly is not a cut; the next one with any bytes is.
void ImporterApp::add(const QByteArray& chunk) {
    if (!window_cut_) {
        const qsizetype room = setup_.caps.window_bytes - window_bytes_;
        const qsizetype shown = std::min(chunk.size(), room);
        QString text = decoder_.decode(QByteArrayView(chunk).first(shown));
        // The text area starts a new line at CR and at LF alike: a CR LF pair, even one
        // cut between two chunks, is shown as one line end.
        if (last_was_cr_ && text.startsWith(QLatin1Char('\n'))) text.remove(0, 1);
        if (!text.isEmpty()) last_was_cr_ = text.endsWith(QLatin1Char('\r'));
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        window_bytes_ += shown;
        if (shown < chunk.size()) {
            window_cut_ = true;
            text += QStringLiteral(
                        "\n(The log window shows the first %1 bytes of the script's output; the "
                        "rest is in the log file %2.)\n")
                        .arg(setup_.caps.window_bytes)
                        .arg(log_file_.path());
        }
        ensureLogWindow().appendText(text);
    }
    if (!file_cut_) {
        const qsizetype room = setup_.caps.file_bytes - file_bytes_;
        if (chunk.size() <= room) {
            log_file_.writeLine(chunk);
            file_bytes_ += chunk.size();
        } else {
            file_cut_ = true;
            log_file_.writeLine(chunk.first(room));
            // note counts against neither limit, so this line still reaches the file that has just
            // been filled, and the window even if that is full too.
            note(QStringLiteral("(The log file keeps the first %1 bytes of the script's output "
                                "in a run; the rest was left out.)")
                     .arg(setup_.caps.file_bytes));
        }
    }
}

void ImporterApp::note(const QString& line) {
    ensureLogWindow().appendText(line + QLatin1Char('\n'));
    log_file_.writeLine(line.toUtf8());
}

void ImporterApp::endProgram() {
    // The pointer is tested instead of calling importWindow(), which would make a window and open
    // a log just to quit.
    if (import_window_) import_window_->endRun();
    host().exitProgram(0);
}

void ImporterApp::showLog() {
    LogWindow& window = ensureLogWindow();
    window.show();
    window.raise();
}

void ImporterApp::showAbout() {
    if (!about_window_) about_window_ = std::make_unique<AboutWindow>();
    about_window_->show();
    about_window_->raise();
}

// A new window starts with the text kept from the last one, and logtext_ is then cleared because
// the window now holds it. On close the text comes back and the pointer is released, so the next
// call makes a fresh window. Making it does not show it, so output can collect unseen.
LogWindow& ImporterApp::ensureLogWindow() {
    if (!log_window_) {
        log_window_ = std::make_unique<LogWindow>(logtext_, [this](const QString& text) {
            logtext_ = text;
            // Destroyed once its close has run to the end.
            log_window_.release()->deleteLater();
        });
        logtext_.clear();
    }
    return *log_window_;
}

// Each window gets a menu bar of its own, because a QMainWindow takes ownership of the bar it is
// given.
QMenuBar* ImporterApp::makeMenuBar() {
    return buildMenuBar(
        nullptr, [this] { host().exitProgram(0); }, [this] { showAbout(); });
}

}  // namespace qnd::importer
