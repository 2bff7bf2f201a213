/*
 * Runs a script as a child process and turns its output into the labels and bar of one window. The
 * constructor lays out the controls and sets the shell's handlers; Run then starts the child and
 * the timer. Output found by a poll passes through the handlers to the log and to DataBack, which
 * feeds state_ and redraws from it. The end of a run is handled in Timer1_Action alone: abort only
 * closes the shell, and endRun calls the tick itself.
 */
#include "importer/windows/ImportWindow.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>

#include "importer/ImporterHost.h"
#include "importer/windows/FontScaledPlacement.h"
#include "importer/windows/ImporterApp.h"
#include "importer/windows/WindowFont.h"

namespace qnd::importer {

namespace {

// The import script runs on the interpreter the system finds, given the script and
// the path as arguments: nothing in a path is ever read as a command.
const QString kInterpreter = QStringLiteral("python3");

/// A label at its designed place; a fixed text (not one the run fills in) must
/// show whole.
QLabel* addLabel(FontScaledPlacement& places, QWidget* parent, const char* name,
                 const QString& text, const QRect& place,
                 Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(alignment);
    places.add(label, place, !text.isEmpty());
    return label;
}

QPushButton* addButton(FontScaledPlacement& places, QWidget* parent, const char* name,
                       const QString& text, const QRect& place, bool enabled) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setEnabled(enabled);
    places.add(button, place, true);
    return button;
}

// An argument as a shell would need it, for showing the command in the log only.
QString shownArgument(const QString& argument) {
    // Characters outside this list bring on single quotes, and a single quote inside is closed,
    // escaped and reopened: it's becomes 'it'\''s'. An empty argument is shown as '' so that it
    // stays visible.
    static const QString plain =
        QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,=:@%");
    const bool needs_quotes =
        argument.isEmpty() ||
        std::any_of(argument.begin(), argument.end(), [](QChar c) { return !plain.contains(c); });
    if (!needs_quotes) return argument;
    QString quoted = argument;
    quoted.replace(QStringLiteral("'"), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace

// The caller makes the window before any run; the timer comes from outside and becomes this
// window's own. The line limit is taken from the caps here, once, so later changes to the caps
// would not reach state_.
ImportWindow::ImportWindow(ImporterApp& app, QString script_path, std::unique_ptr<PollTimer> timer,
                           int kill_grace_ms, QMenuBar* menu_bar)
    : app_(app),
      script_path_(std::move(script_path)),
      timer_(std::move(timer)),
      shell_(app.host(), kill_grace_ms),
      state_(app.caps().line_bytes) {
    setObjectName(QStringLiteral("ImportWindow"));
    setWindowTitle(QStringLiteral("Importer Status"));
    setFont(windowFont());
    setMenuBar(menu_bar);

    auto* content = new QWidget(this);
    setCentralWidget(content);
    // The window takes its size from the content, which gets a fixed size further down, so the
    // user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Needed only while the window is built: it holds plain pointers, and the widgets belong to
    // content.
    FontScaledPlacement places;
    file_count_ = addLabel(places, content, "FileCount_StaticText", state_.fileCountText(),
                           {31, 14, 539, 23}, Qt::AlignCenter);
    addLabel(places, content, "StaticText1", QStringLiteral("File in Progress:"),
             {20, 57, 100, 20});
    file_ = addLabel(places, content, "File_StaticText", QString(), {146, 57, 427, 20});
    addLabel(places, content, "StaticText2", QStringLiteral("Current Staus:"), {20, 89, 100, 20});
    status_ = addLabel(places, content, "Status_StaticText", QString(), {146, 89, 427, 20});
    addLabel(places, content, "Errors_StaticText", QStringLiteral("Number of Errors:"),
             {20, 121, 114, 20});
    number_of_errors_ = addLabel(places, content, "NumberOfErrors_StaticText", QStringLiteral("0"),
                                 {146, 121, 34, 20});
    addLabel(places, content, "BackedUp_Label", QStringLiteral("Backed-up files:"),
             {303, 121, 111, 20});
    backed_up_files_ = addLabel(places, content, "BackedUpFiles_StaticText", QStringLiteral("0"),
                                {426, 121, 52, 20});
    import_finished_ =
        addLabel(places, content, "ImportFinishedText", QStringLiteral("IMPORT ABORTED"),
                 {159, 158, 238, 20}, Qt::AlignCenter);
    import_finished_->setText(QStringLiteral("Import Finished"));
    QFont bold = import_finished_->font();
    bold.setBold(true);
    import_finished_->setFont(bold);
    import_finished_->hide();

    abort_button_ = addButton(places, content, "AbortPushButton", QStringLiteral("Abort!"),
                              {20, 187, 69, 20}, false);
    progress_bar_ = new QProgressBar(content);
    progress_bar_->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar has no text to fit. If it were measured, its size hint against a designed height of
    // 12 could stretch the whole window.
    places.add(progress_bar_, {101, 195, 296, 12}, false);
    progress_bar_->setRange(0, 100);
    progress_bar_->setValue(0);
    progress_bar_->setTextVisible(false);
    log_button_ = addButton(places, content, "LogButton", QStringLiteral("Show Log..."),
                            {409, 187, 90, 20}, true);
    ok_button_ = addButton(places, content, "OKPushButton", QStringLiteral("Quit"),
                           {511, 187, 69, 20}, false);
    // Laid out for the font the desktop gives, which may need more room than the
    // design's; the bold line is measured in its bold face.
    content->setFixedSize(places.apply({602, 227}));

    connect(abort_button_, &QPushButton::clicked, this, &ImportWindow::abort);
    connect(log_button_, &QPushButton::clicked, this, &ImportWindow::showLog);
    connect(ok_button_, &QPushButton::clicked, this, &ImportWindow::quit);

    // The timer stays off until Run has started a child, since endRun takes an active timer to
    // mean a run in progress.
    timer_->setActive(false);
    timer_->setTick([this] { Timer1_Action(); });
    // Both handlers do the same. The log gets the chunk before DataBack does, so a flush asked for
    // by state_ covers that chunk and a note about a cut line comes after the output it speaks of.
    shell_.setHandlers(
        [this](const QByteArray& chunk) {
            app_.add(chunk);
            DataBack(chunk);
        },
        [this](const QByteArray& chunk) {
            app_.add(chunk);
            DataBack(chunk);
        });
    app_.logFile().open("----------- START OF IMPORT -----------");
}

// Starts the child and leaves its end to the timer. A missing script file or a shell still running
// is refused before anything starts. If Execute fails, Run leaves quietly with the timer off,
// Abort disabled and no command in the log.
void ImportWindow::Run() {
    if (!QFileInfo(script_path_).isFile()) {
        refuse(app_.host(), QStringLiteral("No working scripts in application!!"), 1);
        return;
    }
    if (shell_.isRunning()) {
        refuse(app_.host(), QStringLiteral("Scripts already running?!"), 2);
        return;
    }
    // The script comes first because the interpreter takes it as its program; the path follows,
    // then the arguments for the targets. The list goes to the child as it is, and the quoted form
    // below is only for the log.
    const QStringList arguments = QStringList{script_path_, file_to_process_} + script_arguments_;
    if (!shell_.Execute(kInterpreter, arguments)) return;
    QString shown = kInterpreter;
    for (const QString& argument : arguments) shown += QLatin1Char(' ') + shownArgument(argument);
    app_.note(shown);
    // Early output is read now instead of at the first tick. A child that has already finished is
    // still ended by that tick, because only Timer1_Action does so.
    shell_.poll();
    timer_->setActive(true);
    abort_button_->setEnabled(true);
}

void ImportWindow::DataBack(const QByteArray& chunk) {
    const int cut_before = state_.cutLines();
    if (state_.dataBack(chunk)) app_.logFile().flush();
    // Noted only when the count leaves zero: a chunk taking it from 0 to 2 gives one note, and a
    // later step from 2 to 3 gives none.
    if (cut_before == 0 && state_.cutLines() > 0) {
        app_.note(QStringLiteral("(A line of the script's output was longer than %1 bytes: only "
                                 "its start was read.)")
                      .arg(state_.maxLineBytes()));
    }
    showState();
}

// Polls first, so that output still waiting reaches the log and state_ before the end is looked
// at. run_ended_ lets the closing steps run once, however often this is called afterwards.
void ImportWindow::Timer1_Action() {
    shell_.poll();
    if (!shell_.finished() || run_ended_) return;
    run_ended_ = true;
    abort_button_->setEnabled(false);
    const bool aborted = shell_.was_terminated();
    if (aborted) import_finished_->setText(QStringLiteral("IMPORT ABORTED"));
    import_finished_->show();
    ok_button_->setEnabled(true);
    // Finishing can still change the counts and texts, so the labels are redrawn after it. The log
    // file is closed last, behind all the output the poll brought.
    state_.finish(aborted);
    showState();
    timer_->setActive(false);
    app_.logFile().close("----------- END OF IMPORT -----------");
}

// Changes nothing in the window: the button, the closing text and the log's end line follow when
// Timer1_Action finds the shell finished.
void ImportWindow::abort() {
    shell_.Close();
}

void ImportWindow::showLog() {
    app_.showLog();
}

// The button is disabled first, so a second click cannot ask for the exit again.
void ImportWindow::quit() {
    ok_button_->setEnabled(false);
    app_.host().exitProgram(0);
}

// Looks the label up by the object name given in the constructor; the result is null when no label
// has that name.
QLabel* ImportWindow::label(const char* name) const {
    return findChild<QLabel*>(QString::fromLatin1(name));
}

void ImportWindow::showState() {
    file_count_->setText(state_.fileCountText());
    file_->setText(state_.fileText());
    status_->setText(state_.statusText());
    number_of_errors_->setText(QString::number(state_.numberOfErrors()));
    backed_up_files_->setText(QString::number(state_.numberOfBackedUpFiles()));
    progress_bar_->setValue(state_.progress());
}

// Run switches the timer on and the end of a run switches it off, so calling this twice, or before
// a run, does nothing. The tick is called by hand because the program may quit before the timer
// fires again.
void ImportWindow::endRun() {
    if (timer_->isActive()) {
        // A run in progress is aborted and ended in order, so the log keeps its end.
        abort();
        Timer1_Action();
    }
}

// The run is ended before the exit is asked for, so that the log's end line is written while the
// program is still up.
void ImportWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    endRun();
    app_.host().exitProgram(0);
}

}  // namespace qnd::importer
