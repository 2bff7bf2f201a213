/*
 * Keeps the list of custom alert rules in memory and in step with the rules file. Each change runs
 * under the shared alert lock: it alters rules_, writes the whole file through saveLocked and,
 * once the lock is released, logs a failure and calls the change handlers. Methods whose names end
 * in Locked expect the caller to hold that lock. keepUnreadableFile_ links loading and saving:
 * while it is set, no save may replace the file until it has been moved aside. Loading never fails
 * outright; its outcome is kept in startupStatus_ for later.
 */
#include "alerts/rules/TovrinRulesController.h"

#include <QFileInfo>
#include <QMutexLocker>

#include "alerts/AlertServices.h"
#include "alerts/rules/RulesFile.h"
#include "platform/Paths.h"
#include "platform/SafeFile.h"

TovrinRulesController::TovrinRulesController(AlertHost& host, AlertLock& alertLock,
                                             RuleCountHandler setNumberOfRules, QString path)
    : host_(host),
      alertLock_(alertLock),
      setNumberOfRules_(std::move(setNumberOfRules)),
      path_(path.isEmpty() ? rulesfile::defaultPath() : std::move(path)) {
    // Runs in the body because loading already uses the members: it reports the rule count through
    // setNumberOfRules_ and may log through host_, so both must be ready for calls during
    // construction.
    initRulesArray();
}

TovrinRulesController::~TovrinRulesController() = default;

// There are three outcomes: a readable file is adopted, a missing one is created empty without
// complaint, and an unreadable one is moved aside before an empty file takes its place.
void TovrinRulesController::initRulesArray() {
    // The lock is held for the whole load, including the count handler and the log calls, so
    // neither may wait for a thread that needs this lock.
    QMutexLocker locker(&alertLock_.mutex());
    startupStatus_ = qnd::Status::success();
    QStringList setAside;
    qnd::Result<QList<RuleDictionary>> file = rulesfile::read(path_, &setAside);
    if (file.ok()) {
        keepUnreadableFile_ = false;
        // Adopting comes before setting entries aside, since that step counts rules_ for its
        // message and writes them back to the file.
        adoptLocked(std::move(file.value));
        if (!setAside.isEmpty()) setAsideEntriesLocked(setAside);
        return;
    }
    // Without a usable file the program starts with no rules and a new, empty
    // file, unless the user's unreadable file could not be moved out of the way.
    rules_.clear();
    bool create = true;
    if (!file.status.isNotFound()) {
        host_.do_log_entry(QStringLiteral("ERROR: The Alert rules file could not be read: %1")
                               .arg(file.status.message()));
        QString movedTo;
        // False means the user's file is still in its place; then no empty file may be created
        // over it.
        create = moveAsideLocked(&movedTo);
        // Unattended alerts are what the user relies on: a panel and a mail say so.
        startupStatus_ = qnd::Status::invalidData(
            !create ? QStringLiteral("The Alert rules file \"%1\" could not be read (%2) nor "
                                     "moved aside. The custom alerts have no rules until it is "
                                     "removed or repaired.")
                          .arg(path_, file.status.message())
                    : QStringLiteral("The Alert rules file \"%1\" could not be read (%2). It was "
                                     "kept as \"%3\", and the custom alerts start with no rules: "
                                     "add them again in the preferences, or quit QND and put a "
                                     "copy you trust in its place.")
                          .arg(path_, file.status.message(), movedTo));
    }
    if (create) {
        // rules_ was cleared above, so this writes an empty list. A failure is only logged, and
        // the program goes on with the empty list in memory.
        const qnd::Status saved = saveLocked(true);
        if (!saved.ok()) {
            host_.do_log_entry(QStringLiteral("ERROR: Could not create Alert rules file."));
            host_.do_log_entry(saved.message());
        }
    }
    adoptLocked({});
}

// Called after a load that kept some entries and refused others. The damaged file is first moved
// away whole and only then are the good rules written, so the refused entries survive in the copy.
void TovrinRulesController::setAsideEntriesLocked(const QStringList& entries) {
    const QString what = entries.size() == 1
                             ? QStringLiteral("an entry that is not a rule (%1)").arg(entries[0])
                             : QStringLiteral("%1 entries that are not rules (%2)")
                                   .arg(entries.size())
                                   .arg(entries.join(QStringLiteral(", ")));
    const QString kept = rules_.size() == 1
                             ? QStringLiteral("the one other rule is")
                             : QStringLiteral("the other %1 rules are").arg(rules_.size());
    QString text;
    const qnd::Result<QString> moved = qnd::safefile::moveAside(path_);
    if (moved.ok()) {
        // Must be cleared before the save below, which would otherwise try to move the file aside
        // a second time.
        keepUnreadableFile_ = false;
        // arg() with several texts fills all places in one pass, so a "%2" inside a path or a
        // message is not mistaken for a place to fill.
        text = QStringLiteral(
                   "ERROR: The Alert rules file \"%1\" holds %2. It was set aside: the "
                   "file as it was is kept as \"%3\", and %4 in use.")
                   .arg(path_, what, moved.value, kept);
        // The good rules go back under the file's name, so that the next change
        // cannot bring the bad entry back or lose them.
        if (const qnd::Status saved = saveLocked(false); !saved.ok()) {
            text += QStringLiteral(
                        " They could not be written back (%1); the next change "
                        "writes them.")
                        .arg(saved.message());
        }
    } else {
        keepUnreadableFile_ = true;  // the bad entry stays as evidence until it can be moved
        text = QStringLiteral(
                   "ERROR: The Alert rules file \"%1\" holds %2, and it could not be "
                   "moved aside (%3); %4 in use, and the file is not "
                   "replaced until it can be moved.")
                   .arg(path_, what, moved.status.message(), kept);
    }
    host_.do_log_entry(text);
    startupStatus_ = qnd::Status::invalidData(text);
}

qnd::Status TovrinRulesController::startupStatus() const {
    QMutexLocker locker(&alertLock_.mutex());
    return startupStatus_;
}

// Reads the file afresh and leaves rules_ alone. The triggered flags are those stored in the file,
// not the cleared ones of adoptLocked, and entries that are not rules are dropped without a word.
qnd::Result<QList<RuleDictionary>> TovrinRulesController::loadRulesArray() const {
    return rulesfile::read(path_);
}

qnd::Status TovrinRulesController::saveRulesArray() {
    QMutexLocker locker(&alertLock_.mutex());
    return saveLocked(true);
}

// For changes inside existing rules, where the number of rules stays the same and its handler need
// not run.
qnd::Status TovrinRulesController::saveRulesArrayNoCountChange() {
    QMutexLocker locker(&alertLock_.mutex());
    const qnd::Status saved = saveLocked(false);
    dumpTextsLocked();
    return saved;
}

// The new rule goes to the end, so existing indexes stay valid. The list then passes through
// adoptLocked, which clears the triggered flags of every rule: a rule that is still true triggers
// again after an addition, whereas replaceRule keeps the flags.
qnd::Status TovrinRulesController::addRule(RuleDictionary rule) {
    // Copied now because the rule is moved into the list before the messages need its name.
    const QString name = rule.ruleName;
    // Called before the lock is taken, as in deleteRule.
    host_.lockOutCustomAlertsProcessingTemporarily();
    qnd::Status saved;
    {
        QMutexLocker locker(&alertLock_.mutex());
        rules_.append(std::move(rule));
        saved = saveLocked(true);
        // Reloading a file that was not written would lose the new rule; the list
        // in memory is then left as a reload would have made it.
        QList<RuleDictionary> reloaded = rules_;
        if (saved.ok()) {
            qnd::Result<QList<RuleDictionary>> file = rulesfile::read(path_);
            // If the file cannot be read back, the list in memory stays as it is, new rule
            // included.
            if (file.ok()) reloaded = std::move(file.value);
        }
        adoptLocked(std::move(reloaded));
    }
    if (!saved.ok()) {
        host_.do_log_entry(QStringLiteral("ERROR: Could not save the new custom alert '%1': %2")
                               .arg(name, saved.message()));
    }
    // Runs even after a failed save, since the list in memory has changed either way.
    listChanged();
    return saved;
}

// The index comes from a caller that did not hold the lock in between, so it may be out of date; a
// bad one changes nothing and calls no handler.
qnd::Status TovrinRulesController::replaceRule(int index, RuleDictionary rule) {
    const QString name = rule.ruleName;
    qnd::Status saved;
    {
        QMutexLocker locker(&alertLock_.mutex());
        if (index < 0 || index >= rules_.size()) {
            return qnd::Status::invalidData(
                QStringLiteral("The custom alert '%1' is no longer in the list.").arg(name));
        }
        // Traced before and after the change, so the console shows the old texts next to the new
        // ones.
        dumpTextsLocked();
        const RuleDictionary& old = rules_[index];
        // The edited copy may carry outdated flags. Taking them from the stored rule keeps an
        // alert that is already triggered from firing again just because it was edited; this must
        // happen before the assignment below overwrites `old`.
        rule.alertIsTriggered = old.alertIsTriggered;
        rule.hasTriggeredFlags = old.hasTriggeredFlags;
        rules_[index] = std::move(rule);
        saved = saveLocked(false);
        dumpTextsLocked();
    }
    if (!saved.ok()) {
        host_.do_log_entry(QStringLiteral("ERROR: Could not save the custom alert '%1': %2")
                               .arg(name, saved.message()));
    }
    listChanged();
    return saved;
}

qnd::Status TovrinRulesController::deleteRule(int index) {
    {
        // This first hold only checks the index, so that a bad one does not lock out the alert
        // processing for nothing.
        QMutexLocker locker(&alertLock_.mutex());
        if (index < 0 || index >= rules_.size()) {
            return qnd::Status::invalidData(
                QStringLiteral("There is no custom alert %1 to delete.").arg(index));
        }
    }
    host_.lockOutCustomAlertsProcessingTemporarily();
    QString name;
    qnd::Status saved;
    {
        QMutexLocker locker(&alertLock_.mutex());
        // Nothing else changes the list on the main thread between the two holds,
        // but the index is checked again rather than trusted.
        if (index >= rules_.size()) {
            return qnd::Status::invalidData(
                QStringLiteral("There is no custom alert %1 to delete.").arg(index));
        }
        // Copied before the removal, since afterwards this index belongs to the next rule or to
        // none.
        name = rules_[index].ruleName;
        // Later rules move down by one: after deleting index 1 of four rules, the former rule 2 is
        // rule 1. A failed save does not undo this, and the file keeps the deleted rule until a
        // later save succeeds.
        rules_.removeAt(index);
        saved = saveLocked(true);
    }
    if (!saved.ok()) {
        host_.do_log_entry(
            QStringLiteral("ERROR: Could not save the Alert rules file after deleting '%1': %2")
                .arg(name, saved.message()));
    }
    // Tells the receiver which index went, so that state kept by rule index can follow the shift
    // before the general change handler runs.
    if (ruleDeleted_) ruleDeleted_(index);
    listChanged();
    return saved;
}

int TovrinRulesController::numberOfRules() {
    QMutexLocker locker(&alertLock_.mutex());
    return static_cast<int>(rules_.size());
}

QStringList TovrinRulesController::ruleNames() {
    QMutexLocker locker(&alertLock_.mutex());
    QStringList names;
    names.reserve(rules_.size());
    for (const RuleDictionary& rule : rules_) names.append(rule.ruleName);
    return names;
}

// Gives a copy, so the caller can use it without the lock; later changes to the list do not show
// in it.
std::optional<RuleDictionary> TovrinRulesController::ruleAt(int index) {
    QMutexLocker locker(&alertLock_.mutex());
    if (index < 0 || index >= rules_.size()) return std::nullopt;
    return rules_[index];
}

// The handlers are stored and called without the lock, so they have to be set on the thread that
// changes the list, or before any change is made.
void TovrinRulesController::setRuleDeletedHandler(std::function<void(int)> handler) {
    ruleDeleted_ = std::move(handler);
}

void TovrinRulesController::setListChangedHandler(std::function<void()> handler) {
    listChanged_ = std::move(handler);
}

qnd::Status TovrinRulesController::saveLocked(bool passCount) {
    // The count goes out before the write and whatever its result, because it describes the list
    // in memory and not the file.
    if (passCount && setNumberOfRules_) setNumberOfRules_(static_cast<int>(rules_.size()));
    // Each save tries again to move the unreadable file away. Until that works, changes live in
    // memory only and the caller gets an error.
    if (keepUnreadableFile_) {
        if (!moveAsideLocked()) {
            return qnd::Status::ioError(
                QStringLiteral("\"%1\" could not be read and could not be moved aside, so it "
                               "is not replaced.")
                    .arg(path_));
        }
    }
    const QString folder = QFileInfo(path_).absolutePath();
    // The folder may not exist yet on a first start, and the write needs it.
    if (!qnd::paths::makeFolder(folder)) {
        return qnd::Status::ioError(QStringLiteral("Couldn't make the folder \"%1\".").arg(folder));
    }
    return rulesfile::write(path_, rules_);
}

void TovrinRulesController::dumpTextsLocked() {
    for (qsizetype i = 0; i < rules_.size(); ++i) {
        const QString index = QString::number(i);
        host_.consoleTrace(index + QStringLiteral(": ") + rules_[i].emailTextView);
        host_.consoleTrace(index + QStringLiteral(": ") + rules_[i].emailClearTextView);
    }
}

// Every list that replaces rules_ as a whole comes through here, so the count handler and the
// flags cannot be forgotten.
void TovrinRulesController::adoptLocked(QList<RuleDictionary> rules) {
    rules_ = std::move(rules);
    if (setNumberOfRules_) setNumberOfRules_(static_cast<int>(rules_.size()));
    // A rule that was triggered when the program stopped triggers again, with all
    // its actions, the first time it is true after a load.
    for (RuleDictionary& rule : rules_) {
        rule.alertIsTriggered = {false, false, false};
        // Marks the flags as present, so the next save writes all three as false instead of
        // leaving them out.
        rule.hasTriggeredFlags = true;
    }
}

// True means the path is free for a new file, false that the old one is still there.
// keepUnreadableFile_ is set to match on every way out, which is what saveLocked relies on.
bool TovrinRulesController::moveAsideLocked(QString* movedTo) {
    const qnd::Result<QString> moved = qnd::safefile::moveAside(path_);
    if (movedTo) *movedTo = moved.ok() ? moved.value : QString();
    // Tested before the general failure below, because a file that is already gone also has no
    // moved copy but does not block a new one.
    if (moved.status.isNotFound()) {
        keepUnreadableFile_ = false;  // gone meanwhile: nothing left to keep
        return true;
    }
    if (!moved.ok()) {
        keepUnreadableFile_ = true;
        host_.do_log_entry(
            QStringLiteral("ERROR: The Alert rules file could not be moved aside (%1); it is "
                           "kept as it is and the custom alerts have no rules.")
                .arg(moved.status.message()));
        return false;
    }
    keepUnreadableFile_ = false;
    host_.do_log_entry(QStringLiteral("The unreadable Alert rules file was kept as \"%1\"; the "
                                      "custom alerts start with no rules.")
                           .arg(moved.value));
    return true;
}

// Call this only after the lock is released: a handler is likely to ask for ruleNames() or
// ruleAt(), which take it themselves.
void TovrinRulesController::listChanged() {
    if (listChanged_) listChanged_();
}
