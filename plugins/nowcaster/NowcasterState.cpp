/*
 * Chooses the conditions text from three sources in order: the outside text, the manual override,
 * then the rules. The rules are read from their file on first need, and defaults take their place
 * when that fails. One mutex guards all of this state; methods whose names end in Locked expect it
 * to be held and do not take it themselves. The override ends only when periodicUpdate() runs or a
 * caller switches it off, so getCC() runs that check before it picks a text.
 */
#include "plugins/nowcaster/NowcasterState.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include "platform/Clock.h"
#include "platform/SafeFile.h"
#include "plugins/api/AppPlugInManagerAPI.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("Nowcaster", text);
}

}  // namespace

NowcasterState::NowcasterState(AppPlugInManagerAPI& host, QString rulesPath, qnd::Clock* clock)
    : host_(host), path_(std::move(rulesPath)), clock_(clock) {}

double NowcasterState::now() const {
    return (clock_ ? *clock_ : qnd::Clock::shared()).now();
}

// ---- The conditions text -------------------------------------------------------------

QString NowcasterState::getCC() {
    {
        // Locked in its own block because periodicUpdate() and getCC1() take the same
        // non-recursive mutex; holding it across those calls would deadlock.
        QMutexLocker lock(&mutex_);
        outsideText_.reset();
    }
    periodicUpdate();
    return getCC1();
}

QString NowcasterState::getCC1() {
    NowcasterRules rules;
    {
        QMutexLocker lock(&mutex_);
        // Returns before the rules are loaded, so the file is not read for this call while an
        // outside text stands.
        if (outsideText_) return *outsideText_;
        ensureLoadedLocked();
        if (manualOverride_) return overrideText_;
        rules = rules_;
    }
    // Evaluated on the copy, without the lock: the host reads the station meanwhile.
    return NowcasterRuleLogic::firstResult(rules, host_).value_or(QStringLiteral("N/A"));
}

void NowcasterState::setCC(const std::optional<QString>& text) {
    QMutexLocker lock(&mutex_);
    if (text) {
        outsideText_ = *text + QStringLiteral(" (Ext)");
    } else {
        outsideText_.reset();
    }
}

// ---- The rules ---------------------------------------------------------------------------

NowcasterRules NowcasterState::getCurrentRules() {
    QMutexLocker lock(&mutex_);
    ensureLoadedLocked();
    return rules_;
}

void NowcasterState::initRulesArray() {
    QMutexLocker lock(&mutex_);
    loadLocked();
}

void NowcasterState::ensureLoadedLocked() {
    if (!loaded_) loadLocked();
}

void NowcasterState::loadLocked() {
    // Set before the read, so a failed load is not repeated at every request; only
    // initRulesArray() reads the file again.
    loaded_ = true;
    problem_.clear();
    qnd::Result<NowcasterRules> file = NowcasterRuleFile::read(path_);
    if (file.ok()) {
        rules_ = file.value;
        // Changes the list in memory only; the file keeps the keys until the next save.
        NowcasterRuleLogic::nameDefaultRules(rules_);
        return;
    }
    if (!file.status.isNotFound()) {
        // The user's rules are kept as evidence rather than overwritten by the defaults.
        const qnd::Result<QString> aside = qnd::safefile::moveAside(path_);
        if (aside.ok()) {
            problem_ = tr("Current Conditions Plug-in: The rules file could not be read (%1). It "
                          "was kept as %2 and the default rules were put in its place.")
                           .arg(file.status.message(), aside.value);
        } else {
            // Makes saveLocked() refuse from here on, so neither the defaults below nor a later
            // save overwrites the unreadable file.
            saveBlocked_ = true;
            problem_ = tr("Current Conditions Plug-in: The rules file could not be read (%1), "
                          "nor moved aside (%2). The default rules are used but not saved "
                          "until the file is moved or mended.")
                           .arg(file.status.message(), aside.status.message());
        }
        host_.logString(problem_);
    }
    // Reached when the file is missing as well as when it is unreadable. After a successful move
    // aside the path is free, so the save creates a new file.
    rules_ = NowcasterRuleLogic::createDefaultRules(host_);
    if (!saveLocked()) {
        host_.logString(
            tr("ERROR: Current Conditions Plug-in: Could not create Current Conditions rules "
               "file."));
    }
}

void NowcasterState::setRules(const NowcasterRules& rules) {
    QMutexLocker lock(&mutex_);
    // Counts as loaded, so that a later first read does not replace the list just set with the
    // file's.
    loaded_ = true;
    rules_ = rules;
}

bool NowcasterState::saveRulesArray() {
    QMutexLocker lock(&mutex_);
    ensureLoadedLocked();
    return saveLocked();
}

bool NowcasterState::saveLocked() {
    if (saveBlocked_) return false;
    const qnd::Status written = NowcasterRuleFile::write(path_, rules_);
    if (!written.ok()) {
        host_.logString(tr("Current Conditions Plug-in: %1").arg(written.message()));
        return false;
    }
    return true;
}

QString NowcasterState::problem() const {
    QMutexLocker lock(&mutex_);
    return problem_;
}

// ---- The manual override ----------------------------------------------------------------

void NowcasterState::setManualOverride(bool on, double expiry_s) {
    QMutexLocker lock(&mutex_);
    manualOverride_ = on;
    expiry_s_ = expiry_s;
}

void NowcasterState::setExpiry(double expiry_s) {
    QMutexLocker lock(&mutex_);
    expiry_s_ = expiry_s;
}

void NowcasterState::setOverrideString(const QString& text) {
    QMutexLocker lock(&mutex_);
    overrideText_ = text;
}

bool NowcasterState::getManualOverride() const {
    QMutexLocker lock(&mutex_);
    return manualOverride_;
}

double NowcasterState::getExpiry() const {
    QMutexLocker lock(&mutex_);
    return expiry_s_;
}

QString NowcasterState::getOverrideString() const {
    QMutexLocker lock(&mutex_);
    return overrideText_;
}

bool NowcasterState::periodicUpdate() {
    const double t = now();
    {
        QMutexLocker lock(&mutex_);
        // The comparison is strict: with an expiry of 1000 the override still holds at 1000 and
        // ends at 1000.5. Test and switch-off share one lock, so when two threads check at once
        // only one logs and returns true.
        if (!manualOverride_ || !(expiry_s_ < t)) return false;
        manualOverride_ = false;
    }
    host_.logString(tr("Manual current conditions override switched off."));
    return true;
}
