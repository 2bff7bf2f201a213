/*
 * Holds the journal of one location in memory as a list of entries, lets the window edit one of
 * them, and keeps the list in that location's Journal.xml. Typed text stays in editorText_, marked
 * by dirty_, until takeEditorText() copies it into the list; unsaved_ marks a list that differs
 * from the file. Writing saves the list alone, so the copy has to come first. The state is guarded
 * by mutex_, and the public methods collect messages in an Outcome under the lock and hand them to
 * report() after releasing it. The HTML for the web pages is built from the file, not from the
 * list.
 */
#include "store/journal/JournalModel.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QVariantMap>
#include <algorithm>

#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "platform/PropertyList.h"
#include "platform/SafeFile.h"
#include "platform/SettingsCatalogue.h"
#include "store/DataManagerHost.h"
#include "store/DataPaths.h"
#include "store/LocaleFormat.h"
#include "store/QueryDates.h"

namespace {

constexpr const char* kContext = "Journal";
// The keys of each entry's map in the stored file; changing one would make the entries of existing
// journals read as blank.
const QString kTime = QStringLiteral("journalTime");
const QString kText = QStringLiteral("journalEntry");

QString lookUp(const char* key) {
    return textformat::lookUp(kContext, key);
}

// A lookup that returns the key itself means the table has no entry, and English is used.
QString language() {
    const QString locale = lookUp("ISO_639-1Language_code");
    return locale == QLatin1String("ISO_639-1Language_code") ? QStringLiteral("en") : locale;
}

QString timeOf(const QVariant& entry) {
    return entry.toMap().value(kTime).toString();
}

}  // namespace

JournalModel::JournalModel(qnd::Defaults& defaults, DataManagerHost& host)
    : defaults_(defaults), host_(host) {}

// Locations count from 0 in the code and from 1 on disk: location 0 is stored in the folder
// Location1.
QString JournalModel::pathOf(int location) {
    return QStringLiteral("%1/Location%2/Journal.xml")
        .arg(DataPaths::dataFolder())
        .arg(location + 1);
}

QString JournalModel::stampNow(double t) const {
    const bool twentyFour = defaults_.get(qnd::setting::timeUnitsMenu) == 1;
    return qnd::formatDate(
        t,
        twentyFour ? QStringLiteral("dd-MMM-YYYY kk:mm:ss") : QStringLiteral("dd-MMM-YYYY h:mm a"),
        language());
}

QString JournalModel::retroStamp(double t) {
    // "%d-%b-%Y, %H:%M" with the English month names the reader always takes.
    return qnd::formatDate(t, QStringLiteral("dd-MMM-yyyy, HH:mm"), QStringLiteral("en_US_POSIX"));
}

// ---- opening ----

void JournalModel::load(int location) {
    defaults_.set(qnd::setting::JournalLocation, location);
    Outcome outcome;
    {
        const QMutexLocker lock(&mutex_);
        outcome = readLocked(location);
    }
    report(outcome);
}

// The caller holds mutex_. All editing state is reset first, so anything unsaved must be written
// before this runs. A stored list is taken over, a missing file is an empty journal that may be
// written, and anything else is moved aside.
JournalModel::Outcome JournalModel::readLocked(int location) {
    Outcome outcome;
    location_ = location;
    // Until this is set, save() does nothing, so an empty list cannot be written before a journal
    // was loaded.
    open_ = true;
    writable_ = true;
    entries_.clear();
    current_ = -1;
    editorText_.clear();
    dirty_ = false;
    unsaved_ = false;
    failureTold_ = false;

    const QString path = pathOf(location);
    const qnd::PropertyListResult read = qnd::readPropertyListFile(path);
    if (read.ok() && read.value.typeId() == QMetaType::QVariantList) {
        entries_ = read.value.toList();
        return outcome;
    }
    if (read.status.code() == qnd::Status::Code::NotFound) return outcome;

    // Never replaced by an empty journal: the old file is kept as evidence.
    const QString reason = read.ok()
                               ? QStringLiteral("%1 does not hold a list of entries").arg(path)
                               : read.status.message();
    const qnd::Result<QString> moved = qnd::safefile::moveAside(path);
    if (moved.ok()) {
        outcome.logs << textformat::format(
            lookUp("The journal could not be read (%@); it was kept as %@ and a new journal "
                   "was started."),
            {reason, moved.value});
    } else {
        // The unreadable file is still in place, so writeLocked() refuses to replace it until a
        // later load succeeds in reading or moving it.
        writable_ = false;
        outcome.logs << textformat::format(
            lookUp("The journal could not be read (%@) nor moved aside (%@); it will not be "
                   "written until it can be read."),
            {reason, moved.status.message()});
    }
    // Both branches above add one line, so the list is not empty here.
    outcome.alert = outcome.logs.last();
    return outcome;
}

// The open entry is written before load(), because writeLocked() takes its path from location_,
// which load() replaces.
void JournalModel::changeLocation(int location) {
    Outcome outcome;
    {
        const QMutexLocker lock(&mutex_);
        if (current_ >= 0) {
            takeEditorText();
            outcome = writeLocked();
        }
    }
    report(outcome);
    load(location);
}

// ---- what the window shows ----

int JournalModel::location() const {
    const QMutexLocker lock(&mutex_);
    return location_;
}

// In list order, so an index here is the row that select() takes.
QStringList JournalModel::titles() const {
    const QMutexLocker lock(&mutex_);
    QStringList out;
    out.reserve(entries_.size());
    for (const QVariant& entry : entries_) out << timeOf(entry);
    return out;
}

int JournalModel::currentEntry() const {
    const QMutexLocker lock(&mutex_);
    return current_;
}

// Tells of typed text not yet copied into the list. A list waiting to be written is tracked by
// unsaved_ and does not show here.
bool JournalModel::isDirty() const {
    const QMutexLocker lock(&mutex_);
    return dirty_;
}

QString JournalModel::editorText() const {
    const QMutexLocker lock(&mutex_);
    return editorText_;
}

// ---- editing ----

void JournalModel::takeEditorText() {
    if (current_ < 0 || current_ >= entries_.size()) return;
    // toMap() gives a copy, so the changed map has to be put back into the list.
    QVariantMap entry = entries_.at(current_).toMap();
    entry.insert(kText, editorText_);
    entries_[current_] = entry;
    unsaved_ = true;
}

// The caller holds mutex_ and has already taken any typed text it wants to keep, because the
// editor is cleared here. The entry has no text key until takeEditorText() adds one.
int JournalModel::makeEntry(int row, const QString& stamp) {
    QVariantMap entry;
    entry.insert(kTime, stamp);
    entries_.insert(row, entry);
    unsaved_ = true;
    current_ = row;
    dirty_ = false;
    editorText_.clear();
    return row;
}

void JournalModel::editorTextChanged(const QString& text, double now) {
    const QString stamp = stampNow(now);
    const QMutexLocker lock(&mutex_);
    // Typing with no entry open starts one at the top. makeEntry() clears the editor text and
    // dirty_, so both are set after it.
    if (current_ < 0) makeEntry(0, stamp);
    editorText_ = text;
    dirty_ = true;
}

void JournalModel::newEntry(double now) {
    const QString stamp = stampNow(now);
    Outcome outcome;
    {
        const QMutexLocker lock(&mutex_);
        if (current_ >= 0) {
            takeEditorText();
            outcome = writeLocked();
        }
        // Added after the write above, so the new entry is not yet in the file; unsaved_ makes the
        // next save() write it.
        makeEntry(0, stamp);
    }
    report(outcome);
}

int JournalModel::retroEntry(double date, double now) {
    Outcome outcome;
    int row = 0;
    {
        const QMutexLocker lock(&mutex_);
        // What was typed into the entry being edited is kept, as for a new entry.
        if (current_ >= 0 && dirty_) {
            takeEditorText();
            outcome = writeLocked();
        }
        row = placeRetro(date, now);
    }
    report(outcome);
    return row;
}

// Expects the newest entry first and stops at the first one older than the date. With entries at
// 300, 200 and 100, a date of 200 gives row 2, below the entry of the same time.
int JournalModel::placeRetro(double date, double now) {
    int row = 0;
    while (row < entries_.size() &&
           querydates::readDateOrNow(timeOf(entries_.at(row)), now) >= date) {
        ++row;
    }
    return makeEntry(row, retroStamp(date));
}

// Returns the text for the editor. A row outside the list gives nothing and leaves the open entry
// untouched.
std::optional<QString> JournalModel::select(int row) {
    Outcome outcome;
    std::optional<QString> text;
    {
        const QMutexLocker lock(&mutex_);
        if (row < 0 || row >= entries_.size()) return std::nullopt;
        // Done before the row is read, so selecting the open entry again returns what was just
        // typed.
        if (dirty_) {
            takeEditorText();
            outcome = writeLocked();
        }
        current_ = static_cast<int>(row);
        editorText_ = entries_.at(row).toMap().value(kText).toString();
        dirty_ = false;
        text = editorText_;
    }
    report(outcome);
    return text;
}

// Text typed into the entry is dropped with it. When the write fails the entry stays removed in
// memory, and unsaved_ makes the next save() try again.
qnd::Status JournalModel::deleteCurrent() {
    Outcome outcome;
    {
        const QMutexLocker lock(&mutex_);
        if (current_ < 0 || current_ >= entries_.size()) return qnd::Status::success();
        entries_.removeAt(current_);
        unsaved_ = true;
        outcome = writeLocked();
        current_ = -1;
        editorText_.clear();
        dirty_ = false;
    }
    report(outcome);
    return outcome.status;
}

qnd::Status JournalModel::save() {
    Outcome outcome;
    {
        const QMutexLocker lock(&mutex_);
        if (!open_) return qnd::Status::success();
        const bool editorUnsaved = dirty_ && current_ >= 0;
        // Two reasons to write: typed text not yet in the list, or a list that differs from the
        // file. With neither, the file is not touched.
        if (!editorUnsaved && !unsaved_) return qnd::Status::success();
        if (editorUnsaved) takeEditorText();
        outcome = writeLocked();
    }
    report(outcome);
    return outcome.status;
}

// The caller holds mutex_ and has called takeEditorText() if needed: success clears dirty_, so
// text not copied by then would no longer count as unsaved.
JournalModel::Outcome JournalModel::writeLocked() {
    Outcome outcome;
    const QString path = pathOf(location_);
    // Returns the error without a log or an alert, since readLocked() already reported the cause.
    if (!writable_) {
        outcome.status = qnd::Status::ioError(
            QStringLiteral("%1 was not written: the journal there could not be read").arg(path));
        return outcome;
    }
    outcome.status =
        QDir().mkpath(QFileInfo(path).absolutePath())
            ? qnd::writePropertyListFile(path, entries_)
            : qnd::Status::ioError(QStringLiteral("cannot make the folder of %1").arg(path));
    if (outcome.status.ok()) {
        unsaved_ = false;
        dirty_ = false;
        failureTold_ = false;
        return outcome;
    }
    // Kept unsaved: the next save, by hand or by the timer, tries again.
    unsaved_ = true;
    // A lasting failure is told once, not at each retry; a successful write or a new load arms the
    // message again.
    if (!failureTold_) {
        failureTold_ = true;
        outcome.logs << lookUp("***ERROR*** Couldn't save the journal. Path was:") << path
                     << outcome.status.message();
        outcome.alert = textformat::format(
            lookUp("The journal could not be saved (%@). It is kept open and saving is tried "
                   "again every 30 seconds."),
            {outcome.status.message()});
    }
    return outcome;
}

// Called without mutex_, which is not recursive: a host that called back into this model under the
// lock would block.
void JournalModel::report(const Outcome& outcome) {
    for (const QString& line : outcome.logs) host_.logEntry(line);
    if (outcome.alert) host_.criticalAlert(lookUp("Journal"), *outcome.alert);
}

// ---- HTML for the web pages ----

QString JournalModel::generateHTMLForLocation(int location) {
    return generateHTML(location, std::nullopt);
}

QString JournalModel::generateHTMLForLocation(int location, int count) {
    return generateHTML(location, count);
}

QString JournalModel::generateHTML(int location, std::optional<int> count) {
    // Brings the open journal's edits into the file that is read next. A failed save is ignored
    // here, and the page then shows the last stored state.
    static_cast<void>(save());
    const qnd::PropertyListResult read = qnd::readPropertyListFile(pathOf(location));
    const QVariantList entries = read.ok() ? read.value.toList() : QVariantList();
    // With 3 entries, a count of 5 shows 3 and a count of -1 shows none. No count shows them all.
    const qsizetype shown =
        count ? std::clamp<qsizetype>(*count, 0, entries.size()) : entries.size();
    QString html;
    for (qsizetype i = 0; i < shown; ++i) {
        const QVariantMap entry = entries.at(i).toMap();
        const QVariant text = entry.value(kText);
        // Both values go into one arg() call, so a "%1" or "%2" inside a journal text is not taken
        // for a placeholder.
        html += QStringLiteral("<BR><B>%1</B><BR>%2 <BR><BR>")
                    .arg(entry.value(kTime).toString(),
                         text.isValid() ? text.toString() : QStringLiteral("(null)"));
    }
    html.replace(QLatin1Char('\n'), QStringLiteral("<BR>"));
    return html;
}
