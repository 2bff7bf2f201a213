// The log: stamps, trimming, speech, the upload and SMS variants, entries from
// other threads, the console copy and failures inside an entry.

#include "core/log/LogManager.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <thread>

#include "core/clocklog_fixture.h"
#include "core/log/ConsoleTrace.h"
#include "platform/Clock.h"
#include "support/CaseNames.h"

using namespace clocklog_test;

namespace {

using qnd::test::PrintTo;  // cases print as their names

// Sends entries to a log whose clock, view, speaker, controller and boot window are fakes that
// record what reaches them. An entry is stamped from the clock and added to the view; settings and
// the controller decide whether it is also spoken or copied to the console, and an open boot
// window shows it too. Entries made on another thread are queued and written when the main thread
// runs its event loop. The fixture sets the clock before init and turns speech and console copy
// off, so a test switches on just what it checks. The last tests cover the console trace and the
// Shift key that forces verbose logging.
class FakeSpeaker : public LogSpeaker {
public:
    QStringList calls;
    void stop() override { calls.append(QStringLiteral("stop")); }
    void speak(const QString& text) override { calls.append(QStringLiteral("speak:") + text); }
};

class FakeController : public LogClient {
public:
    // Both answers start as yes, so a test changes just the one it is about.
    bool canSpeak = true;
    bool booted = true;
    bool canQNDSpeakNow() override { return canSpeak; }
    bool areWeBooted() override { return booted; }
};

class FakeBoot : public LogBootMirror {
public:
    // Adds up the steps, so a test checks the total and not the single calls.
    double progress = 0.0;
    QStringList texts;
    int closes = 0;
    void advanceProgress(double step) override { progress += step; }
    void showText(const QString& text) override { texts.append(text); }
    void close() override { ++closes; }
};

// A clock whose time is not a number, for the path where no stamp can be made. It starts no
// timers.
class NanClock : public qnd::Clock {
public:
    double now() const override { return std::numeric_limits<double>::quiet_NaN(); }
    std::shared_ptr<qnd::Timer> startTimer(double, double, std::function<void()>) override {
        return nullptr;
    }
};

// Fails before it stores anything, so an entry that hits the failure leaves no text behind. The
// flag can be cleared to show that the log still works afterwards.
class ThrowingSink : public MemorySink {
public:
    bool fail = true;
    void append(const QString& t) override {
        if (fail) throw std::runtime_error("the view is gone");
        MemorySink::append(t);
    }
};

// Stamps in Berlin time, English names; speech and console copy off unless a test
// turns them on.
class LogManagerTest : public ::testing::Test {
protected:
    // The manual clock stands still, so all entries of a test carry the same stamp, 15:04:05 on 13
    // December 2026. The upload and SMS logs are on here; tests that need them off override the
    // setting.
    LogManagerTest()
        : zone_("Europe/Berlin"),
          locale_(QStringLiteral("en_US")),
          clock_(secondsAt("Europe/Berlin", 2026, 12, 13, 15, 4, 5)),
          units_(QStringLiteral("timeUnitsMenu"), QStringLiteral("1")),
          speech_(QStringLiteral("OPSpeechCB"), QStringLiteral("NO")),
          copy_(QStringLiteral("CopyLogCB"), QStringLiteral("NO")),
          ftp_(QStringLiteral("FTPLog"), QStringLiteral("YES")),
          sms_(QStringLiteral("SMSLog"), QStringLiteral("YES")) {
        log_.setClock(&clock_);
        // The null pointer is the boot window, which one test puts in with a second init.
        log_.init(&sink_, nullptr, &speaker_);
        log_.setMyController(&controller_);
    }

    // The log comes last, so it is destroyed first, while the clock, the view, the speaker and the
    // controller it points to still exist.
    ScopedTimeZone zone_;
    LocaleTable locale_;
    qnd::ManualClock clock_;
    ScopedSetting units_, speech_, copy_, ftp_, sms_;
    MemorySink sink_;
    FakeSpeaker speaker_;
    FakeController controller_;
    LogManager log_;
};

struct StampCase {
    const char* name;
    int year, month, day, hour, minute, second;
    const char* timeUnitsMenu;
    const char* locale;
    const char* text;
    const char* expected;
};

class LogStampTest : public ::testing::TestWithParam<StampCase> {};

// Builds its own log instead of using the fixture, because each case brings its own locale and
// time units.
TEST_P(LogStampTest, EntryIsStampThenText) {
    const StampCase& c = GetParam();
    ScopedTimeZone zone("Europe/Berlin");
    LocaleTable table{QString::fromUtf8(c.locale)};
    ScopedSetting units(QStringLiteral("timeUnitsMenu"), QString::fromUtf8(c.timeUnitsMenu));
    ScopedSetting copy(QStringLiteral("CopyLogCB"), QStringLiteral("NO"));
    qnd::ManualClock clock(
        secondsAt("Europe/Berlin", c.year, c.month, c.day, c.hour, c.minute, c.second));
    MemorySink sink;
    LogManager log;
    log.setClock(&clock);
    log.init(&sink, nullptr, nullptr);

    log.do_log_entry(QString::fromUtf8(c.text));

    EXPECT_EQ(sink.text, QString::fromUtf8(c.expected));
}

// Setting 1 counts the hours from 1 to 24, so seven seconds past midnight reads 24:00:07 with the
// date of the day just begun, the 14th. The other values, 0 and 2, give twelve hours with AM or
// PM. The year is the calendar year: one counted by weeks would print 2025 for 31 December 2024
// and 2020 for 1 January 2021.
INSTANTIATE_TEST_SUITE_P(
    Stamps, LogStampTest,
    ::testing::Values(StampCase{"TwelveHourAfternoon", 2026, 12, 13, 15, 4, 5, "0", "en_US", "abc",
                                "\n 3:04:05 PM 13-Dec-2026:  abc"},
                      StampCase{"TwentyFourHourAfternoon", 2026, 12, 13, 15, 4, 5, "1", "en_US",
                                "abc", "\n 15:04:05 13-Dec-2026:  abc"},
                      StampCase{"AnyOtherUnitIsTwelveHour", 2026, 12, 13, 15, 4, 5, "2", "en_US",
                                "abc", "\n 3:04:05 PM 13-Dec-2026:  abc"},
                      StampCase{"MidnightCountsAs24", 2026, 12, 14, 0, 0, 7, "1", "en_US", "abc",
                                "\n 24:00:07 14-Dec-2026:  abc"},
                      StampCase{"MidnightTwelveHour", 2026, 12, 14, 0, 0, 7, "0", "en_US", "abc",
                                "\n 12:00:07 AM 14-Dec-2026:  abc"},
                      // 31 Dec 2024 belongs to the first week of 2025.
                      StampCase{"LastDayOfYearInNextYearsWeek", 2024, 12, 31, 12, 0, 0, "1",
                                "en_US", "x", "\n 12:00:00 31-Dec-2024:  x"},
                      // 1 Jan 2021 belongs to the last week of 2020.
                      StampCase{"FirstDayOfYearInLastYearsWeek", 2021, 1, 1, 9, 30, 0, "0", "en_US",
                                "x", "\n 9:30:00 AM 01-Jan-2021:  x"},
                      StampCase{"EmptyTextGivesBareStamp", 2026, 12, 13, 15, 4, 5, "1", "en_US", "",
                                "\n 15:04:05 13-Dec-2026:  "},
                      StampCase{"LocaleFromStringTable", 2026, 12, 13, 15, 4, 5, "1", "de_DE",
                                "abc", "\n 15:04:05 13-Dez.-2026:  abc"},
                      StampCase{"TextIsNotAFormat", 2026, 12, 13, 15, 4, 5, "1", "en_US",
                                "100% %d %@", "\n 15:04:05 13-Dec-2026:  100% %d %@"}),
    CaseName());

TEST(LogLocale, UntranslatedKeyMeansDefaultLocale) {
    // Read before the table is installed: a key without a translation must give an empty id, not
    // the key itself.
    EXPECT_EQ(LogManager::stampLocaleId(), QString());
    LocaleTable table(QStringLiteral("fr_FR"));
    EXPECT_EQ(LogManager::stampLocaleId(), QStringLiteral("fr_FR"));
}

struct TrimCase {
    const char* name;
    // The length with the new entry added but before any cut.
    qsizetype lengthAfterEntry;
    qsizetype expectedLength;
};

class LogTrimTest : public LogManagerTest, public ::testing::WithParamInterface<TrimCase> {};

TEST_P(LogTrimTest, CutsTwentyThousandFromTheFrontAbove50000) {
    const TrimCase& c = GetParam();
    const QString entry = QStringLiteral("\n 15:04:05 13-Dec-2026:  x");
    // Numbered lines, so that what survives the cut shows where it was cut.
    QString fill;
    // Each numbered line is 8 characters long, so the loop overshoots and the text is then cut to
    // the exact length. The entry has 26 characters: to reach 50001 the text before it must have
    // 49975.
    for (int i = 0; fill.size() < c.lengthAfterEntry - entry.size(); ++i) {
        fill += QStringLiteral("%1\n").arg(i, 7, 10, QLatin1Char('0'));
    }
    fill.truncate(c.lengthAfterEntry - entry.size());
    // Put straight into the view, since filling it through the log would add stamps and could set
    // off a cut early.
    sink_.text = fill;

    log_.do_log_entry(QStringLiteral("x"));

    const QString whole = fill + entry;
    ASSERT_EQ(whole.size(), c.lengthAfterEntry);
    EXPECT_EQ(sink_.text.size(), c.expectedLength);
    // The end of the text survives, with the new entry in it.
    EXPECT_EQ(sink_.text, whole.right(c.expectedLength));
}

// The limit itself is still allowed. Above it a fixed 20000 characters go, however small the
// excess: 50001 leaves 30001, not 50000, so the next cut is a long way off.
INSTANTIATE_TEST_SUITE_P(Trim, LogTrimTest,
                         ::testing::Values(TrimCase{"Exactly50000Stays", 50000, 50000},
                                           TrimCase{"Above50000IsCut", 50001, 30001},
                                           TrimCase{"WellBelowStays", 100, 100},
                                           TrimCase{"FarAboveIsCutOnce", 70000, 50000}),
                         CaseName());

struct SpeechCase {
    const char* name;
    // Chooses the call that never speaks, whatever the setting and the controller say.
    bool noSpeechVariant;
    const char* setting;
    bool controllerAllows;
    QStringList expectedCalls;
};

class LogSpeechTest : public LogManagerTest, public ::testing::WithParamInterface<SpeechCase> {};

TEST_P(LogSpeechTest, SpeaksTheTextOnlyWhenAllowed) {
    const SpeechCase& c = GetParam();
    // Overrides the NO that the fixture has set, until the end of the test.
    ScopedSetting speech(QStringLiteral("OPSpeechCB"), QString::fromUtf8(c.setting));
    controller_.canSpeak = c.controllerAllows;

    if (c.noSpeechVariant) {
        log_.do_log_entry_no_speech(QStringLiteral("Rain starting"));
    } else {
        log_.do_log_entry(QStringLiteral("Rain starting"));
    }

    EXPECT_EQ(speaker_.calls, c.expectedCalls);
    // The entry is written in each case; the conditions concern the speech alone.
    EXPECT_TRUE(sink_.text.endsWith(QStringLiteral(":  Rain starting")));
}

INSTANTIATE_TEST_SUITE_P(
    Speech, LogSpeechTest,
    ::testing::Values(
        // The stamp is never spoken; a new entry cuts off the one being spoken.
        SpeechCase{"Spoken", false, "YES", true, {"stop", "speak:Rain starting"}},
        SpeechCase{"SettingOff", false, "NO", true, {}},
        SpeechCase{"ControllerSaysNo", false, "YES", false, {}},
        // Leaves an entry being spoken untouched: not even stopped.
        SpeechCase{"NoSpeechVariant", true, "YES", true, {}}),
    CaseName());

struct VariantCase {
    const char* name;
    // Picks the SMS call and its setting; otherwise the upload call and its setting are used.
    bool sms;
    const char* setting;
    bool written;
};

class LogVariantTest : public LogManagerTest, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(LogVariantTest, WritesOnlyWithItsSettingOn) {
    const VariantCase& c = GetParam();
    ScopedSetting setting(c.sms ? QStringLiteral("SMSLog") : QStringLiteral("FTPLog"),
                          QString::fromUtf8(c.setting));
    ConsoleCapture console;

    if (c.sms) {
        log_.doLogEntrySMS(QStringLiteral("modem says hi"));
    } else {
        log_.do_log_entry_web(QStringLiteral("upload done"));
    }

    EXPECT_EQ(!sink_.text.isEmpty(), c.written);
    if (!c.written) {
        // With the setting off the entry is dropped without a message on the console either.
        EXPECT_TRUE(console.lines().isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, LogVariantTest,
                         ::testing::Values(VariantCase{"WebOn", false, "YES", true},
                                           VariantCase{"WebOff", false, "NO", false},
                                           VariantCase{"SMSOn", true, "YES", true},
                                           VariantCase{"SMSOff", true, "NO", false}),
                         CaseName());

TEST_F(LogManagerTest, EntriesFromAnotherThreadAreWrittenOnTheMainThread) {
    ScopedSetting speech(QStringLiteral("OPSpeechCB"), QStringLiteral("YES"));
    ScopedSetting smsOff(QStringLiteral("SMSLog"), QStringLiteral("NO"));

    // All four kinds of entry are made off the main thread. The SMS one is dropped at once,
    // because its setting is off at this point.
    std::thread worker([this] {
        log_.do_log_entry(QStringLiteral("a"));
        log_.do_log_entry_web(QStringLiteral("b"));
        log_.doLogEntrySMS(QStringLiteral("c"));
        log_.do_log_entry_no_speech(QStringLiteral("d"));
    });
    // Joining does not run the event loop, so the entries are still waiting in the queue
    // afterwards.
    worker.join();

    // Nothing is written until the main thread gets to it; the caller did not wait.
    EXPECT_TRUE(sink_.text.isEmpty());
    // The SMS setting was tested when the entry was made, on the worker.
    ScopedSetting smsOn(QStringLiteral("SMSLog"), QStringLiteral("YES"));
    QCoreApplication::processEvents();

    const QString stamp = QStringLiteral("\n 15:04:05 13-Dec-2026:  ");
    // The entries keep the order in which the worker made them.
    EXPECT_EQ(sink_.text, stamp + "a" + stamp + "b" + stamp + "d");
    EXPECT_FALSE(sink_.touchedOffMainThread);
    // The upload entry is spoken like a plain one, while "d" neither speaks nor stops what is
    // being said.
    EXPECT_EQ(speaker_.calls, QStringList({"stop", "speak:a", "stop", "speak:b"}));
}

TEST_F(LogManagerTest, QueuedEntriesOfADestroyedLogAreDropped) {
    MemorySink sink;
    {
        // The log is destroyed while its entry is still queued, so the queued call must go with
        // it; otherwise the event loop would run it on a dead object. The view outlives the log,
        // so a late write would show.
        LogManager log;
        log.setClock(&clock_);
        log.init(&sink, nullptr, nullptr);
        std::thread worker([&log] { log.do_log_entry(QStringLiteral("late")); });
        worker.join();
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(sink.text.isEmpty());
}

struct CopyCase {
    const char* name;
    const char* setting;
    bool alwaysTraced;  ///< written with do_log_entry_and_trace
    QStringList expectedConsole;
};

class LogCopyTest : public LogManagerTest, public ::testing::WithParamInterface<CopyCase> {};

TEST_P(LogCopyTest, CopiesTheTextUnchangedToTheConsole) {
    const CopyCase& c = GetParam();
    ScopedSetting copy(QStringLiteral("CopyLogCB"), QString::fromUtf8(c.setting));
    ConsoleCapture console;

    // The percent signs would be altered if the text were used as a format anywhere on its way.
    const QString text = QStringLiteral("rain 50%d %s %@ done");
    if (c.alwaysTraced) {
        log_.do_log_entry_and_trace(text);
    } else {
        log_.do_log_entry(text);
    }

    // The console gets the text alone, while the view has the stamp in front of it.
    EXPECT_EQ(console.lines(), c.expectedConsole);
    EXPECT_TRUE(sink_.text.endsWith(QStringLiteral(":  ") + text)) << sink_.text.toStdString();
}

// An entry that must reach a user who may never see the log window is on the console
// whatever the switch says, and once when the switch copies it too.
INSTANTIATE_TEST_SUITE_P(
    Copy, LogCopyTest,
    ::testing::Values(CopyCase{"On", "YES", false, {"rain 50%d %s %@ done"}},
                      CopyCase{"Off", "NO", false, {}},
                      CopyCase{"AlwaysWithTheSwitchOn", "YES", true, {"rain 50%d %s %@ done"}},
                      CopyCase{"AlwaysWithTheSwitchOff", "NO", true, {"rain 50%d %s %@ done"}}),
    CaseName());

TEST_F(LogManagerTest, MirrorsIntoTheBootWindowUntilItCloses) {
    FakeBoot boot;
    // A second init puts the boot window in beside the same view and speaker.
    log_.init(&sink_, &boot, &speaker_);

    log_.do_log_entry(QStringLiteral("Loading data"));
    log_.do_log_entry(QStringLiteral("Starting threads"));
    log_.closeBootProgressWin();
    log_.do_log_entry(QStringLiteral("Running"));

    // The two entries before the close move the bar by 0.6 in total. The third comes after it and
    // must neither move the bar nor add a text, though it still reaches the view.
    EXPECT_DOUBLE_EQ(boot.progress, 0.6);
    EXPECT_EQ(boot.texts, QStringList({"Loading data", "Starting threads"}));
    EXPECT_EQ(boot.closes, 1);
    EXPECT_TRUE(sink_.text.endsWith(QStringLiteral(":  Running")));
}

// During start-up the event loop may not get a turn for a while, so a view that is only marked for
// redraw would not show the entry yet. Once the program runs, marking is enough and spares a
// redraw for each entry. The view scrolls to the new entry both times.
TEST_F(LogManagerTest, DrawsAtOnceDuringStartUpAndLaterOnTheNextLoopTurn) {
    controller_.booted = false;
    log_.do_log_entry(QStringLiteral("starting"));
    EXPECT_EQ(sink_.redrawNowCalls, 1);
    EXPECT_EQ(sink_.markDirtyCalls, 0);

    controller_.booted = true;
    log_.do_log_entry(QStringLiteral("running"));
    EXPECT_EQ(sink_.redrawNowCalls, 1);
    EXPECT_EQ(sink_.markDirtyCalls, 1);
    EXPECT_EQ(sink_.scrollCalls, 2);
}

// The exception is caught inside the log and its message goes to the console, so the caller of the
// entry never sees it. The first entry is lost, and the second is written as usual.
TEST_F(LogManagerTest, AFailingStepIsReportedAndTheProgramGoesOn) {
    ThrowingSink sink;
    log_.init(&sink, nullptr, nullptr);
    ConsoleCapture console;

    log_.do_log_entry(QStringLiteral("first"));
    EXPECT_EQ(console.lines(), QStringList({"LogManager: Caught exception: the view is gone"}));

    sink.fail = false;
    log_.do_log_entry(QStringLiteral("second"));
    EXPECT_EQ(sink.text, QStringLiteral("\n 15:04:05 13-Dec-2026:  second"));
}

TEST_F(LogManagerTest, AnEntryWithoutATimeIsWrittenWithoutAStamp) {
    NanClock clock;
    log_.setClock(&clock);
    ConsoleCapture console;

    log_.do_log_entry(QStringLiteral("abc"));

    // The text goes in bare, without even the line end that a stamp begins with, so the entry is
    // kept although its time is unknown.
    EXPECT_EQ(sink_.text, QStringLiteral("abc"));
    EXPECT_EQ(console.lines(), QStringList({"Fatal error in log manager; current_time=0",
                                            "Fatal error in LogManager; time_str=0"}));
}

TEST_F(LogManagerTest, EntriesBeforeInitGoNowhereVisible) {
    // This log has no view, speaker or boot window yet, so each of the three calls has to cope
    // with their absence. The fixture's view belongs to the other log and must stay empty.
    LogManager log;
    log.setClock(&clock_);
    log.do_log_entry(QStringLiteral("too early"));
    log.scrollToVisible();
    log.closeBootProgressWin();
    EXPECT_TRUE(sink_.text.isEmpty());
}

struct ShiftCase {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    QStringList expectedConsole;
};

class ForceVerboseTest : public ::testing::TestWithParam<ShiftCase> {};

TEST_P(ForceVerboseTest, ShiftAtLaunchForcesVerboseLogging) {
    const ShiftCase& c = GetParam();
    ConsoleCapture console;
    CheckForceVerboseWith(c.modifiers);
    EXPECT_EQ(console.lines(), c.expectedConsole);
    // The flag is read through a free function and may still be set from an earlier case with
    // Shift, so the cases without it do not expect it to be off.
    if (!c.expectedConsole.isEmpty()) {
        EXPECT_TRUE(isVerboseForced());
    }
}

// Shift counts even when another key is held with it, so the modifiers cannot be compared as a
// whole.
INSTANTIATE_TEST_SUITE_P(Shift, ForceVerboseTest,
                         ::testing::Values(ShiftCase{"NoKey", Qt::NoModifier, {}},
                                           ShiftCase{"ControlOnly", Qt::ControlModifier, {}},
                                           ShiftCase{"Shift",
                                                     Qt::ShiftModifier,
                                                     {"(Shift key forcing verbose logging)"}},
                                           ShiftCase{"ShiftAndOption",
                                                     Qt::ShiftModifier | Qt::AltModifier,
                                                     {"(Shift key forcing verbose logging)"}}),
                         CaseName());

TEST(ConsoleTrace, IsWrittenFromTheStartAndNothingIsAFormat) {
    ConsoleCapture console;
    // With no key held this adds no line of its own, so the line below is the only one on the
    // console.
    CheckForceVerbose();  // no key is held in a headless test
    QNDLog(QStringLiteral("value %d of %s"));
    EXPECT_EQ(console.lines(), QStringList({"value %d of %s"}));
}

}  // namespace
