// Observation fetches with scripted tools: the reply read into the SampleReading,
// the hand-back to the clock service after every kind of end, the 150-second limit
// on the manual clock with its administrator mail, fetches that overlap, stopping at
// wake-up, and a decoder name nobody registered.

#include "core/tools/ToolManagerDataLookup.h"

#include <gtest/gtest.h>

#include <QFile>

#include "core/decoder_fixture.h"
#include "core/runtime/TimeBaseManager.h"
#include "core/tools/QNDToolManager.h"
#include "support/TestSupport.h"

using namespace decoder_test;
using clocklog_test::ScopedSetting;

namespace {

// Drives the lookup with real shell scripts as tools while its timers run on a manual clock, so a
// script ends in real time but limits and hand-backs fire when a test advances the clock. The
// fixture wires one tool manager, clock service, log and mail into the lookup. A test writes its
// scripts, registers them, fetches, waits for the end, then runs the hand-back and checks the
// shared reading, the log and the client's counter. The constant is a full reply, each key
// starting on a new line.
constexpr const char* kGoodReply =
    "printf '\\nOBS.temperature: 21.5 \\nOBS.dewpoint: 11.25 \\nOBS.pressure: 1012.5 "
    "\\nOBS.precipitation: 2.5 \\nOBS.windspeed: 18.5 \\nOBS.winddirection: 270 "
    "\\nOBS.currentconditions: \"Light Rain\" \\n'\n";

// The members point at each other, so their declaration order matters: the clock exists before the
// time base that takes its address, and the lookup, declared last, is destroyed before everything
// it was given.
class DataLookupTest : public ::testing::Test {
protected:
    DataLookupTest() : timeBase(&clock) {
        tools.setLogManager(&log.log);
        timeBase.init(&client);
        lookup.setToolManager(&tools);
        lookup.setTimeBase(&timeBase);
        lookup.setClock(&clock);
        lookup.setLogManager(&log.log);
        lookup.setMailService(&mail);
    }

    /// A tool answering -V as `name` and running `fetchBody` for -W.
    void addTool(const QString& file, const QString& name, const QString& fetchBody) {
        // The -V branch leaves with exit 0, so the fetch body never runs during registration and
        // its side effects, such as marker files, come from fetches alone.
        writeShellTool(install.decodersFolder(), file,
                       QStringLiteral("if [ \"$1\" = -V ]; then\n") + versionReply(name) +
                           QStringLiteral("exit 0\nfi\n") + fetchBody);
    }

    /// Runs the clock service's 0.1 s hand-back delay.
    void handBack() { clock.advance(0.1); }
    // Waits in real time for the script to end. The manual clock stands still meanwhile, so a slow
    // machine cannot trigger the fetch limit here.
    bool waitForEnd() {
        return qnd::test::waitUntil([this] { return !lookup.isRunning(); });
    }
    // The scripts print first and create the file afterwards, so once it exists their output has
    // already been written and a test may end the tool without losing it.
    bool waitForFile(const QString& path) {
        return qnd::test::waitUntil([&] { return QFile::exists(path); });
    }
    // Builds the path without creating the file; the script does that, which is what makes its
    // appearance a signal.
    QString marker(const char* name) const {
        return qnd::test::makeScratchFolder(QStringLiteral("fetch")) + u'/' +
               QString::fromLatin1(name);
    }

    ScratchInstall install;
    MemoryLog log;
    // Time moves in advance() and nowhere else, which lets a test stand just before a limit and
    // then exactly on it.
    qnd::ManualClock clock{1.7e9};
    // Its weatherReady counter is how the tests see a hand-back; it rises when the clock passes
    // the delay, not when the tool ends.
    CountingTimeBaseClient client;
    TimeBaseManager timeBase;
    QNDToolManager tools;
    RecordingMail mail;
    ToolManagerDataLookup lookup;
};

TEST_F(DataLookupTest, AReplyIsReadIntoTheReadingAndHandedBack) {
    addTool(QStringLiteral("t"), QStringLiteral("Good"), QString::fromLatin1(kGoodReply));
    tools.registerDecoders();
    // A reference to the lookup's own reading, so the checks after the fetch see the new values
    // without asking for it again.
    SampleReading& r = lookup.get_latest_weather();
    // Set beforehand so that the later checks for false prove the fetch clears these flags, not
    // merely that they started out false.
    r.got_windgust = r.got_internal_temperature = r.got_internal_humidity = true;
    // An arbitrary value that the reply has no key for; finding it unchanged shows the reading is
    // updated in place and not reset as a whole.
    r.ext_rh = 77;
    r.got_total_rain = true;

    lookup.fetchWeather(QStringLiteral("somewhere"), QStringLiteral("Good"));
    EXPECT_TRUE(lookup.isRunning());
    ASSERT_TRUE(waitForEnd());
    // The tool has ended, but the clock has not moved since, so the delayed hand-back is still
    // pending.
    EXPECT_EQ(client.weatherReady, 0);
    handBack();
    EXPECT_EQ(client.weatherReady, 1);

    EXPECT_TRUE(r.got_temperature);
    // The numbers in the reply are whole or end in halves and quarters, which a float holds
    // exactly, so a mismatch means a wrong key or a wrong conversion rather than rounding.
    EXPECT_FLOAT_EQ(r.temperature_in_C, 21.5f);
    EXPECT_TRUE(r.got_dewpoint);
    EXPECT_FLOAT_EQ(r.dewpoint_in_C, 11.25f);
    EXPECT_TRUE(r.got_pressure);
    EXPECT_FLOAT_EQ(r.pressure_in_MB, 1012.5f);
    EXPECT_TRUE(r.got_precipitation);
    EXPECT_FLOAT_EQ(r.precipitation_in_mm, 2.5f);
    EXPECT_TRUE(r.got_windspeed);
    EXPECT_FLOAT_EQ(r.windspeed_in_KMH, 18.5f);
    EXPECT_TRUE(r.got_winddirection);
    EXPECT_FLOAT_EQ(r.winddirection_in_degrees, 270.0f);
    EXPECT_TRUE(r.got_current_conditions);
    // The reply carries the conditions in double quotes; the stored text has them removed.
    EXPECT_EQ(r.current_conditions.text(), QStringLiteral("Light Rain"));
    // A decoder never gives gusts or indoor values; humidity is never set.
    EXPECT_FALSE(r.got_windgust);
    EXPECT_FALSE(r.got_internal_temperature);
    EXPECT_FALSE(r.got_internal_humidity);
    EXPECT_FALSE(r.got_rh);
    // Fields the reply does not speak of keep what they held.
    EXPECT_EQ(r.ext_rh, 77);
    EXPECT_TRUE(r.got_total_rain);
}

// The script appends its first two arguments to a file and prints its observation to standard
// error alone, so a temperature can come from nowhere but the error stream.
TEST_F(DataLookupTest, TheToolGetsTheAddressOrWhoopsAndErrorOutputCounts) {
    const QString args = marker("args");
    addTool(QStringLiteral("t"), QStringLiteral("Echo"),
            QStringLiteral("printf '%s|%s' \"$1\" \"$2\" >> '%1'\nprintf '\\n' >> '%1'\n"
                           "printf '\\nOBS.temperature: 3 \\n' >&2\n")
                .arg(args));
    tools.registerDecoders();

    // The first address holds characters a shell would act on (? and &); it must arrive whole as
    // one argument. The empty one is replaced by a fixed word, so the tool still gets a second
    // argument.
    for (const QString& address : {QStringLiteral("http://x/y?a=1&b=2"), QString()}) {
        lookup.fetchWeather(address, QStringLiteral("Echo"));
        ASSERT_TRUE(waitForEnd());
        EXPECT_TRUE(lookup.get_latest_weather().got_temperature);
    }
    // Both calls append to the same file, so this checks the order and the number of calls as well
    // as the arguments.
    EXPECT_EQ(QString::fromUtf8(qnd::test::readFile(args)),
              QStringLiteral("-W|http://x/y?a=1&b=2\n-W|whoops\n"));
}

TEST_F(DataLookupTest, MissingKeysClearTheirFlagsAndTheConditionsBecomeNA) {
    addTool(QStringLiteral("t"), QStringLiteral("Good"), QString::fromLatin1(kGoodReply));
    // Temperature is present but not a number, the other missing fields have no key at all; both
    // must end with the flag cleared.
    addTool(QStringLiteral("u"), QStringLiteral("Sparse"),
            QStringLiteral("printf '\\nOBS.pressure: 999 \\nOBS.temperature: N/A \\n'\n"));
    tools.registerDecoders();
    // A full reply goes first so the flags are true before the sparse one; without it the checks
    // for false would pass on a fresh reading.
    lookup.fetchWeather(QStringLiteral("a"), QStringLiteral("Good"));
    ASSERT_TRUE(waitForEnd());
    lookup.fetchWeather(QStringLiteral("a"), QStringLiteral("Sparse"));
    ASSERT_TRUE(waitForEnd());

    const SampleReading& r = lookup.get_latest_weather();
    EXPECT_TRUE(r.got_pressure);
    EXPECT_FLOAT_EQ(r.pressure_in_MB, 999.0f);
    EXPECT_FALSE(r.got_temperature);
    EXPECT_FALSE(r.got_dewpoint);
    EXPECT_FALSE(r.got_precipitation);
    EXPECT_FALSE(r.got_windspeed);
    EXPECT_FALSE(r.got_winddirection);
    EXPECT_FALSE(r.got_current_conditions);
    EXPECT_EQ(r.current_conditions.text(), QStringLiteral("N/A"));
}

// One row of the time-out table: three conditions that decide about the mail, and whether an
// attempt to send it is expected.
struct TimeOutCase {
    std::string name;
    // Stored as the text of the setting, YES or NO, not as a boolean.
    const char* sendAdminEmail;
    bool inWakeUpWindow;
    bool mailSucceeds;
    // Means that the mail service was asked, not that it succeeded; the row with a failing service
    // still expects one recorded mail.
    bool mailed;
};

class TimeOutTest : public DataLookupTest, public ::testing::WithParamInterface<TimeOutCase> {};

TEST_P(TimeOutTest, AHungToolIsEndedAtItsLimitAndReported) {
    const TimeOutCase& c = GetParam();
    ScopedSetting adminMail(QStringLiteral("sendAdminEmail"), c.sendAdminEmail);
    ScopedSetting address(QStringLiteral("Email1"), "admin@example.invalid");
    mail.succeed = c.mailSucceeds;
    addTool(QStringLiteral("t"), QStringLiteral("Good"), QString::fromLatin1(kGoodReply));
    const QString started = marker("started");
    // exec replaces the shell with sleep, so ending the tool's process ends the sleep too.
    // Otherwise a child could live on and keep the output pipe open.
    addTool(QStringLiteral("h"), QStringLiteral("Hangs"),
            QStringLiteral("printf '\\nOBS.temperature: 5 \\n'\n: > '%1'\nexec sleep 1000\n")
                .arg(started));
    tools.registerDecoders();
    // Leaves known values and set flags in the reading, and a counter of 1, against which the
    // effect of the time-out can be seen.
    lookup.fetchWeather(QStringLiteral("a"), QStringLiteral("Good"));
    ASSERT_TRUE(waitForEnd());
    handBack();
    ASSERT_EQ(client.weatherReady, 1);
    // The window opens at the same clock time as the hanging fetch, so it must still be open when
    // the limit is reached for the mail to be held back.
    if (c.inWakeUpWindow) timeBase.startJustWokenUpTimer();

    lookup.fetchWeather(QStringLiteral("a"), QStringLiteral("Hangs"));
    // Without this wait the tool might be ended before it printed anything, and the check that its
    // output is discarded would prove nothing.
    ASSERT_TRUE(waitForFile(started));
    // Half a second short of the limit: with 150 seconds the clock has moved 149.5 and the tool
    // must still be running. The next half second lands exactly on 150 and ends it.
    clock.advance(ToolManagerDataLookup::kFetchTimeLimit_s - 0.5);
    EXPECT_TRUE(lookup.isRunning());
    EXPECT_EQ(client.weatherReady, 1);
    clock.advance(0.5);
    EXPECT_FALSE(lookup.isRunning());
    handBack();
    EXPECT_EQ(client.weatherReady, 2);

    EXPECT_TRUE(log.contains(QStringLiteral(
        "ToolManager: Decoder has timed out; terminating it with extreme prejudice.")));
    // Nothing it printed is trusted; the values stay as the last good fetch left them.
    const SampleReading& r = lookup.get_latest_weather();
    EXPECT_FALSE(r.got_temperature);
    // The hanging tool printed 5, yet the older 21.5 remains. The flag, not the number, tells a
    // reader whether the value is current.
    EXPECT_FLOAT_EQ(r.temperature_in_C, 21.5f);
    EXPECT_FALSE(r.got_dewpoint);
    EXPECT_FALSE(r.got_pressure);
    EXPECT_FALSE(r.got_windspeed);
    EXPECT_FALSE(r.got_current_conditions);
    // Unlike the numbers, the conditions text is overwritten, so no old weather text stays behind.
    EXPECT_EQ(r.current_conditions.text(), QStringLiteral("N/A"));

    if (c.mailed) {
        ASSERT_EQ(mail.sent().size(), 1u);
        EXPECT_EQ(mail.sent()[0].subject, QStringLiteral("QND Admin Alert1"));
        EXPECT_EQ(mail.sent()[0].address, QStringLiteral("admin@example.invalid"));
        EXPECT_EQ(mail.sent()[0].content,
                  QStringLiteral("ToolManager: Possible problem, a decoder has timed out whilst "
                                 "fetching the weather! If you receive more of these messages "
                                 "please check QND.\n\nTool Name: Hangs"));
    } else {
        EXPECT_TRUE(mail.sent().isEmpty());
    }
    // The success line needs both an attempt and a service that accepted it; with mailed true and
    // mailSucceeds false it must be absent.
    EXPECT_EQ(log.contains(QStringLiteral("ToolManager: Admin alert sent to email address 1.")),
              c.mailed && c.mailSucceeds);
    // The next fetch runs normally.
    lookup.fetchWeather(QStringLiteral("a"), QStringLiteral("Good"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(lookup.get_latest_weather().got_temperature);
}

// The first row is the one where mail goes out and is logged; each later row changes a single
// condition of it, so a failure points to that condition.
INSTANTIATE_TEST_SUITE_P(
    Cases, TimeOutTest,
    ::testing::Values(TimeOutCase{"Mailed", "YES", false, true, true},
                      TimeOutCase{"MailFailedIsNotLoggedAsSent", "YES", false, false, true},
                      TimeOutCase{"NotMailedWhenAdminMailIsOff", "NO", false, true, false},
                      TimeOutCase{"NotMailedInTheWakeUpWindow", "YES", true, true, false}),
    clocklog_test::CaseName());

TEST_F(DataLookupTest, ANewFetchDeliversTheRunningOnesOutputFirst) {
    const QString started = marker("started");
    addTool(QStringLiteral("h"), QStringLiteral("Slow"),
            QStringLiteral("printf '\\nOBS.temperature: 7.5 \\n'\n: > '%1'\nexec sleep 1000\n")
                .arg(started));
    addTool(QStringLiteral("t"), QStringLiteral("Good"), QString::fromLatin1(kGoodReply));
    tools.registerDecoders();

    lookup.fetchWeather(QStringLiteral("a"), QStringLiteral("Slow"));
    ASSERT_TRUE(waitForFile(started));
    // The running fetch is ended inside this call, before the new tool starts, which is why its
    // 7.5 can be read straight afterwards without waiting.
    lookup.fetchWeather(QStringLiteral("b"), QStringLiteral("Good"));
    // The first fetch ended with what it had printed, and was handed back.
    EXPECT_TRUE(lookup.get_latest_weather().got_temperature);
    EXPECT_FLOAT_EQ(lookup.get_latest_weather().temperature_in_C, 7.5f);
    // The slow tool printed no pressure, so a true flag here would mean the second reply had been
    // mixed into the first.
    EXPECT_FALSE(lookup.get_latest_weather().got_pressure);
    EXPECT_TRUE(lookup.isRunning());
    ASSERT_TRUE(waitForEnd());
    EXPECT_FLOAT_EQ(lookup.get_latest_weather().temperature_in_C, 21.5f);
    handBack();
    // Two fetches ended, so two hand-backs are due; the second must not swallow the first.
    EXPECT_EQ(client.weatherReady, 2);
    // The first fetch's limit went with it.
    clock.advance(ToolManagerDataLookup::kFetchTimeLimit_s);
    EXPECT_FALSE(log.contains(QStringLiteral("Decoder has timed out")));
}

TEST_F(DataLookupTest, StoppingAtWakeUpDeliversWhatTheToolPrinted) {
    const QString started = marker("started");
    addTool(QStringLiteral("h"), QStringLiteral("Slow"),
            QStringLiteral("printf '\\nOBS.pressure: 1001 \\n'\n: > '%1'\nexec sleep 1000\n")
                .arg(started));
    tools.registerDecoders();
    lookup.fetchWeather(QStringLiteral("a"), QStringLiteral("Slow"));
    ASSERT_TRUE(waitForFile(started));

    // Ends the tool before returning. In contrast to a time-out, what it printed so far is read
    // and kept.
    lookup.killAnyDecoders();
    EXPECT_FALSE(lookup.isRunning());
    EXPECT_TRUE(lookup.get_latest_weather().got_pressure);
    EXPECT_FLOAT_EQ(lookup.get_latest_weather().pressure_in_MB, 1001.0f);
    handBack();
    EXPECT_EQ(client.weatherReady, 1);
    // A second stop reports nothing, and the limit no longer fires.
    lookup.killAnyDecoders();
    // Long enough for the stopped fetch's limit to fire if it were still armed, which would show
    // as another hand-back or a mail.
    clock.advance(ToolManagerDataLookup::kFetchTimeLimit_s);
    EXPECT_EQ(client.weatherReady, 1);
    EXPECT_TRUE(mail.sent().isEmpty());
}

TEST_F(DataLookupTest, AnUnknownDecoderNameIsLoggedClearlyAndStillHandedBack) {
    addTool(QStringLiteral("t"), QStringLiteral("Good"), QString::fromLatin1(kGoodReply));
    // A second tool makes the log's list of names worth checking: both names, their order and the
    // separator.
    addTool(QStringLiteral("u"), QStringLiteral("Other"), QString::fromLatin1(kGoodReply));
    tools.registerDecoders();
    lookup.fetchWeather(QStringLiteral("a"), QStringLiteral("Good"));
    ASSERT_TRUE(waitForEnd());
    handBack();
    // Started after the good fetch, so the captured lines belong to the failing one.
    clocklog_test::ConsoleCapture console;

    // No process is started for an unknown name, so the fetch is over on return; the hand-back
    // still waits for the clock.
    lookup.fetchWeather(QStringLiteral("a"), QStringLiteral("Wunderground decoder"));
    EXPECT_FALSE(lookup.isRunning());
    const QString line = QStringLiteral(
        "ERROR: Couldn't find decoder named 'Wunderground decoder'. Please re-install QND.");
    EXPECT_TRUE(log.contains(line));
    EXPECT_TRUE(console.lines().contains(line));
    EXPECT_TRUE(log.contains(QStringLiteral(
        "Decoders installed: Good, Other. Choose one for this location in the Preferences.")));
    const SampleReading& r = lookup.get_latest_weather();
    EXPECT_FALSE(r.got_temperature);
    EXPECT_FALSE(r.got_pressure);
    EXPECT_FALSE(r.got_windspeed);
    EXPECT_FALSE(r.got_current_conditions);
    EXPECT_EQ(r.current_conditions.text(), QStringLiteral("N/A"));
    handBack();
    EXPECT_EQ(client.weatherReady, 2);
}

// A tool whose first version call overruns the limit and which answers every later
// one as `name`; its fetches print the good reply.
QString lateTool(const QString& calls, const QString& name) {
    // The call counter sits inside the -V branch, so fetches with -W do not raise it and callCount
    // counts version calls alone.
    return QStringLiteral("if [ \"$1\" = -V ]; then\n") + lateFirstTime(calls, versionReply(name)) +
           QStringLiteral("exit 0\nfi\n") + QString::fromLatin1(kGoodReply);
}

// Real milliseconds, not manual clock time. It must be shorter than the late answer, yet long
// enough for an ordinary script to answer, as the tool named Other has to.
constexpr int kShortLimit_ms = 400;
constexpr int kGenerousLimit_ms = 20000;

TEST_F(DataLookupTest, ADecoderThatAnsweredLateIsRegisteredAtTheNextFetchAndUsedByIt) {
    const QString calls = marker("calls");
    const QString path = writeShellTool(install.decodersFolder(), QStringLiteral("metar"),
                                        lateTool(calls, QStringLiteral("METAR decoder")));
    tools.setTimeLimits(kShortLimit_ms, kShortLimit_ms);
    tools.registerDecoders();
    // Confirms that the first call really came too late; otherwise the fetch below would find the
    // tool registered and prove nothing.
    ASSERT_EQ(tools.getNumberOfDecoders(), 0);

    // In time now: the fetch asks it again, registers it and fetches with it.
    tools.setTimeLimits(kGenerousLimit_ms, kGenerousLimit_ms);
    lookup.fetchWeather(QStringLiteral("KSJC"), QStringLiteral("METAR decoder"));
    EXPECT_TRUE(lookup.isRunning());
    ASSERT_TRUE(waitForEnd());
    handBack();
    EXPECT_EQ(client.weatherReady, 1);
    EXPECT_TRUE(lookup.get_latest_weather().got_temperature);
    EXPECT_FLOAT_EQ(lookup.get_latest_weather().temperature_in_C, 21.5f);
    EXPECT_TRUE(log.contains(QStringLiteral("Asking the decoder ") + path));
    EXPECT_TRUE(log.contains(QStringLiteral("Registered METAR decoder")));
    EXPECT_FALSE(log.contains(QStringLiteral("Couldn't find decoder named")));
    // One call from registerDecoders, which was late, and one from the fetch.
    EXPECT_EQ(callCount(calls), 2);

    // Registered from then on: the next fetch asks nobody.
    lookup.fetchWeather(QStringLiteral("KSJC"), QStringLiteral("METAR decoder"));
    ASSERT_TRUE(waitForEnd());
    handBack();
    EXPECT_EQ(client.weatherReady, 2);
    EXPECT_EQ(callCount(calls), 2);
    EXPECT_EQ(log.sink.text.count(QStringLiteral("Asking the decoder")), 1);
}

TEST_F(DataLookupTest, ADecoderThatIsLateAgainIsAskedOncePerFetchAndTheFetchStillEnds) {
    const QString calls = marker("calls-again");
    // It never answers: its later calls hang too.
    const QString path = writeShellTool(
        install.decodersFolder(), QStringLiteral("metar"),
        QStringLiteral("if [ \"$1\" = -V ]; then\n") +
            lateFirstTime(calls, QStringLiteral("exec sleep 1000\n")) + QStringLiteral("fi\n"));
    addTool(QStringLiteral("other"), QStringLiteral("Other"), QString::fromLatin1(kGoodReply));
    tools.setTimeLimits(kShortLimit_ms, kShortLimit_ms);
    tools.registerDecoders();
    ASSERT_EQ(tools.getNumberOfDecoders(), 1);

    for (int fetch = 1; fetch <= 2; ++fetch) {
        lookup.fetchWeather(QStringLiteral("KSJC"), QStringLiteral("METAR decoder"));
        EXPECT_FALSE(lookup.isRunning());
        // Registration made call 1, so the count is 2 after the first fetch and 3 after the
        // second: one new question per fetch, with no retry inside it.
        EXPECT_EQ(callCount(calls), 1 + fetch);
        EXPECT_FALSE(lookup.get_latest_weather().got_temperature);
        handBack();
        EXPECT_EQ(client.weatherReady, fetch);
    }
    EXPECT_EQ(log.sink.text.count(QStringLiteral("Asking the decoder ") + path), 2);
    EXPECT_TRUE(log.contains(QStringLiteral(
        "ERROR: Couldn't find decoder named 'METAR decoder'. Please re-install QND.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Decoders installed: Other.")));
    EXPECT_TRUE(log.contains(QStringLiteral("Not registered yet because they answered their "
                                            "version call late: ") +
                             path +
                             QStringLiteral(". They will be asked again at the next fetch.")));
    // A fetch with a registered tool asks nobody.
    lookup.fetchWeather(QStringLiteral("a"), QStringLiteral("Other"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_EQ(callCount(calls), 3);
}

TEST_F(DataLookupTest, WithNoToolsInstalledTheLogSaysWhereItLooked) {
    tools.registerDecoders();
    // The empty name takes the same path as an unknown one, and the quotes in the message stay
    // empty.
    lookup.fetchWeather(QStringLiteral("a"), QString());
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR: Couldn't find decoder named ''.")));
    EXPECT_TRUE(log.contains(QStringLiteral("No decoder tools are installed (looked in ") +
                             install.decodersFolder() + u')'));
    handBack();
    EXPECT_EQ(client.weatherReady, 1);
}

TEST_F(DataLookupTest, AToolThatCannotStartStillEndsTheFetch) {
    const QString path =
        writeShellTool(install.decodersFolder(), QStringLiteral("t"),
                       QStringLiteral("if [ \"$1\" = -V ]; then\n") +
                           versionReply(QStringLiteral("Gone")) + QStringLiteral("fi\n"));
    tools.registerDecoders();
    ASSERT_EQ(tools.getNumberOfDecoders(), 1);
    // Removed after registration, so the name is still found and the failure comes from starting
    // the process, not from the lookup by name.
    QFile::remove(path);

    lookup.fetchWeather(QStringLiteral("a"), QStringLiteral("Gone"));
    ASSERT_TRUE(waitForEnd());
    EXPECT_TRUE(log.contains(QStringLiteral("ToolManager: the decoder Gone failed:")));
    EXPECT_FALSE(lookup.get_latest_weather().got_temperature);
    handBack();
    EXPECT_EQ(client.weatherReady, 1);
}

}  // namespace
