// The spoken weather, heard through the null speaker: which sentence a sample
// brings for each combination of the settings, when a sample says nothing, the
// exact sentences with their arguments in order, the trend words, and the
// announcements of a settings change.

#include "alerts/speech/SpeechManager.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTime>
#include <array>

#include "alerts/speech/SpeechHost.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/speech/NullSpeaker.h"

namespace setting = qnd::setting;
using qnd::speech::NullSpeaker;

namespace {

// Supplies fixed readings, time and units, which a test changes through the public members before
// it calls the manager. Readings are listed as temperature, dew point, wind speed, pressure. As
// set here, only the temperature differs from the minute before, and all but the dew point differ
// from the hour before.
class FakeSpeechHost final : public SpeechHost {
public:
    std::array<bool, 3> inUse{true, true, true};
    SpeechReadings now{12.5, 8.0, 10.0, 1013.2};
    SpeechReadings previousMinute{12.4, 8.0, 10.0, 1013.2};
    SpeechReadings hourAgo{12.0, 8.0, 12.0, 1014.0};
    QDateTime time{QDate(2026, 12, 13), QTime(15, 4, 5)};

    // at() throws for a location outside 0 to 2, so the row with location 3 in
    // OnlyTheChosenLocationInUseIsSpoken passes only if the manager turns it down without asking
    // the host.
    bool isLocationInUse(int location) override { return inUse.at(static_cast<size_t>(location)); }
    QString get_current_str(int location) override {
        return QStringLiteral("Sunny at %1").arg(location);
    }
    QString getUnitsStringSpeech(DataTypeCode code) override {
        // Any other code puts "?" into the sentence, so asking for the wrong unit fails the
        // comparisons of whole sentences.
        switch (code) {
            case 1:
            case 2:
                return QStringLiteral("degrees centigrade");
            case 4:
                return QStringLiteral("millibars");
            case 5:
                return QStringLiteral("kilometres per hour");
            default:
                return QStringLiteral("?");
        }
    }
    QDateTime getCurrentTimeAsDate() override { return time; }
    std::optional<SpeechReadings> currentReadings(int) override { return now; }
    // Index 1 is the sample before the current one, which SpeechIfChanged compares with. Trends
    // come from readingsHourAgo: against the minute before, the wind would be steady at 10, yet
    // the expected sentences have it falling.
    std::optional<SpeechReadings> readingsAtIndex(int, int index) override {
        if (index == 1) return previousMinute;
        return std::nullopt;
    }
    std::optional<SpeechReadings> readingsHourAgo(int) override { return hourAgo; }
};

// Rows fill this by position: speech, deltas, time, ifChanged. A row with three values leaves
// ifChanged false, so a sample is spoken whether or not a reading moved.
struct Flags {
    bool speech = false;
    bool deltas = false;
    bool time = false;
    bool ifChanged = false;
};

class SpeechManagerTest : public ::testing::Test {
protected:
    // The settings are the program's shared store and outlive each test, so every key these tests
    // change is put back here. A new test that sets another key has to reset it here as well.
    void SetUp() override {
        setFlags({});
        settings().set(setting::speechLocationMenu, 0);
        // Names are numbered from 1 but locations from 0: location 0 is "Home" and location 2 is
        // "Far".
        settings().set(setting::Location(1), QStringLiteral("Home"));
        settings().set(setting::Location(2), QStringLiteral("Away"));
        settings().set(setting::Location(3), QStringLiteral("Far"));
    }

    static qnd::Defaults& settings() { return qnd::Defaults::standard(); }
    static void setFlags(const Flags& f) {
        settings().set(setting::Speech, f.speech);
        settings().set(setting::SpeechDeltas, f.deltas);
        settings().set(setting::SpeechTime, f.time);
        settings().set(setting::SpeechIfChanged, f.ifChanged);
    }

    FakeSpeechHost host_;
    NullSpeaker speaker_;
    // Declared last because it is built from the two members above, and members are constructed in
    // the order of their declaration.
    SpeechManager speech_{host_, speaker_};
};

// The trends follow from now minus an hour ago: temperature 12.5 - 12.0 is up, dew point 8 - 8 is
// steady, wind 10 - 12 is down, pressure 1013.2 - 1014.0 is down.
const QString kCombined = QStringLiteral(
    "In Home, the conditions are Sunny at 0. The temperature is 12.5 degrees centigrade and "
    "rising, the dew point is 8 degrees centigrade and steady, the wind speed is 10 kilometres "
    "per hour and falling, and the pressure is 1013.2 millibars and falling.");
const QString kCurrent = QStringLiteral(
    "In Home, the conditions are Sunny at 0. The temperature is 12.5 degrees centigrade, the dew "
    "point is 8 degrees centigrade, the wind speed is 10 kilometres per hour, and the pressure is "
    "1013.2 millibars.");
const QString kChanges = QStringLiteral(
    "In Home, the temperature is rising, the dew point is steady, the wind speed is falling, and "
    "the pressure is falling.");
// The host's time is 15:04:05; the seconds are not spoken.
const QString kTime = QStringLiteral("03 04 PM ");
// Without the time a sentence still begins with the blank that would have followed it.
const QString kNoTime = QStringLiteral(" ");

TEST_F(SpeechManagerTest, EachCombinationOfTheSettingsChoosesItsSentence) {
    struct Case {
        // The time alone is spoken with nothing after it. With all three off the speaker must get
        // no sentence at all, not one made of the lone blank.
        Flags flags;
        QString spoken;  // empty: nothing at all
    } const cases[] = {
        {{true, true, true}, kTime + kCombined}, {{true, true, false}, kNoTime + kCombined},
        {{true, false, true}, kTime + kCurrent}, {{true, false, false}, kNoTime + kCurrent},
        {{false, true, true}, kTime + kChanges}, {{false, true, false}, kNoTime + kChanges},
        {{false, false, true}, kTime},           {{false, false, false}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags.speech << c.flags.deltas << c.flags.time);
        speaker_.clear();
        setFlags(c.flags);
        speech_.speak_weather(0);
        const QStringList expected = c.spoken.isEmpty() ? QStringList() : QStringList{c.spoken};
        EXPECT_EQ(speaker_.sentences(), expected);
    }
}

TEST_F(SpeechManagerTest, OnlyTheChosenLocationInUseIsSpoken) {
    struct Case {
        int chosen;
        int sampled;
        bool chosenInUse;
        bool spoken;
    } const cases[] = {
        {1, 1, true, true},   {1, 1, false, false}, {1, 0, true, false}, {2, 1, true, false},
        {0, 0, false, false}, {2, 2, true, true},   {3, 3, true, false},  // no such location
    };
    // The time alone is the shortest thing that can be spoken, and it is enough to show whether a
    // sample was let through.
    setFlags({false, false, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.chosen << " " << c.sampled << " " << c.chosenInUse);
        speaker_.clear();
        host_.inUse = {true, true, true};
        // Each row starts with all three locations in use and then sets only the chosen one.
        // Location 3 has no entry in the array, and at() would throw for it.
        if (c.chosen < 3) host_.inUse.at(static_cast<size_t>(c.chosen)) = c.chosenInUse;
        settings().set(setting::speechLocationMenu, c.chosen);
        speech_.speak_weather(c.sampled);
        EXPECT_EQ(speaker_.sentences().size(), c.spoken ? 1 : 0);
    }
}

TEST_F(SpeechManagerTest, TheCitySpokenIsTheSampledLocationsName) {
    setFlags({true, false, false});
    settings().set(setting::speechLocationMenu, 2);
    speech_.speak_weather(2);
    ASSERT_EQ(speaker_.sentences().size(), 1);
    // Location 2 takes its name from the third setting, while the host is asked for the conditions
    // with the plain index, hence "Far" beside "Sunny at 2".
    EXPECT_TRUE(speaker_.sentences()[0].startsWith(
        QStringLiteral(" In Far, the conditions are Sunny at 2.")))
        << speaker_.sentences()[0].toStdString();
}

TEST_F(SpeechManagerTest, SpeechIfChangedSpeaksOnlyWhenAReadingMoved) {
    // Each row gives the minute before; the current readings stay at 12.5, 8, 10 and 1013.2. In
    // the last row the dew point rises by 1 and the wind falls by 1, a sum of 0, so the quantities
    // have to be compared one by one.
    struct Case {
        const char* name;
        SpeechReadings previous;
        bool spoken;
    } const cases[] = {
        {"nothing moved", {12.5, 8.0, 10.0, 1013.2}, false},
        {"temperature only", {12.0, 8.0, 10.0, 1013.2}, true},
        // Up 0.5 here and down 0.5 there: both moved, whatever their sum.
        {"changes that cancel", {12.0, 8.0, 10.0, 1013.7}, true},
        {"wind and dew point cancel", {12.5, 7.0, 11.0, 1013.2}, true},
    };
    // The rule is run with weather and trends and again with the time alone: an unchanged sample
    // holds back the time too.
    for (const bool timeOnly : {false, true}) {
        setFlags(timeOnly ? Flags{false, false, true, true} : Flags{true, true, false, true});
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (timeOnly ? ", time only" : ""));
            speaker_.clear();
            host_.previousMinute = c.previous;
            speech_.speak_weather(0);
            EXPECT_EQ(speaker_.sentences().size(), c.spoken ? 1 : 0);
        }
    }
}

// A station without an anemometer: its wind speed is never spoken as a calm 0, nor
// its trend as steady.
TEST_F(SpeechManagerTest, AQuantityTheReadingDidNotCarryIsNotAvailable) {
    // The wind is missing both now and an hour ago, so there is neither a value nor a trend to
    // speak.
    host_.now.windspeed = std::nullopt;
    host_.hourAgo.windspeed = std::nullopt;
    // The blank before the comma and the double blank before "and" stand where the unit would be.
    // They are part of the expected text, so tidying them here would break the match.
    struct Case {
        Flags flags;
        const char* heard;
    } const cases[] = {
        {{true, false, false}, "the wind speed is not available , and the pressure is 1013.2"},
        {{false, true, false}, "the wind speed is not known, and the pressure is falling."},
        {{true, true, false},
         "the wind speed is not available  and not known, and the pressure is 1013.2 millibars "
         "and falling."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heard);
        speaker_.clear();
        setFlags(c.flags);
        speech_.speak_weather(0);
        ASSERT_EQ(speaker_.sentences().size(), 1);
        const QString spoken = speaker_.sentences()[0];
        EXPECT_TRUE(spoken.contains(QString::fromUtf8(c.heard))) << spoken.toStdString();
        EXPECT_FALSE(spoken.contains(QStringLiteral("kilometres per hour")))
            << spoken.toStdString();
    }
    // Read now and not a minute before (or the other way round): it moved.
    setFlags({false, false, true, true});
    speaker_.clear();
    // Missing in both samples counts as unchanged, so nothing is said.
    host_.previousMinute = host_.now;
    speech_.speak_weather(0);
    EXPECT_TRUE(speaker_.sentences().isEmpty());
    // Now the wind was read a minute ago and is missing in the current sample. The speaker has
    // been silent since it was cleared, so the one sentence counted below comes from this call.
    host_.previousMinute.windspeed = 10.0;
    speech_.speak_weather(0);
    EXPECT_EQ(speaker_.sentences().size(), 1);
}

TEST_F(SpeechManagerTest, AFallToCalmIsSteadyWhenCombinedAndFallingAsAChange) {
    // Only the wind moves, from 5 an hour ago to 0. The sentence that gives the value calls this
    // steady, while the one with trends alone calls it falling. The speaker is not cleared between
    // the two calls, so spoken[0] is the combined sentence and spoken[1] the change.
    host_.hourAgo = {12.5, 8.0, 5.0, 1013.2};
    host_.now = {12.5, 8.0, 0.0, 1013.2};
    setFlags({true, true, false});
    speech_.speak_weather(0);
    setFlags({false, true, false});
    speech_.speak_weather(0);
    const QStringList spoken = speaker_.sentences();
    ASSERT_EQ(spoken.size(), 2);
    EXPECT_TRUE(
        spoken[0].contains(QStringLiteral("the wind speed is 0 kilometres per hour and steady")))
        << spoken[0].toStdString();
    EXPECT_TRUE(spoken[1].contains(QStringLiteral("the wind speed is falling")))
        << spoken[1].toStdString();

    // A fall that stays above calm falls in both.
    speaker_.clear();
    // The hour-old wind is still 5, so this is a fall of 3 that does not reach 0.
    host_.now.windspeed = 2.0;
    setFlags({true, true, false});
    speech_.speak_weather(0);
    ASSERT_EQ(speaker_.sentences().size(), 1);
    EXPECT_TRUE(speaker_.sentences()[0].contains(QStringLiteral("per hour and falling")));
}

TEST_F(SpeechManagerTest, ASettingsChangeIsAnnouncedInOneSentence) {
    struct Case {
        Flags now;
        const char* sentence;
    } const cases[] = {
        {{true, true, true}, "The current weather and changes will be spoken along with the time."},
        {{true, true, false}, "The current weather and changes will be spoken."},
        {{true, false, true}, "The current weather and time will be spoken."},
        {{true, false, false}, "The current weather will be spoken."},
        {{false, true, true}, "The current time and changes will be spoken."},
        {{false, true, false}, "The current changes will be spoken."},
        {{false, false, true}, "Just the current time will be spoken."},
        {{false, false, false}, "Speech is off."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        // Stored: every flag the other way round, so each row is a change.
        setFlags({!c.now.speech, !c.now.deltas, !c.now.time});
        speaker_.clear();
        // The arguments are the new choice and are compared with the stored settings. The call
        // therefore has to come before the new values are stored; made afterwards it finds no
        // difference and stays silent, as the next call shows.
        speech_.speak_speech_prefs_changes(c.now.speech, c.now.deltas, c.now.time);
        EXPECT_EQ(speaker_.sentences(), QStringList{QString::fromUtf8(c.sentence)});

        // The same combination saved again says nothing; one flag changed speaks.
        setFlags(c.now);
        speaker_.clear();
        speech_.speak_speech_prefs_changes(c.now.speech, c.now.deltas, c.now.time);
        EXPECT_TRUE(speaker_.sentences().isEmpty());
        // The time flag alone differs from what is stored, and that is enough for an announcement.
        speech_.speak_speech_prefs_changes(c.now.speech, c.now.deltas, !c.now.time);
        EXPECT_EQ(speaker_.sentences().size(), 1);
    }
}

TEST(SpeechTexts, TimeTextIsTwelveHourWithATrailingBlank) {
    // Hours and minutes keep two digits and are parted by a blank. Midnight and noon are both hour
    // 12: 00:05 gives "12 05 AM " and 12:00 gives "12 00 PM ", while 13:30 becomes "01 30 PM ".
    struct Case {
        QTime time;
        const char* text;
    } const cases[] = {
        {QTime(0, 5), "12 05 AM "},  {QTime(9, 7), "09 07 AM "},   {QTime(11, 59), "11 59 AM "},
        {QTime(12, 0), "12 00 PM "}, {QTime(13, 30), "01 30 PM "}, {QTime(23, 59), "11 59 PM "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SpeechManager::timeText(QDateTime(QDate(2026, 1, 1), c.time)),
                  QLatin1String(c.text));
}

TEST(SpeechTexts, NumbersAndTrendWords) {
    // At most two decimals are spoken and trailing zeros are dropped: 29.921 becomes "29.92" and
    // 8.0 becomes "8". A small negative that rounds to nothing is "0", without a minus sign.
    struct Number {
        double value;
        const char* spoken;
    } const numbers[] = {
        {12.5, "12.5"},   {8.0, "8"},    {29.921, "29.92"}, {1013.25, "1013.25"},
        {-3.25, "-3.25"}, {-0.001, "0"}, {0.0, "0"},
    };
    for (const Number& n : numbers)
        EXPECT_EQ(SpeechManager::spokenNumber(n.value), QLatin1String(n.spoken)) << n.value;

    // The word depends on the sign of the change, now minus earlier. Negative zero equals zero, so
    // it is steady and not falling.
    struct Trend {
        double change;
        const char* word;
    } const trends[] = {{0.1, "rising"}, {-0.1, "falling"}, {0.0, "steady"}, {-0.0, "steady"}};
    for (const Trend& t : trends)
        EXPECT_EQ(SpeechManager::trendWord(t.change), QLatin1String(t.word)) << t.change;
}

}  // namespace
