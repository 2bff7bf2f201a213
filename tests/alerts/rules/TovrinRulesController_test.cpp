// The rule store: the first start without a file, loading (every rule untriggered),
// adding, replacing and deleting rules with their counts, flags and lock-outs, the
// alert lock around every change, a save that fails, and a file that cannot be read.

#include "alerts/rules/TovrinRulesController.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMutexLocker>
#include <atomic>
#include <thread>

#include "alerts/rules/RulesFile.h"
#include "platform/PropertyList.h"
#include "support/FakeAlertHost.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace {

using qnd::test::FakeAlertHost;

/// The fake host, with a look at the alert lock whenever a lock-out is asked for:
/// the program's lock-out takes that lock itself, so the store must not hold it.
class LockOutWatchingHost final : public AlertHost {
public:
    // Only a reference to the lock is kept, so the lock has to outlive the host.
    explicit LockOutWatchingHost(AlertLock& lock) : lock_(lock) {}
    FakeAlertHost fake;
    // Atomic because a lock-out can be asked for from another thread, as when a test deletes a
    // rule from a thread of its own.
    std::atomic<int> lockOutsUnderTheLock{0};

    // These overrides pass straight through, so tests find the logs, console lines and lock-out
    // counts in the fake member and not in this class.
    int get_have_hw_wx() override { return fake.get_have_hw_wx(); }
    WeatherReading getImmediateHWWeather() override { return fake.getImmediateHWWeather(); }
    double getRealTimeDataConverted(DataTypeCode code) override {
        return fake.getRealTimeDataConverted(code);
    }
    bool hasFirstSampleBeenTaken() override { return fake.hasFirstSampleBeenTaken(); }
    bool isLocationInUse(int location) override { return fake.isLocationInUse(location); }
    QString get_current_str(int location) override { return fake.get_current_str(location); }
    QString getLocationString(int location) override { return fake.getLocationString(location); }
    AlertLocationData* locationData(int location) override { return fake.locationData(location); }
    QString getUnitsString(DataTypeCode code) override { return fake.getUnitsString(code); }
    QString getUnitsDeltaString(DataTypeCode code) override {
        return fake.getUnitsDeltaString(code);
    }
    void do_log_entry(const QString& text) override { fake.do_log_entry(text); }
    void consoleTrace(const QString& line) override { fake.consoleTrace(line); }
    void openUserItem(const QString& path) override { fake.openUserItem(path); }
    void setEmailFail(bool failed) override { fake.setEmailFail(failed); }
    void lockOutCustomAlertsProcessingTemporarily() override {
        // A probe and nothing more: a lock that could be taken is given back at once, and a failed
        // try is what gets counted. To catch a store that holds the lock itself, tryLock must also
        // fail for the owning thread, so this does not work with a recursive mutex.
        if (lock_.mutex().tryLock()) {
            lock_.mutex().unlock();
        } else {
            ++lockOutsUnderTheLock;
        }
        fake.lockOutCustomAlertsProcessingTemporarily();
    }

private:
    AlertLock& lock_;
};

// Both templates are derived from the name unless a mail text is given: "B" yields "B mail" and "B
// clear". The test is for null, so an explicitly empty mail text would be kept. The triggered
// flags are not set here.
RuleDictionary namedRule(const QString& name, const QString& mail = QString()) {
    RuleDictionary rule;
    rule.ruleName = name;
    rule.conditions[0] = {1, 4, QStringLiteral("20")};
    rule.emailTextView = mail.isNull() ? name + QStringLiteral(" mail") : mail;
    rule.emailClearTextView = name + QStringLiteral(" clear");
    rule.alertClearMinutes = QStringLiteral("120");
    return rule;
}

// The order is kept, so comparing the result checks the sequence of the rules as well as their
// presence.
QStringList namesIn(const QList<RuleDictionary>& rules) {
    QStringList names;
    for (const RuleDictionary& rule : rules) names.append(rule.ruleName);
    return names;
}

// Each test prepares the file first and calls makeStore() afterwards, because the constructor is
// what loads it. The store is handed references to the lock and host and a callback into the
// fixture, so it must not outlive the test body.
class RuleStore : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the running test, which keeps the files of one test, .bad
        // copies included, away from the others.
        folder_ = qnd::test::makeScratchFolder(
            QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        path_ = folder_ + QStringLiteral("/QND rules.plist");
    }

    void writeRules(const QList<RuleDictionary>& rules) {
        ASSERT_TRUE(rulesfile::write(path_, rules).ok());
    }

    // Reads the file afresh and not through the store, so a change that stayed in memory is told
    // apart from one that was saved.
    QStringList namesOnDisk() {
        const qnd::Result<QList<RuleDictionary>> read = rulesfile::read(path_);
        EXPECT_TRUE(read.ok()) << read.status.message().toStdString();
        return namesIn(read.value);
    }

    std::unique_ptr<TovrinRulesController> makeStore() {
        auto store = std::make_unique<TovrinRulesController>(
            host_, lock_,
            [this](int count) {
                // The checkers are told with the alert lock held.
                if (lock_.mutex().tryLock()) {
                    // Getting the lock here means that nobody held it, which breaks the rule for
                    // this callback. The case is counted and not failed on the spot, so each test
                    // can check for 0 at its end.
                    lock_.mutex().unlock();
                    ++countsWithoutTheLock_;
                }
                counts_.append(count);
            },
            path_);
        return store;
    }

    // Takes the alert lock itself while it walks the live list, so call it without holding that
    // lock.
    bool anyTriggered(TovrinRulesController& store) {
        QMutexLocker locker(&store.lock().mutex());
        for (const RuleDictionary& rule : store.getRulesArray()) {
            if (rule.alertIsTriggered[0] || rule.alertIsTriggered[1] || rule.alertIsTriggered[2])
                return true;
        }
        return false;
    }

    QString folder_;
    QString path_;
    AlertLock lock_;
    // Built from lock_ and therefore declared after it: members are constructed in the order of
    // their declaration.
    LockOutWatchingHost host_{lock_};
    QList<int> counts_;
    int countsWithoutTheLock_ = 0;
};

}  // namespace

TEST_F(RuleStore, FirstStartCreatesAFileHoldingAnEmptyList) {
    auto store = makeStore();
    ASSERT_TRUE(QFile::exists(path_));
    EXPECT_TRUE(namesOnDisk().isEmpty());
    EXPECT_EQ(store->numberOfRules(), 0);
    // An empty list still has to be announced. Without a count of 0 the checkers would never learn
    // that there is nothing to check.
    ASSERT_FALSE(counts_.isEmpty());
    EXPECT_EQ(counts_.last(), 0);
    EXPECT_EQ(countsWithoutTheLock_, 0);
    // A missing file is the normal first start, so it must leave nothing in the log.
    EXPECT_TRUE(host_.fake.logLines().isEmpty()) << host_.fake.logLines().join(u'\n').toStdString();
}

TEST_F(RuleStore, FirstStartThatCannotWriteSaysSoAndGoesOnEmpty) {
    // The data folder cannot be made: a file stands where it would be.
    ASSERT_TRUE(qnd::test::writeFile(folder_ + QStringLiteral("/blocked"), "x"));
    // With a plain file named "blocked" in the way, no folder of that name can exist and the write
    // has to fail. The path must be changed before makeStore(), which hands it to the constructor.
    path_ = folder_ + QStringLiteral("/blocked/QND rules.plist");
    auto store = makeStore();
    EXPECT_EQ(store->numberOfRules(), 0);
    EXPECT_EQ(counts_.last(), 0);
    EXPECT_TRUE(host_.fake.logLines().contains(
        QStringLiteral("ERROR: Could not create Alert rules file.")));
}

TEST_F(RuleStore, LoadingMakesEveryRuleUntriggered) {
    // Between them the two rules have every one of the three flags set, so a load that cleared
    // only some positions would be caught.
    RuleDictionary a = namedRule(QStringLiteral("A"));
    a.alertIsTriggered = {true, false, true};
    a.hasTriggeredFlags = true;
    RuleDictionary b = namedRule(QStringLiteral("B"));
    b.alertIsTriggered = {false, true, false};
    b.hasTriggeredFlags = true;
    writeRules({a, b});

    auto store = makeStore();
    EXPECT_EQ(store->ruleNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_FALSE(anyTriggered(*store));
    EXPECT_EQ(counts_.last(), 2);
    // The flags reach the file as NO at the next save.
    ASSERT_TRUE(store->saveRulesArrayNoCountChange().ok());
    const qnd::Result<QList<RuleDictionary>> read = rulesfile::read(path_);
    ASSERT_EQ(read.value.size(), 2);
    // Being untriggered is not the same as having no flags: the keys must still be written, now
    // with three false values.
    EXPECT_TRUE(read.value[0].hasTriggeredFlags);
    EXPECT_EQ(read.value[0].alertIsTriggered, (std::array<bool, 3>{false, false, false}));
}

TEST_F(RuleStore, AddingARuleSavesReloadsAndLocksOut) {
    writeRules({namedRule(QStringLiteral("A"))});
    auto store = makeStore();
    {
        QMutexLocker locker(&store->lock().mutex());
        // getRulesArray() gives access to the store's own list, which is why the lock is held for
        // the write. Setting all flags here makes the later check mean something, since the rule
        // was untriggered after loading anyway.
        store->getRulesArray()[0].alertIsTriggered = {true, true, true};
    }
    int changes = 0;
    store->setListChangedHandler([&] { ++changes; });
    // Loading has already announced a count of 1, and dropping it makes sure that the counts seen
    // below come from addRule.
    counts_.clear();

    ASSERT_TRUE(store->addRule(namedRule(QStringLiteral("B"))).ok());
    EXPECT_EQ(namesOnDisk(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(store->ruleNames(), namesOnDisk());
    EXPECT_FALSE(anyTriggered(*store));  // reloaded: every rule untriggered
    EXPECT_EQ(host_.fake.lockOuts.load(), 1);
    // The lock-out takes the alert lock itself, so asking for it while holding that lock would
    // block the program for good.
    EXPECT_EQ(host_.lockOutsUnderTheLock.load(), 0);
    ASSERT_FALSE(counts_.isEmpty());
    EXPECT_EQ(counts_.last(), 2);
    EXPECT_EQ(countsWithoutTheLock_, 0);
    EXPECT_EQ(changes, 1);
}

TEST_F(RuleStore, ReplacingARuleKeepsItsFlagsAndEveryCounter) {
    writeRules({namedRule(QStringLiteral("A")), namedRule(QStringLiteral("B"))});
    auto store = makeStore();
    {
        QMutexLocker locker(&store->lock().mutex());
        // The replacement built below has no flags set, so true, false, true at index 1 afterwards
        // can only have been carried over from the old rule. Rule 0 gets a different pattern to
        // show that it is neither reset nor mixed up with its neighbour.
        store->getRulesArray()[1].alertIsTriggered = {true, false, true};
        store->getRulesArray()[0].alertIsTriggered = {false, true, false};
    }
    counts_.clear();
    // Clears the console lines of the load, so the templates looked for below come from the
    // replacement.
    host_.fake.clearRecords();

    ASSERT_TRUE(
        store->replaceRule(1, namedRule(QStringLiteral("B2"), QStringLiteral("new text"))).ok());
    EXPECT_EQ(namesOnDisk(), (QStringList{QStringLiteral("A"), QStringLiteral("B2")}));
    const std::optional<RuleDictionary> replaced = store->ruleAt(1);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->alertIsTriggered, (std::array<bool, 3>{true, false, true}));
    EXPECT_EQ(store->ruleAt(0)->alertIsTriggered, (std::array<bool, 3>{false, true, false}));
    // This is where replacing differs from adding and deleting: the number of rules stays the
    // same, so no count is sent and no lock-out is asked for.
    EXPECT_TRUE(counts_.isEmpty());  // the counters are not started again
    EXPECT_EQ(host_.fake.lockOuts.load(), 0);
    // The templates before and after the replacement, "index: text".
    const QStringList console = host_.fake.consoleLines();
    EXPECT_TRUE(console.contains(QStringLiteral("1: B mail")));
    EXPECT_TRUE(console.contains(QStringLiteral("1: new text")));
    EXPECT_TRUE(console.contains(QStringLiteral("0: A clear")));
    // indexOf finds the first match, so this holds only if the old template was printed before the
    // new one.
    EXPECT_LT(console.indexOf(QStringLiteral("1: B mail")),
              console.indexOf(QStringLiteral("1: new text")));
}

TEST_F(RuleStore, DeletingARuleTellsTheEditorLocksOutAndSaves) {
    writeRules({namedRule(QStringLiteral("A")), namedRule(QStringLiteral("B")),
                namedRule(QStringLiteral("C"))});
    auto store = makeStore();
    QList<int> deleted;
    store->setRuleDeletedHandler([&](int index) { deleted.append(index); });
    // The count of 3 from loading goes away, which allows the exact comparison with a single 2
    // further down.
    counts_.clear();

    ASSERT_TRUE(store->deleteRule(1).ok());
    EXPECT_EQ(namesOnDisk(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(store->ruleNames(), namesOnDisk());
    EXPECT_EQ(deleted, QList<int>{1});
    EXPECT_EQ(host_.fake.lockOuts.load(), 1);
    EXPECT_EQ(host_.lockOutsUnderTheLock.load(), 0);
    // The whole list is compared, not just its last entry: one deletion has to announce exactly
    // one count.
    EXPECT_EQ(counts_, QList<int>{2});
    EXPECT_EQ(countsWithoutTheLock_, 0);

    // An index outside the list changes nothing.
    EXPECT_FALSE(store->deleteRule(2).ok());
    // After the deletion two rules remain, at indexes 0 and 1. The call above tries 2, just past
    // the end, and this one a negative index.
    EXPECT_FALSE(store->deleteRule(-1).ok());
    EXPECT_EQ(store->numberOfRules(), 2);
    // The handler must stay silent for a refused index, or the editor would drop a row whose rule
    // still exists.
    EXPECT_EQ(deleted, QList<int>{1});
}

TEST_F(RuleStore, ADeletionWaitsForATickHoldingTheAlertLock) {
    writeRules({namedRule(QStringLiteral("A")), namedRule(QStringLiteral("B"))});
    auto store = makeStore();
    std::atomic<bool> started{false};
    std::atomic<bool> done{false};
    // Locked by hand and not with a locker, because it has to be released in the middle of the
    // test, after the wait and before the join.
    lock_.mutex().lock();  // a tick in progress
    std::thread deleter([&] {
        started = true;
        EXPECT_TRUE(store->deleteRule(0).ok());
        done = true;
    });
    // Without this the next wait might pass merely because the thread had not begun to run.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return started.load(); }));
    // Give the deletion every chance to go ahead without the lock; it must not.
    // (The list itself is looked at only after the join, an order every build's
    // thread checker sees.)
    EXPECT_FALSE(qnd::test::waitUntil([&] { return done.load(); }, 200));
    // The order matters: the deleting thread is waiting for this lock, so joining it first would
    // never return.
    lock_.mutex().unlock();
    deleter.join();
    EXPECT_EQ(store->ruleNames(), QStringList{QStringLiteral("B")});
}

TEST_F(RuleStore, ANewRuleWhoseSaveFailsStaysInTheList) {
    writeRules({namedRule(QStringLiteral("A"))});
    // The exact bytes are kept, because a failed save has to leave the old file whole and not
    // merely readable.
    const QByteArray before = qnd::test::readFile(path_);
    auto store = makeStore();
    // Declared outside the block so that it is still there once the size limit has been lifted at
    // the closing brace.
    qnd::Status saved;
    {
        // The disk is full: the old file can be read, no new one written.
        qnd::test::FileSizeLimit full(64);
        saved = store->addRule(namedRule(QStringLiteral("Frost")));
    }
    EXPECT_FALSE(saved.ok());
    EXPECT_FALSE(saved.message().isEmpty());
    EXPECT_EQ(store->ruleNames(), (QStringList{QStringLiteral("A"), QStringLiteral("Frost")}));
    // The count follows the list in memory, which has the new rule, and not the file, which does
    // not.
    EXPECT_EQ(counts_.last(), 2);
    EXPECT_EQ(qnd::test::readFile(path_), before);
    const QStringList log = host_.fake.logLines();
    ASSERT_FALSE(log.isEmpty());
    // The message has to name the rule and, as the next check asks, give the reason in the same
    // line, so the user can tell what was not saved and why.
    EXPECT_TRUE(log.last().contains(QStringLiteral("Frost"))) << log.last().toStdString();
    EXPECT_TRUE(log.last().contains(saved.message())) << log.last().toStdString();

    // With room again, the next save writes it.
    ASSERT_TRUE(store->saveRulesArray().ok());
    EXPECT_EQ(namesOnDisk(), (QStringList{QStringLiteral("A"), QStringLiteral("Frost")}));
}

TEST_F(RuleStore, AnUnreadableFileIsMovedAsideNotOverwritten) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"damaged", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict><key>rul"},
        {"not a list",
         "<plist version=\"1.0\"><dict><key>ruleName</key><string>A</string>"
         "</dict></plist>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second case would find the first one's .bad file in the way. It could
        // not then be moved to that same name, and the comparison with its own bytes would fail.
        QFile::remove(path_ + QStringLiteral(".bad"));
        ASSERT_TRUE(qnd::test::writeFile(path_, c.bytes));
        host_.fake.clearRecords();
        // The fixture lives through both cases, so counts and log lines of the first would
        // otherwise be able to satisfy the checks of the second.
        counts_.clear();

        auto store = makeStore();
        EXPECT_EQ(store->numberOfRules(), 0);
        EXPECT_EQ(counts_.last(), 0);
        // Compared byte for byte: the file is moved as it was, with no attempt to repair or
        // rewrite it.
        EXPECT_EQ(qnd::test::readFile(path_ + QStringLiteral(".bad")), c.bytes);
        const QString log = host_.fake.logLines().join(u'\n');
        EXPECT_TRUE(log.contains(QStringLiteral("could not be read"))) << log.toStdString();
        EXPECT_TRUE(log.contains(QStringLiteral("QND rules.plist.bad"))) << log.toStdString();
        // The program goes on with an empty list and a file of its own.
        ASSERT_TRUE(store->addRule(namedRule(QStringLiteral("New"))).ok());
        EXPECT_EQ(namesOnDisk(), QStringList{QStringLiteral("New")});
        // Checked again after a save, because writing the new list must not touch the copy that
        // was set aside.
        EXPECT_EQ(qnd::test::readFile(path_ + QStringLiteral(".bad")), c.bytes);
    }
}

// One damaged entry used to cost every rule, with only a log line to say so: the good
// rules stay in use, the file as it was is kept as evidence, and the user is told.
TEST_F(RuleStore, AFileWithOneBadEntryKeepsTheGoodRulesAndSetsTheFileAside) {
    // A text between the two rules, as a hand edit or another tool might leave it.
    ASSERT_TRUE(qnd::writePropertyListFile(
                    path_, QVariantList{rulesfile::toPropertyList(namedRule(QStringLiteral("A"))),
                                        QStringLiteral("half a rule"),
                                        rulesfile::toPropertyList(namedRule(QStringLiteral("B")))})
                    .ok());
    // Read back from the disk before the store starts, since the copy set aside has to match these
    // bytes and the file itself is about to be rewritten.
    const QByteArray bytes = qnd::test::readFile(path_);

    auto store = makeStore();
    EXPECT_EQ(store->ruleNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    EXPECT_EQ(counts_.last(), 2);
    EXPECT_EQ(qnd::test::readFile(path_ + QStringLiteral(".bad")), bytes) << "the evidence";
    EXPECT_EQ(namesOnDisk(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}))
        << "the good rules are written back";

    // Both places for %1 are filled by the single arg() call, so the path appears twice. The entry
    // number counts from 1 over the whole array: A is 1, the text 2 and B 3, which leaves 2 rules
    // in use.
    const QString expected =
        QStringLiteral(
            "ERROR: The Alert rules file \"%1\" holds an entry that is not a rule "
            "(entry 2 is a text). It was set aside: the file as it was is kept as "
            "\"%1.bad\", and the other 2 rules are in use.")
            .arg(path_);
    // The user and the log get the same sentence, so the two checks share one expected text.
    EXPECT_EQ(store->startupStatus().message(), expected);
    EXPECT_TRUE(host_.fake.logLines().contains(expected))
        << host_.fake.logLines().join(u'\n').toStdString();
}

// The user hears of a file that could not be read at all too, not only the log.
TEST_F(RuleStore, OnlyAFileThatWasNotReadWellGivesAStartupProblem) {
    auto fresh = makeStore();
    EXPECT_TRUE(fresh->startupStatus().ok()) << "no file: a first start";
    fresh.reset();
    // The first store has already created an empty list here. Writing a rule over it gives the
    // second start an intact file to load, which has to be as quiet as the first start.
    writeRules({namedRule(QStringLiteral("A"))});
    EXPECT_TRUE(makeStore()->startupStatus().ok());

    ASSERT_TRUE(qnd::test::writeFile(path_, "not a property list"));
    // The status is copied, because the store is a temporary and is gone at the end of this
    // statement.
    const qnd::Status damaged = makeStore()->startupStatus();
    EXPECT_FALSE(damaged.ok());
    EXPECT_TRUE(damaged.message().contains(QStringLiteral("could not be read")))
        << damaged.message().toStdString();
    EXPECT_TRUE(damaged.message().contains(path_ + QStringLiteral(".bad")))
        << damaged.message().toStdString();
}

TEST_F(RuleStore, AnUnreadableFileThatCannotBeMovedIsNeverReplaced) {
    const QByteArray damaged = "<plist version=\"1.0\"><array><dict>";
    ASSERT_TRUE(qnd::test::writeFile(path_, damaged));
    // Every name the file could be moved to is taken.
    const QString bad = path_ + QStringLiteral(".bad");
    // The names tried are .bad and then .bad.1 up to .bad.9999. With this file and the loop below
    // every one of them exists, so the store has nowhere to move the damaged file.
    ASSERT_TRUE(qnd::test::writeFile(bad, "earlier"));
    for (int i = 1; i <= 9999; ++i) {
        QFile taken(bad + QLatin1Char('.') + QString::number(i));
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    }
    auto store = makeStore();
    EXPECT_EQ(store->numberOfRules(), 0);
    EXPECT_EQ(qnd::test::readFile(path_), damaged);

    // The rule joins the list although the save is refused. Writing would destroy the only copy of
    // the damaged file, so the error is returned and the bytes on disk stay as they are.
    const qnd::Status saved = store->addRule(namedRule(QStringLiteral("New")));
    EXPECT_FALSE(saved.ok());
    EXPECT_EQ(qnd::test::readFile(path_), damaged);
    EXPECT_EQ(store->ruleNames(), QStringList{QStringLiteral("New")});

    // Once a name is free, the next save keeps the file there and writes the list.
    ASSERT_TRUE(QFile::remove(bad + QStringLiteral(".77")));
    // The search for a free name has to be repeated at each save and not only at startup. This one
    // finds .bad.77 free, moves the damaged file there first and then writes the list with "New"
    // to the usual path.
    ASSERT_TRUE(store->saveRulesArray().ok());
    EXPECT_EQ(qnd::test::readFile(bad + QStringLiteral(".77")), damaged);
    EXPECT_EQ(namesOnDisk(), QStringList{QStringLiteral("New")});
}
