#pragma once
// The import window: runs the import script over the chosen path and follows its
// output lines (file counts, file names, status, errors, backups, progress) until the
// script ends or is aborted; then it says how the run ended and offers Quit.
//
// The run: `Run` starts "python3 <script> <path>" and the arguments that say where
// the data goes, as an argument list, polls it once, and switches the poll timer on. Each tick
// polls the child; its output goes to the log (window and file) first and then to the line
// protocol. The tick that finds the child finished ends the run: the bar goes to 100 unless it was
// aborted, the waiting lines and the unterminated rest are acted on, the timer stops and the log
// file gets its end line.
//
// Closing the window during a run aborts the run (its end written to the log) and
// quits; closing it afterwards quits.
//
// Thread-safety: main thread only.

#include <QByteArray>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <memory>

#include "importer/EnhancedShell.h"
#include "importer/ImportRunState.h"
#include "importer/PollTimer.h"

class QLabel;
class QMenuBar;
class QProgressBar;
class QPushButton;

namespace qnd::importer {

class ImporterApp;

class ImportWindow : public QMainWindow {
public:
    /// Made hidden, at the first choice of a path; opens the log file with its start
    /// line.
    ImportWindow(ImporterApp& app, QString script_path, std::unique_ptr<PollTimer> timer,
                 int kill_grace_ms, QMenuBar* menu_bar);

    /// The path the script will get, as one argument.
    void SetFileToProcess(const QString& path) { file_to_process_ = path; }
    const QString& fileToProcess() const { return file_to_process_; }
    /// The script's arguments after the path (where the data goes).
    void setScriptArguments(QStringList arguments) { script_arguments_ = std::move(arguments); }
    const QStringList& scriptArguments() const { return script_arguments_; }
    void Run();
    /// A piece of the script's output, after the log has it.
    void DataBack(const QByteArray& chunk);
    void Timer1_Action();
    void abort();
    /// Aborts a run in progress and ends it at once; nothing when none runs.
    void endRun();
    void showLog();
    void quit();

    const ImportRunState& state() const { return state_; }
    const EnhancedShell& shell() const { return shell_; }
    bool timerActive() const { return timer_->isActive(); }

    QLabel* label(const char* name) const;
    QProgressBar* progressBar() const { return progress_bar_; }
    QPushButton* abortButton() const { return abort_button_; }
    QPushButton* logButton() const { return log_button_; }
    QPushButton* quitButton() const { return ok_button_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showState();

    ImporterApp& app_;
    const QString script_path_;
    std::unique_ptr<PollTimer> timer_;
    EnhancedShell shell_;
    ImportRunState state_;
    QString file_to_process_;
    QStringList script_arguments_;
    bool run_ended_ = false;

    QLabel* file_count_;
    QLabel* file_;
    QLabel* status_;
    QLabel* number_of_errors_;
    QLabel* backed_up_files_;
    QLabel* import_finished_;
    QPushButton* abort_button_;
    QProgressBar* progress_bar_;
    QPushButton* log_button_;
    QPushButton* ok_button_;
};

}  // namespace qnd::importer
