#include "importer/EnhancedShell.h"

#include <QTimer>

#include "importer/ImporterHost.h"

namespace qnd::importer {

EnhancedShell::EnhancedShell(ImporterHost& host, int kill_grace_ms)
    : host_(host), kill_grace_ms_(kill_grace_ms) {
    process_.setProcessChannelMode(QProcess::MergedChannels);
    connect(&process_, &QProcess::finished, this, [this] { exited_ = true; });
    connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        start_failure_ = QStringLiteral("ERROR: could not start %1: %2\n")
                             .arg(program_, process_.errorString())
                             .toUtf8();
        exited_ = true;
    });
}

EnhancedShell::~EnhancedShell() {
    if (isRunning()) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

void EnhancedShell::setHandlers(ChunkHandler data_available, ChunkHandler completed) {
    data_available_ = std::move(data_available);
    completed_ = std::move(completed);
}

bool EnhancedShell::Execute(const QString& program, const QStringList& arguments) {
    if (command_in_progress_) {
        refuse(host_, QStringLiteral("Two commands executed at the same time!"), 3);
        return false;
    }
    if (isRunning()) {
        // A closed child still on its way out: a new one would share nothing with it,
        // but the process object can hold one child only.
        refuse(host_, QStringLiteral("Scripts already running?!"), 2);
        return false;
    }
    command_in_progress_ = true;
    terminated_ = false;
    exited_ = false;
    start_failure_.clear();
    program_ = program;
    process_.start(program, arguments, QIODevice::ReadWrite);
    // The script is never written to; an end of input lets one that reads it go on.
    process_.closeWriteChannel();
    return true;
}

void EnhancedShell::Close() {
    if (isRunning()) {
        process_.terminate();
        QTimer::singleShot(kill_grace_ms_, this, [this] {
            if (isRunning()) process_.kill();
        });
    }
    command_in_progress_ = false;
    terminated_ = true;
}

void EnhancedShell::poll() {
    if (!command_in_progress_) return;
    if (exited_) {
        const QByteArray rest = process_.readAll() + start_failure_;
        if (completed_) completed_(rest);
        command_in_progress_ = false;
        return;
    }
    if (process_.bytesAvailable() > 0) {
        const QByteArray chunk = process_.readAll();
        if (data_available_) data_available_(chunk);
    }
}

}  // namespace qnd::importer
