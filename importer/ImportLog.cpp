#include "importer/ImportLog.h"

#include <QDir>
#include <QFileInfo>

namespace qnd::importer {

ImportLog::ImportLog(QString path, std::function<void(const QString&)> report)
    : path_(std::move(path)), report_(std::move(report)), file_(path_) {}

void ImportLog::open(const QByteArray& first_line) {
    const QString folder = QFileInfo(path_).absolutePath();
    if (!QDir().mkpath(folder)) {
        fail(QStringLiteral("its folder could not be made"));
        return;
    }
    // Unbuffered: every write reaches the file at once, so a failed one is seen where it
    // happens and the file holds what the window shows even if the program dies.
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        fail(file_.errorString());
        return;
    }
    writeLine(first_line);
    flush();
}

void ImportLog::writeLine(const QByteArray& bytes) {
    if (!file_.isOpen()) return;
    if (file_.write(bytes + '\n') != bytes.size() + 1) fail(file_.errorString());
}

void ImportLog::flush() {
    if (file_.isOpen() && !file_.flush()) fail(file_.errorString());
}

void ImportLog::close(const QByteArray& last_line) {
    writeLine(last_line);
    if (!file_.isOpen()) return;
    if (!file_.flush()) fail(file_.errorString());
    file_.close();
}

void ImportLog::fail(const QString& what) {
    if (file_.isOpen()) file_.close();
    if (reported_) return;
    reported_ = true;
    if (report_) {
        report_(QStringLiteral("The import log \"%1\" could not be written (%2). The import goes "
                               "on; its output is still shown in the log window.")
                    .arg(QDir::toNativeSeparators(path_), what));
    }
}

}  // namespace qnd::importer
