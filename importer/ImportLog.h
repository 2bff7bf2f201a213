#pragma once
// The importer's log file: every run's output appended to "importer_log.txt" in the
// importer's own folder under the user's home, never the working folder. Bytes are
// written as received (the script's own encoding); each line written ends in LF.
//
// A file that cannot be opened or written is reported once, through the handler
// given, and the run goes on without it: the log window still shows everything.
//
// Thread-safety: main thread only.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <functional>

namespace qnd::importer {

class ImportLog {
public:
    /// `report` is told, once, why the file could not be kept.
    ImportLog(QString path, std::function<void(const QString& why)> report);

    /// Opens the file for appending (creating it and its folder) and writes `line`.
    void open(const QByteArray& first_line);
    /// Writes `bytes` followed by a line end.
    void writeLine(const QByteArray& bytes);
    void flush();
    /// Writes `last_line` and closes the file.
    void close(const QByteArray& last_line);

    const QString& path() const { return path_; }

private:
    void fail(const QString& what);

    QString path_;
    std::function<void(const QString&)> report_;
    QFile file_;
    bool reported_ = false;
};

}  // namespace qnd::importer
