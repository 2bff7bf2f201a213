#pragma once
// The importer as a whole: the file selection window it opens with, the import window
// made at the first choice of a path, the log window and its text while closed, the
// log file, and the about box. Each window exists at most once.
//
// Everything the program asks of the desktop (message boxes, dialogs, ending) goes
// through the host, and the poll timer comes from the setup, so the whole program
// runs headless in tests.
//
// Thread-safety: main thread only.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringDecoder>
#include <memory>

#include "importer/ImportLog.h"
#include "importer/PollTimer.h"

class QMenuBar;

namespace qnd::importer {

class AboutWindow;
class FileSelectWindow;
class ImporterHost;
class ImportWindow;
class LogWindow;

/// The most of a run's output the importer keeps, whatever the script writes.
struct OutputCaps {
    qsizetype line_bytes = 64 * 1024;          ///< of one line, for the line protocol
    qsizetype window_bytes = 4 * 1024 * 1024;  ///< shown in the log window
    qsizetype file_bytes = 64 * 1024 * 1024;   ///< written to the log file
};

struct ImporterSetup {
    ImporterHost* host = nullptr;
    QString script_path;
    QString log_file_path;
    /// The home whose QND2 settings name the locations and the first unit choices.
    QString qnd2_home;
    PollTimerFactory make_poll_timer;
    /// How long an aborted script is given to leave before it is killed.
    int kill_grace_ms = 2000;
    OutputCaps caps;
};

class ImporterApp : public QObject {
public:
    explicit ImporterApp(ImporterSetup setup);
    ~ImporterApp() override;
    ImporterApp(const ImporterApp&) = delete;
    ImporterApp& operator=(const ImporterApp&) = delete;

    /// Shows the file selection window.
    void start();

    /// The import window, made hidden on first use.
    ImportWindow& importWindow();
    /// A chosen path for the import, a folder or a file.
    void setFileToProcess(const QString& path, bool folder);
    /// Asks where the data of the chosen path goes (the parts of a data export are
    /// read from the file) and, unless the file names them, the units its values are
    /// read in; hands the answer to the import window; false when the user cancelled.
    bool chooseTargets();
    /// Import: the import window shown and its run started.
    void import();

    /// A chunk of the script's output: to the log window's text, then to the log file,
    /// each up to its cap for the run; the first cut is noted in both.
    void add(const QByteArray& chunk);
    /// A line of the importer's own (the command it runs): to the window and the file.
    void note(const QString& line);
    /// Ends the program in order, as on a signal to end: a run in progress is aborted
    /// (its script ended, the log given its end line), then the program quits.
    void endProgram();
    /// Shows the log window, made when needed.
    void showLog();
    void showAbout();

    ImporterHost& host() const { return *setup_.host; }
    ImportLog& logFile() { return log_file_; }
    FileSelectWindow* fileSelectWindow() const { return file_select_window_.get(); }
    ImportWindow* existingImportWindow() const { return import_window_.get(); }
    LogWindow* logWindow() const { return log_window_.get(); }
    AboutWindow* aboutWindow() const { return about_window_.get(); }
    /// The log text kept while the log window is closed.
    const QString& logtext() const { return logtext_; }
    const OutputCaps& caps() const { return setup_.caps; }

private:
    LogWindow& ensureLogWindow();
    QMenuBar* makeMenuBar();

    ImporterSetup setup_;
    ImportLog log_file_;
    QString chosen_path_;
    bool chosen_folder_ = false;
    QString logtext_;
    // The output is UTF-8 cut at arbitrary bytes: a character split between two
    // chunks is put together again.
    QStringDecoder decoder_{QStringDecoder::Utf8};
    bool last_was_cr_ = false;
    qsizetype window_bytes_ = 0;  // output shown in the log window this run
    qsizetype file_bytes_ = 0;    // output written to the log file this run
    bool window_cut_ = false;     // the window's cap was reached, and said so
    bool file_cut_ = false;       // the file's cap was reached, and said so
    std::unique_ptr<FileSelectWindow> file_select_window_;
    std::unique_ptr<ImportWindow> import_window_;
    std::unique_ptr<LogWindow> log_window_;
    std::unique_ptr<AboutWindow> about_window_;
};

}  // namespace qnd::importer
