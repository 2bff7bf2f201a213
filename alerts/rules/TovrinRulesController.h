#pragma once
// The rule store: the user's custom-alert rules in list order, and their file
// (RulesFile.h). The run-time checkers read the list through RuleList; the rule
// editor and the preferences' rule list change it through the operations below. A
// rule is named everywhere by its index in the list.
//
// Every change of the list, every reset of the triggered flags and every write of
// the file is made while the alert cycle's lock is held, so no tick sees a
// half-changed list. The rule count handed to the run-time checkers (which starts
// every rule's clear counter again) is passed with that lock held too.
//
// Adding and deleting a rule pause the custom alerts for a while through the host's
// lock-out; the lock-out takes the alert lock itself, so it is asked for before the
// change, never while this store holds the lock. Replacing an edited rule does not
// pause them and keeps every rule's triggered flags and counters.
//
// A file that exists but cannot be read as a list of rules is moved aside
// ("QND rules.plist.bad") and the program goes on with an empty list; while it
// cannot be moved aside, it is never replaced. A file with entries that are no
// rules is moved aside the same way as evidence, and its good rules are kept and
// written back. Either is reported by startupStatus() for the user.
//
// Thread-safety: every public operation takes the alert lock itself, except
// getRulesArray(), whose caller holds lock(). The handlers are called on the
// calling thread after the lock is released; in the program that is the main
// thread.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "alerts/rules/RuleList.h"
#include "platform/Status.h"

class AlertHost;

class TovrinRulesController final : public RuleList {
public:
    /// Passes the rule count to the run-time checkers; called with the alert lock held.
    using RuleCountHandler = std::function<void(int count)>;

    /// initWithController: keeps the host (not owned) and the alert lock, then loads
    /// the list (initRulesArray). `path` is the rules file, the data folder's unless a
    /// test names another.
    TovrinRulesController(AlertHost& host, AlertLock& alertLock, RuleCountHandler setNumberOfRules,
                          QString path = QString());
    ~TovrinRulesController() override;
    TovrinRulesController(const TovrinRulesController&) = delete;
    TovrinRulesController& operator=(const TovrinRulesController&) = delete;

    AlertLock& lock() override { return alertLock_; }
    /// The list itself (not a copy); the caller holds lock().
    QList<RuleDictionary>& getRulesArray() override { return rules_; }

    /// Loads the list from the file: a missing file gives an empty list that is
    /// saved at once ("ERROR: Could not create Alert rules file." when that fails);
    /// an unreadable one is moved aside and logged. Then passes the rule count to the
    /// checkers and sets every rule's triggered flags to NO.
    void initRulesArray();
    /// Success, or what the last initRulesArray() found wrong with the file and did
    /// about it, in words for the user (alert panel and administrator mail).
    qnd::Status startupStatus() const;
    /// The rules the file holds (Status::NotFound when there is none).
    qnd::Result<QList<RuleDictionary>> loadRulesArray() const;
    /// Passes the rule count to the checkers, then writes the file.
    qnd::Status saveRulesArray();
    /// Writes the file leaving the checkers' counters alone, then writes both mail
    /// templates of every rule to the console trace ("%i: %@").
    qnd::Status saveRulesArrayNoCountChange();

    /// Appends a new rule, pauses the custom alerts, saves, and then loads the list
    /// again from the file (every rule untriggered). When the save fails the rule
    /// stays in the list (untriggered like the others), the failure is logged, and
    /// the status says why.
    qnd::Status addRule(RuleDictionary rule);
    /// Puts an edited rule in the place of rule `index`, keeping that rule's
    /// triggered flags; no lock-out, no count change. The console trace gets every
    /// template before and after.
    qnd::Status replaceRule(int index, RuleDictionary rule);
    /// Removes rule `index`, tells the editor (the rule-deleted handler), pauses the
    /// custom alerts and saves with a count change. An index outside the list
    /// changes nothing.
    qnd::Status deleteRule(int index);

    /// Copies for the editor and the preferences' list.
    int numberOfRules();
    QStringList ruleNames();
    std::optional<RuleDictionary> ruleAt(int index);

    /// The editor's ruleDeletedCheckWindow: told of every deleted index, so it can
    /// close an edit of that rule or follow its rule to its new index.
    void setRuleDeletedHandler(std::function<void(int index)> handler);
    /// Told after every addition, replacement and deletion (the preferences' list
    /// reloads).
    void setListChangedHandler(std::function<void()> handler);

    const QString& path() const { return path_; }

private:
    qnd::Status saveLocked(bool passCount);
    void dumpTextsLocked();
    /// Makes `rules` the list: passes the count and sets every flag to NO.
    void adoptLocked(QList<RuleDictionary> rules);
    /// Moves an unreadable file out of the way; false (logged) when it stays. Its
    /// new name goes to `movedTo` (empty when the file was gone meanwhile).
    bool moveAsideLocked(QString* movedTo = nullptr);
    /// The file holds `entries` that are no rules beside the rules now in the list:
    /// it is moved aside as evidence and the list written in its place.
    void setAsideEntriesLocked(const QStringList& entries);
    void listChanged();

    AlertHost& host_;
    AlertLock& alertLock_;
    RuleCountHandler setNumberOfRules_;
    QString path_;
    QList<RuleDictionary> rules_;  // guarded by alertLock_
    /// The file is there but could not be read nor moved aside: it is not replaced
    /// until it can be moved. Guarded by alertLock_.
    bool keepUnreadableFile_ = false;
    qnd::Status startupStatus_;  // guarded by alertLock_
    std::function<void(int)> ruleDeleted_;
    std::function<void()> listChanged_;
};
