/*
 * Puts the store's reads and writes through the safe file layer and reports each write's status
 * together with whether the file was missing beforehand. Only the append inspects existing
 * contents, to choose what goes ahead of the new bytes.
 */
#include "store/StoreFileIO.h"

#include <QFile>
#include <QFileInfo>

#include "platform/SafeFile.h"

namespace storeio {

namespace {

// Shares the caller's memory without copying, so the result must not outlive `bytes`.
QByteArray view(std::string_view bytes) {
    return QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

qnd::Result<QByteArray> readWholeFile(const QString& path) {
    return qnd::safefile::readWhole(path);
}

WriteOutcome replaceFile(const QString& path, std::string_view bytes) {
    WriteOutcome outcome;
    // Tested before the write, which may itself create the file; it stays true even if that write
    // fails.
    outcome.created = !QFileInfo::exists(path);
    const qnd::Status written = qnd::safefile::writeWhole(path, view(bytes));
    outcome.status = written;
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
        // When the last byte can't be read, the call ends with nothing written.
        if (!file.open(QIODevice::ReadOnly) || !file.seek(info.size() - 1) ||
            file.read(&last, 1) != 1) {
            outcome.status = qnd::Status::ioError(
                QStringLiteral("Couldn't append to \"%1\": %2").arg(path, file.errorString()));
            return outcome;
        }
        // With '\n' as terminator, a file ending in "ab" gains one '\n' before the new bytes; one
        // ending in '\n' gains none.
        if (last != terminator) lead = QByteArray(1, terminator);
    }
    // One append, so a failure takes back the lead together with the new bytes.
    const qnd::Status written =
        qnd::safefile::append(path, lead.isEmpty() ? view(bytes) : lead + view(bytes));
    outcome.status = written;
    return outcome;
}

}  // namespace storeio
