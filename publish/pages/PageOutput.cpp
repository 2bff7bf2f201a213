/*
 * Writes a run's files under one folder and converts page text on its way in and out. save()
 * passes through ensureFolder() and checkName() before it writes, and each of the three logs its
 * own failure, so a caller need not log it again. readTemplate(), readCopiedFile() and toAscii()
 * use no state of the object, which keeps only its folder, its log and the list of written paths.
 */
#include "publish/pages/PageOutput.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

#include "platform/InputFile.h"
#include "platform/SafeFile.h"

namespace {

QString lookUp(const char* key) {
    return QCoreApplication::translate("CustomWebPagesThread", key);
}

/// The nearest existing folder at or above `path`, resolved through links.
QString canonicalExistingFolder(QString path) {
    // Climbs from a path that may not exist yet: with only /out present, /out/sub/x gives /out.
    // The parent test ends the climb at the top, where path() returns its own input.
    while (!path.isEmpty()) {
        const QFileInfo info(path);
        if (info.exists()) return info.canonicalFilePath();
        const QString parent = info.path();
        if (parent == path) break;
        path = parent;
    }
    return {};
}

}  // namespace

PageOutput::PageOutput(const QString& folder, Log log)
    : folder_(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')),
      log_(std::move(log)) {}

qnd::Status PageOutput::ensureFolder() {
    if (QFileInfo(folder_).isDir() || QDir().mkpath(folder_)) return {};
    const QString text =
        lookUp("***Error*** Couldn't make directory for temporary custom web files. Path was: %@")
            .replace(QLatin1String("%@"), folder_);
    log_(text);
    return qnd::Status::ioError(text);
}

qnd::Status PageOutput::checkName(const QString& name) {
    bool safe =
        !name.isEmpty() && !QDir::isAbsolutePath(name) && !name.startsWith(QLatin1Char('~'));
    if (safe) {
        const QStringList parts = name.split(QLatin1Char('/'));
        for (const QString& part : parts) {
            if (part == QLatin1String("..")) safe = false;
        }
    }
    if (safe) {
        // A link inside the output folder must not lead a page out of it.
        const QString root = QFileInfo(folder_).canonicalFilePath();
        const QString parent = canonicalExistingFolder(QFileInfo(pathOf(name)).path());
        // The slash added to the root keeps a neighbour such as /out2 from passing as a folder
        // inside /out. A missing folder has an empty canonical path, so the comparison needs the
        // folder to exist; save() makes it first.
        if (!root.isEmpty() && !parent.isEmpty() && parent != root &&
            !parent.startsWith(root + QLatin1Char('/')))
            safe = false;
    }
    if (safe) return {};
    const QString text =
        lookUp("***Error*** Refused a file name that leads out of the custom web folder: %@")
            .replace(QLatin1String("%@"), name);
    log_(text);
    return qnd::Status::invalidData(text);
}

qnd::Status PageOutput::save(const QByteArray& data, const QString& name) {
    if (qnd::Status made = ensureFolder(); !made.ok()) return made;
    if (qnd::Status named = checkName(name); !named.ok()) return named;
    const QString path = pathOf(name);
    qnd::Status written = qnd::safefile::writeRegenerated(path, data);
    if (!written.ok()) {
        log_(lookUp("***Error*** Couldn't write temporary custom web file. File was: %@")
                 .replace(QLatin1String("%@"), path));
    } else {
        // Only a finished write is listed; a name saved twice is listed twice.
        written_.append(path);
    }
    return written;
}

qnd::Result<QByteArray> PageOutput::readCopiedFile(const QString& path) {
    return qnd::inputfile::read(path, kCopiedFileLimit_bytes);
}

qnd::Result<QString> PageOutput::readTemplate(const QString& path) {
    qnd::Result<QByteArray> bytes = qnd::inputfile::read(path, kTemplateLimit_bytes);
    if (!bytes.ok()) return {bytes.status, {}};
    const QByteArray& raw = bytes.value;
    // Four bytes are needed because the little-endian UTF-32 mark begins with the same FF FE as
    // the UTF-16 one.
    if (std::optional<QStringConverter::Encoding> bom =
            QStringConverter::encodingForData(raw.left(4))) {
        QStringDecoder decode(*bom, QStringConverter::Flag::ConvertInitialBom);
        QString text = decode(raw);
        // The mark itself is not part of the page.
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        return {{}, text};
    }
    // Stateless makes a sequence cut off at the end an error, not a remainder kept for a next
    // call. A page ending in the lone byte E9 therefore falls through to Latin-1, which has a
    // character for every byte.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(raw);
    if (!utf8.hasError()) return {{}, text};
    return {{}, QString::fromLatin1(raw)};
}

QByteArray PageOutput::toAscii(const QString& page) {
    QByteArray out;
    out.reserve(page.size());
    for (qsizetype i = 0; i < page.size(); ++i) {
        const QChar c = page.at(i);
        if (c.unicode() < 0x80) {
            out.append(static_cast<char>(c.unicode()));
            continue;
        }
        char32_t code = c.unicode();
        QString one(c);
        // A surrogate pair counts as one character, so an emoji gives one "?" and not two.
        if (c.isHighSurrogate() && i + 1 < page.size() && page.at(i + 1).isLowSurrogate()) {
            code = QChar::surrogateToUcs4(c, page.at(i + 1));
            one.append(page.at(++i));
        }
        if (QChar::category(code) == QChar::Other_Format) continue;
        if (QChar::category(code) == QChar::Mark_NonSpacing) continue;
        const QString plain = one.normalized(QString::NormalizationForm_KD);
        QByteArray ascii;
        bool foreign = false;
        for (const QChar p : plain) {
            if (p.unicode() < 0x80) {
                ascii.append(static_cast<char>(p.unicode()));
            } else if (QChar::category(p.unicode()) != QChar::Mark_NonSpacing) {
                // One part without an ASCII form discards the whole character: "é" splits into "e"
                // and a mark and gives "e", but "½" splits into 1, U+2044 and 2 and gives "?", not
                // "12".
                foreign = true;
                break;
            }
        }
        out.append(foreign || ascii.isEmpty() ? QByteArray("?") : ascii);
    }
    return out;
}
