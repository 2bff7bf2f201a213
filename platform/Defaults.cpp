#include "platform/Defaults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/CFormat.h"
#include "platform/Paths.h"
#include "platform/SafeFile.h"

namespace qnd {

namespace {
Q_LOGGING_CATEGORY(lcSettings, "qnd.settings")

QMutex standardMutex;
QString standardProgram = QStringLiteral("QND2");
QStringList standardRequiredKeys;

// The shortest C-locale text that reads back as the same number ("0.8", "30",
// "1700000000.5"); a float keeps the digits of a float, not of its double widening.
template <typename T>
QString shortestText(T value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return QString::fromLatin1(buffer, static_cast<qsizetype>(result.ptr - buffer));
}

QString numberText(const QVariant& v) {
    if (v.typeId() == QMetaType::Float) return shortestText(v.toFloat());
    return shortestText(v.toDouble());
}

QString quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

// Why the bytes of a settings file are not settings, or an empty text when they are.
// QSettings takes almost any bytes as keys and values, so the file is judged here: a
// file QSettings wrote, or one edited as text, is UTF-8 without control characters
// other than tabs and line ends, and each of its lines is blank, a ";" comment, a
// [section] or a key=value setting (a line ending in a backslash goes on in the
// next). These are the lines QSettings itself reports as a format error, but its
// status() cannot be relied on for that: it keeps files it parsed in a cache and
// reports no error for a file it finds there unchanged.
QString notSettingsReason(const QByteArray& bytes) {
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0) return QStringLiteral("it holds NUL bytes");
        if (u < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return QStringLiteral("it holds control characters");
    }
    if (!QByteArrayView(bytes).isValidUtf8()) return QStringLiteral("it is not UTF-8 text");
    // A byte-order mark some editors write is not part of the first line.
    const QByteArray text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    bool continued = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        const bool isContinuation = continued;
        continued = line.endsWith('\\');
        if (isContinuation || line.isEmpty() || line.startsWith(';') || line.contains('='))
            continue;
        if (line.startsWith('[') && line.contains(']')) continue;
        return QStringLiteral("it has lines that are neither [sections] nor key=value settings");
    }
    return {};
}

// Why settings text was cut short, or an empty text when it is whole. A file is
// written whole, so every file the program saved ends with a line end, has a
// setting in its last group and holds `required`, the keys every saved file
// holds: a file that is empty, ends inside a line or a group, or has lost those
// keys is what is left of an interrupted copy or a full disk, and read on it would
// start the program as a new install without a word.
QString cutShortReason(const QByteArray& bytes, const QStringList& required) {
    const QByteArray text = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    if (text.trimmed().isEmpty()) return QStringLiteral("it is empty");
    if (!text.endsWith('\n')) return QStringLiteral("it was cut short inside a line");
    QByteArray section;
    bool sectionHasSettings = true;
    bool continued = false;
    QByteArray last;
    QStringList general;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (!line.isEmpty()) last = line;
        const bool isContinuation = continued;
        continued = line.endsWith('\\');
        if (isContinuation || line.isEmpty() || line.startsWith(';')) continue;
        if (line.startsWith('[')) {
            section = line.mid(1, line.indexOf(']') - 1);
            sectionHasSettings = false;
            continue;
        }
        sectionHasSettings = true;
        if (section.isEmpty() || section == "General")
            general << QString::fromUtf8(line.left(line.indexOf('=')).trimmed());
    }
    // The last line promised a continuation that never came.
    if (last.endsWith('\\')) return QStringLiteral("it was cut short inside a line");
    if (!sectionHasSettings)
        return QStringLiteral("it was cut short inside the group [%1]")
            .arg(QString::fromUtf8(section));
    QStringList lost;
    for (const QString& key : required)
        if (!general.contains(key)) lost << key;
    if (!lost.isEmpty())
        return QStringLiteral("it has lost the settings every saved one holds (%1)")
            .arg(lost.join(QStringLiteral(", ")));
    return {};
}

// The settings object, whose own write after a change (the update QSettings posts
// itself) its owner makes as synchronize() does: under the owner's lock, with a
// failure told.
class OwnedSettings final : public QSettings {
public:
    OwnedSettings(const QString& path, std::function<void()> write)
        : QSettings(path, QSettings::IniFormat), write_(std::move(write)) {}

protected:
    bool event(QEvent* event) override {
        if (event->type() != QEvent::UpdateRequest) return QSettings::event(event);
        write_();
        return true;
    }

private:
    std::function<void()> write_;
};

// Why the settings file at `path` cannot be written, in the system's words: QSettings
// says only that its write failed. Its steps are retraced: the folder (made when it
// is missing, as QSettings makes it), the file, and a new file beside it, written and
// synced.
QString writeProblem(const QString& path) {
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    QFileInfo nearest(folder);
    while (!nearest.exists() && !nearest.isRoot()) nearest = QFileInfo(nearest.absolutePath());
    if (!nearest.isDir())
        return QStringLiteral("%1 is a file, not a folder").arg(quoted(nearest.absoluteFilePath()));
    std::error_code made;
    std::filesystem::create_directories(QFile::encodeName(folder).toStdString(), made);
    if (made)
        return QStringLiteral("its folder %1 cannot be made (%2)")
            .arg(quoted(folder), QString::fromLocal8Bit(made.message()));
    if (file.isDir()) return QStringLiteral("a folder of that name stands in its place");
    QTemporaryFile probe(folder + QStringLiteral("/.settings-probe-XXXXXX"));
    if (!probe.open()) return probe.errorString();
    // As large as the file and more: a disk too full for the new file is found full.
    // Written past Qt's buffer, so that the system's own reason is kept.
    const QByteArray bytes(static_cast<qsizetype>(std::max<qint64>(file.size(), 0)) + 4096, '\n');
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t n = ::write(probe.handle(), bytes.constData() + done,
                                  static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? qt_error_string(errno) : QStringLiteral("the disk is full");
        done += n;
    }
    if (::fsync(probe.handle()) != 0) return qt_error_string(errno);
    return QStringLiteral("the system gave no reason");
}

// Why the file at `path` cannot be taken as the user's settings, or an empty text
// when it can. A file that does not exist yet is a new install.
QString unreadableReason(const QString& path, const QStringList& required) {
    const QFileInfo info(path);
    if (!info.exists()) return {};
    if (info.isDir()) return QStringLiteral("it is a folder, not a file");
    if (!info.isFile()) return QStringLiteral("it is not a file");
    const Result<QByteArray> bytes = safefile::readWhole(path);
    if (!bytes.ok()) return bytes.status.message();
    if (QString reason = notSettingsReason(bytes.value); !reason.isEmpty()) return reason;
    return cutShortReason(bytes.value, required);
}
}  // namespace

Defaults& Defaults::standard() {
    // Created on first use, after main() chose the program; lives for the process.
    static Defaults* instance = [] {
        QMutexLocker lock(&standardMutex);
        return new Defaults(paths::settingsFile(standardProgram), standardRequiredKeys);
    }();
    return *instance;
}

void Defaults::setStandardProgram(const QString& program,
                                  const QStringList& keysEverySavedFileHolds) {
    QMutexLocker lock(&standardMutex);
    standardProgram = program;
    standardRequiredKeys = keysEverySavedFileHolds;
}

Defaults::Defaults(const QString& filePath, const QStringList& keysEverySavedFileHolds) {
    // Judged before QSettings reads it: read on, the garbage would be taken as
    // settings and written back at the next change, and the settings the user had
    // would be lost without a word. Kept aside, it is evidence, and a copy the user
    // can still mend.
    if (const QString reason = unreadableReason(filePath, keysEverySavedFileHolds);
        !reason.isEmpty())
        setAside(filePath, reason);
    settings_ =
        std::make_unique<OwnedSettings>(filePath, [this] { static_cast<void>(synchronize()); });
    // Every write goes to a new file that is synced and then renamed over the old
    // one: a crash or a full disk mid-write leaves the old file, never half of one.
    // (The default, stated: where the folder cannot take a new file the write fails
    // instead of rewriting the file in place.)
    settings_->setAtomicSyncRequired(true);
}

void Defaults::setAside(const QString& filePath, const QString& reason) {
    const Result<QString> aside = safefile::moveAside(filePath);
    if (aside.ok()) {
        openStatus_ = Status::invalidData(
            QStringLiteral("The settings file %1 could not be read (%2). It was moved aside to %3 "
                           "and QND starts with its default settings: set them again in the "
                           "preferences, or quit QND and put a copy you trust in its place.")
                .arg(quoted(filePath), reason, quoted(aside.value)));
    } else {
        // Moving it fails where its folder cannot be written, so it cannot be
        // rewritten with garbage kept either.
        openStatus_ = Status::ioError(
            QStringLiteral("The settings file %1 could not be read (%2) nor moved aside (%3). "
                           "Remove or repair it: until then QND cannot keep its settings.")
                .arg(quoted(filePath), reason, aside.status.message()));
    }
    qCWarning(lcSettings).noquote() << openStatus_.message();
}

Defaults::~Defaults() = default;

void Defaults::registerDefaults(const QVariantMap& defaults) {
    QMutexLocker lock(&mutex_);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        registered_.insert(it.key(), it.value());
}

QVariantMap Defaults::registeredDefaults() const {
    QMutexLocker lock(&mutex_);
    return registered_;
}

QVariant Defaults::objectForKey(const QString& key) const {
    QMutexLocker lock(&mutex_);
    QVariant v = settings_->value(key);
    if (v.isValid()) return v;
    return registered_.value(key);
}

bool Defaults::hasStoredValue(const QString& key) const {
    QMutexLocker lock(&mutex_);
    return settings_->contains(key);
}

QStringList Defaults::storedKeys() const {
    QMutexLocker lock(&mutex_);
    return settings_->allKeys();
}

QString Defaults::stringForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (!v.isValid()) return {};
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) return numberText(v);
    return v.toString();
}

bool Defaults::boolForKey(const QString& key) const {
    return variantToBool(objectForKey(key));
}
int Defaults::integerForKey(const QString& key) const {
    return variantToInt(objectForKey(key));
}
double Defaults::doubleForKey(const QString& key) const {
    return variantToDouble(objectForKey(key));
}

void Defaults::setObject(const QString& key, const QVariant& value) {
    QVariant stored = value;
    switch (value.typeId()) {
        case QMetaType::Bool:
            stored = value.toBool() ? QStringLiteral("YES") : QStringLiteral("NO");
            break;
        case QMetaType::Int:
        case QMetaType::LongLong:
            stored = QString::number(value.toLongLong());
            break;
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            stored = QString::number(value.toULongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            // Six significant digits ("%g") would cut 1700000000.5 to "1.7e+09".
            stored = numberText(value);
            break;
        case QMetaType::QDateTime:
            stored = value.toDateTime().toUTC().toString(Qt::ISODate);
            break;
        default:
            break;
    }
    QMutexLocker lock(&mutex_);
    settings_->setValue(key, stored);
}

void Defaults::setBool(const QString& key, bool value) {
    setObject(key, QVariant(value));
}
void Defaults::setInteger(const QString& key, long long value) {
    setObject(key, QVariant(value));
}
void Defaults::setDouble(const QString& key, double value) {
    setObject(key, QVariant(value));
}

QMap<QString, QString> Defaults::group(const setting::Key<QString>& key) const {
    QMutexLocker lock(&mutex_);
    QMap<QString, QString> entries;
    settings_->beginGroup(key.name());
    for (const QString& entry : settings_->childKeys())
        entries.insert(entry, settings_->value(entry).toString());
    settings_->endGroup();
    return entries;
}

void Defaults::setGroup(const setting::Key<QString>& key, const QMap<QString, QString>& entries) {
    QMutexLocker lock(&mutex_);
    settings_->remove(key.name());
    settings_->beginGroup(key.name());
    for (auto it = entries.cbegin(); it != entries.cend(); ++it)
        settings_->setValue(it.key(), it.value());
    settings_->endGroup();
}

void Defaults::removeObject(const QString& key) {
    QMutexLocker lock(&mutex_);
    settings_->remove(key);
}

bool Defaults::synchronize() {
    bool written = false;
    {
        QMutexLocker lock(&mutex_);
        written = writeLocked();
    }
    if (!written) noteWriteFailure();
    return written;
}

bool Defaults::writeLocked() {
    if (settings_->status() == QSettings::NoError) {
        settings_->sync();
        return settings_->status() == QSettings::NoError;
    }
    // QSettings keeps the first error of its life in status(): once a write has
    // failed, every later one reads as failed, also one with nothing to write. A
    // passing object on the same file shares the changes not yet written (QSettings
    // keeps one set of them per file for all its objects), writes them when it opens,
    // and tells of this write alone.
    QSettings passing(settings_->fileName(), QSettings::IniFormat);
    passing.setAtomicSyncRequired(true);
    passing.sync();
    return passing.status() == QSettings::NoError;
}

void Defaults::noteWriteFailure() {
    QMutexLocker lock(&reportMutex_);
    if (failureTold_) return;
    failureTold_ = true;
    const QString path = filePath();
    const Status problem = Status::ioError(
        QStringLiteral("Couldn't write %1: %2").arg(quoted(path), writeProblem(path)));
    qCWarning(lcSettings).noquote() << problem.message();
    if (report_) report_(problem);
}

Defaults::WriteFailureWatch::WriteFailureWatch(Defaults& defaults, WriteFailureReport report)
    : defaults_(defaults) {
    QMutexLocker lock(&defaults_.reportMutex_);
    defaults_.report_ = std::move(report);
    defaults_.failureTold_ = false;
}

Defaults::WriteFailureWatch::~WriteFailureWatch() {
    QMutexLocker lock(&defaults_.reportMutex_);
    defaults_.report_ = {};
}

QString Defaults::filePath() const {
    QMutexLocker lock(&mutex_);
    return settings_->fileName();
}

bool Defaults::textToBool(const QString& text) {
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    const QChar c = t.at(0);
    if (c == u'Y' || c == u'y' || c == u'T' || c == u't') return true;
    const double v = textToDouble(t);
    return v != 0.0 && !std::isnan(v);
}

int Defaults::textToInt(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0) return 1;
    if (t.compare(QLatin1String("NO"), Qt::CaseInsensitive) == 0) return 0;
    const QByteArray bytes = t.toLatin1();
    const long long v = parseLeadingInt(bytes.constData(), nullptr);
    if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

double Defaults::textToDouble(const QString& text) {
    const QByteArray bytes = text.trimmed().toLatin1();
    return parseLeadingDouble(bytes.constData(), nullptr);
}

bool Defaults::variantToBool(const QVariant& v) {
    if (!v.isValid()) return false;
    switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool();
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return v.toDouble() != 0.0;
        default:
            return textToBool(v.toString());
    }
}

int Defaults::variantToInt(const QVariant& v) {
    if (!v.isValid()) return 0;
    switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool() ? 1 : 0;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            if (std::isnan(d)) return 0;
            if (d >= static_cast<double>(std::numeric_limits<int>::max()))
                return std::numeric_limits<int>::max();
            if (d <= static_cast<double>(std::numeric_limits<int>::min()))
                return std::numeric_limits<int>::min();
            return static_cast<int>(d);
        }
        default:
            return textToInt(v.toString());
    }
}

double Defaults::variantToDouble(const QVariant& v) {
    if (!v.isValid()) return 0.0;
    switch (v.typeId()) {
        case QMetaType::Bool:
            return v.toBool() ? 1.0 : 0.0;
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return v.toDouble();
        default: {
            const QString t = v.toString().trimmed();
            if (t.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0) return 1.0;
            return textToDouble(t);
        }
    }
}

}  // namespace qnd
