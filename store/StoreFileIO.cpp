#include "store/StoreFileIO.h"

#include <QFile>
#include <QFileInfo>

#include "platform/SafeFile.h"

namespace storeio {

namespace {

QByteArray view(std::string_view bytes) {
    return QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

ReadStatus readWholeFile(const QString& path, QByteArray& out, QString* reason) {
    qnd::Result<QByteArray> read = qnd::safefile::readWhole(path);
    if (read.status.isNotFound()) return ReadStatus::Missing;
    if (!read.ok()) {
        out.clear();
        if (reason) *reason = read.status.message();
        return ReadStatus::Unreadable;
    }
    out = std::move(read.value);
    return ReadStatus::Ok;
}

WriteOutcome replaceFile(const QString& path, std::string_view bytes) {
    WriteOutcome outcome;
    outcome.created = !QFileInfo::exists(path);
    const qnd::Status written = qnd::safefile::writeWhole(path, view(bytes));
    outcome.ok = written.ok();
    outcome.error = written.message();
    return outcome;
}

WriteOutcome appendToFile(const QString& path, std::string_view bytes,
                          std::string_view prefixWhenNew, char terminator) {
    WriteOutcome outcome;
    const QFileInfo info(path);
    outcome.created = !info.exists();
    QByteArray lead;
    if (!info.exists() || info.size() == 0) {
        lead = view(prefixWhenNew);
    } else if (info.isFile()) {
        QFile file(path);
        char last = terminator;
        if (!file.open(QIODevice::ReadOnly) || !file.seek(info.size() - 1) ||
            file.read(&last, 1) != 1) {
            outcome.error =
                QStringLiteral("Couldn't append to \"%1\": %2").arg(path, file.errorString());
            return outcome;
        }
        if (last != terminator) lead = QByteArray(1, terminator);
    }
    // One append, so a failure takes back the lead together with the new bytes.
    const qnd::Status written =
        qnd::safefile::append(path, lead.isEmpty() ? view(bytes) : lead + view(bytes));
    outcome.ok = written.ok();
    outcome.error = written.message();
    return outcome;
}

}  // namespace storeio
