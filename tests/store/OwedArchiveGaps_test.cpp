// The record of the gaps the station's archive still owes, however it reads at a
// start: what is kept of it, what the log says about it (once), and that the readings
// go on being stored while it is owed, their minutes never replaced by the archive's.

#include <gtest/gtest.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "store/DataManager_fixture.h"

namespace {

using dmtest::DataManagerTest;
using dmtest::FakeHistory;
using dmtest::Host;
using Gap = OwedArchiveGaps::Gap;

class OwedArchiveGapsTest : public DataManagerTest {
protected:
    // The run before: readings every minute of 15 December from 08:00 to 12:00 but
    // for a 40-minute hole the archive still owes. The start: at 12:01:30.
    static double firstReading() { return at(2024, 12, 15, 8, 0); }
    static double lastReading() { return at(2024, 12, 15, 12, 0); }
    static double holeFirst() { return at(2024, 12, 15, 10, 0); }
    static double holeLast() { return at(2024, 12, 15, 10, 39); }
    static double start() { return lastReading() + 90.0; }
    static constexpr float kStored = 10.0f;
    static constexpr float kLive = 12.0f;

    static QString owedFile() {
        return DataPaths::dataFolder() + QStringLiteral("/Location1/ArchiveGaps.txt");
    }
    static bool inHole(double t) { return t >= holeFirst() && t <= holeLast(); }
    /// What the archive holds for a minute: a temperature of its own.
    static float archiveTemperature(double minute) {
        return 50.0f + static_cast<float>(std::fmod(minute / 60.0, 100.0)) / 10.0f;
    }
    static QString minuteText(double t) {
        const storecal::LocalFields f = storecal::localFields(t);
        return QNDDataManager::minuteText(
            {f.year, f.month, (f.day - 1) * 1440 + f.hour * 60 + f.minute});
    }
    static bool holds(const SampleRecord& s, float temperature) {
        return s.core.validation == kGoodSample && s.get(SampleField::Temperature) == temperature;
    }
    /// The lines the log holds about the record of the owed gaps.
    QStringList saidAboutTheRecord() const {
        return host_.logs.filter(QStringLiteral("gaps still to ask the station's archive for"));
    }

    /// The run before, and a console whose archive holds every minute of the day
    /// from midnight to an hour after the start.
    void runBefore(bool sinceJanuary) {
        QDir(DataPaths::dataFolder()).removeRecursively();
        std::vector<std::pair<int, float>> slots;
        for (double t = firstReading(); t <= lastReading(); t += 60.0) {
            if (!inHole(t)) slots.emplace_back(storecal::slotOfInstant(t), kStored);
        }
        writeMonth(0, 2024, 12, slots);
        // The months between are started empty at the start, so the cache reaches back
        // to January: further than any station's archive.
        if (sinceJanuary) writeMonth(0, 2024, 1, {});
        host_ = Host();
        history_ = FakeHistory();
        history_.sampleMinutes = 1;
        for (double t = at(2024, 12, 15, 0, 0); t <= start() + 3600.0; t += 60.0) {
            HistoricalReading r = FakeHistory::cleared();
            r.ext_temperature_in_C = archiveTemperature(t);
            r.got_ext_temperature = true;
            r.total_rain_in_mm = 20.0f;
            history_.add(t, r);
        }
    }
    static void writeOwed(const QByteArray& text) {
        QFile file(owedFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(text), text.size());
    }
    static QByteArray owedText(const std::vector<Gap>& gaps) {
        QByteArray text;
        for (const Gap& g : gaps) {
            text += QByteArray::number(static_cast<qint64>(g.first)) + ' ' +
                    QByteArray::number(static_cast<qint64>(g.last)) + '\n';
        }
        return text;
    }
};

TEST_F(OwedArchiveGapsTest, WhatIsOwedIsCutToWhatCanBeOwedAndTheReadingsGoOn) {
    const Gap hole{holeFirst(), holeLast()};
    // The minutes of the month before the first reading hold none either.
    const Gap monthStart{at(2024, 12, 1, 0, 0), firstReading() - 60.0};
    // With months back to January, the archive's reach ends the cut: the minutes
    // before the start's that any station's archive can still hold.
    const double reach = lastReading() - 60.0 * (OwedArchiveGaps::kLongestArchiveMinutes - 1);
    const Gap reachStart{reach, firstReading() - 60.0};
    const QByteArray holeLine = owedText({hole});

    std::mt19937 random(71);
    QByteArray noise(1 << 20, '\0');
    for (char& c : noise) c = static_cast<char>(random() & 0xFF);

    const QString damaged = QStringLiteral(
        "Location 1:  The record of the gaps still to ask the station's archive for is damaged: "
        "\"%1\": ");
    // What the line says becomes of them: a gap reaching into those minutes is asked
    // for where they hold no reading; one wholly outside them is not asked for at all.
    const QString partly =
        QStringLiteral("only the minutes without readings between those are asked for.");
    const QString dropped =
        QStringLiteral("what lay wholly outside those is dropped: nothing is asked for it.");
    const QString both = QStringLiteral(
        "what lay wholly outside those is dropped: nothing is asked for it; of the rest, only "
        "the minutes without readings between those are asked for.");
    const auto cutFrom = [](double earliest, const QString& what) {
        return QStringLiteral(
                   "Location 1:  The gaps still to ask the station's archive for reached beyond "
                   "the minutes it can still be asked for, from %1 to %2; %3")
            .arg(minuteText(earliest), minuteText(lastReading()), what);
    };
    const QString cut = cutFrom(monthStart.first, partly);

    struct Case {
        const char* name;
        QByteArray file;
        std::vector<Gap> kept;  // owed once the location has started
        QString said;           // the one line about the record, when there is one
        bool sinceJanuary = false;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"the hole", holeLine, {hole}, {}},
        {"reversed", QByteArray::number(static_cast<qint64>(holeLast())) + ' ' +
                         QByteArray::number(static_cast<qint64>(holeFirst())) + '\n',
         {}, damaged.arg(owedFile()) + QStringLiteral("line 1 names no gap")},
        {"with decimals, as the minutes they fall in",
         QByteArray::number(holeFirst() + 0.5, 'f', 1) + ' ' +
             QByteArray::number(holeLast() + 59.9, 'f', 1) + "\r\n",
         {hole}, {}},
        {"a garbage line among valid ones",
         "# owed\n" + holeLine + "12 x\n\n1 2 3\n" + holeLine,
         {hole}, damaged.arg(owedFile()) +
                     QStringLiteral("3 lines name no gap, the first of them line 1")},
        {"decades long, beside the hole",
         "0 4102444800\n" + holeLine, {monthStart, hole}, cut},
        {"the limits of a 64-bit number",
         "0 9223372036854775807\n-9223372036854775808 9223372036854775807\n",
         {monthStart, hole}, cut},
        {"beyond the largest number", "-1e308 1e308\n", {monthStart, hole}, cut},
        {"decades long, with months back further than an archive holds",
         "0 4102444800\n", {reachStart, hole}, cutFrom(reach, partly), true},
        {"wholly in 1970, beside the hole", "0 3600\n" + holeLine, {hole},
         cutFrom(monthStart.first, dropped)},
        {"wholly in 2100", "4102444800 4102448400\n", {}, cutFrom(monthStart.first, dropped)},
        {"one in 1970, another decades long", "0 3600\n7200 4102444800\n", {monthStart, hole},
         cutFrom(monthStart.first, both)},
        {"a megabyte of random bytes", noise, {}, damaged.arg(owedFile())},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runBefore(c.sinceJanuary);
        writeOwed(c.file);
        auto dm = startAt(0, start());

        const std::vector<Gap>& owed = dm->owedArchiveGaps().gaps();
        ASSERT_EQ(owed.size(), c.kept.size());
        for (std::size_t i = 0; i < owed.size(); ++i) {
            EXPECT_DOUBLE_EQ(owed[i].first, c.kept[i].first)
                << minuteText(owed[i].first).toStdString();
            EXPECT_DOUBLE_EQ(owed[i].last, c.kept[i].last)
                << minuteText(owed[i].last).toStdString();
        }
        // Said once, and the file holds what is kept: the next start says nothing.
        const QStringList said = saidAboutTheRecord();
        if (c.said.isEmpty()) {
            EXPECT_TRUE(said.isEmpty()) << said.join('\n').toStdString();
        } else {
            ASSERT_EQ(said.size(), 1) << said.join('\n').toStdString();
            EXPECT_TRUE(said.front().startsWith(c.said)) << said.front().toStdString();
        }
        if (c.kept.empty()) {
            EXPECT_FALSE(QFile::exists(owedFile()));
        } else {
            QFile file(owedFile());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(file.readAll(), owedText(c.kept));
        }

        // Readings every minute: each asks for the oldest gap still owed, and each is
        // stored.
        const int readings = static_cast<int>(c.kept.size()) + 2;
        for (int k = 0; k < readings; ++k) storeAt(*dm, start() + 60.0 * k, kLive);
        const std::unique_ptr<MonthData> month = readMonth(0, 2024, 12);
        ASSERT_TRUE(month);
        const auto storedAt = [&month](double t) {
            return month->samples.record(storecal::slotOfInstant(t));
        };
        for (int k = 0; k < readings; ++k)
            EXPECT_TRUE(holds(storedAt(start() + 60.0 * k), kLive)) << "live minute " << k;
        EXPECT_TRUE(dm->owedArchiveGaps().gaps().empty());
        EXPECT_FALSE(QFile::exists(owedFile()));
        EXPECT_EQ(history_.downloads.size(), c.kept.size());
        // Of the minutes before the start, nothing is asked of the archive but those kept
        // (with the minute before each, whose record is none of the gap's, and the minute
        // after each, whose start ends the last one's rain).
        const double startMinute = lastReading() + 60.0;
        for (const auto& [minute, times] : history_.asked) {
            const double t = static_cast<double>(minute) * 60.0;
            if (t >= startMinute) break;
            const bool keptMinute = std::any_of(c.kept.begin(), c.kept.end(), [t](const Gap& g) {
                return t >= g.first - 60.0 && t <= g.last + 60.0;
            });
            if (!keptMinute) {
                ADD_FAILURE() << "asked for " << minuteText(t).toStdString();
                break;
            }
        }

        // The readings before are kept; the hole holds the archive's minutes when it
        // was owed, and nothing when the record of it was lost.
        int replaced = 0;
        int filled = 0;
        for (double t = firstReading(); t <= lastReading(); t += 60.0) {
            const SampleRecord s = storedAt(t);
            if (!inHole(t)) {
                if (!holds(s, kStored)) ++replaced;
            } else if (holds(s, archiveTemperature(t))) {
                ++filled;
            }
        }
        EXPECT_EQ(replaced, 0);
        const bool holeOwed = std::any_of(c.kept.begin(), c.kept.end(), [](const Gap& g) {
            return g.first <= holeFirst() && g.last >= holeLast();
        });
        EXPECT_EQ(filled, holeOwed ? 40 : 0);
        EXPECT_EQ(history_.pauses, history_.resumes);
    }
}

TEST(OwedArchiveGaps, NoGapIsOwedForLongerThanAStationsArchiveHolds) {
    // Kept in memory: newest minutes of each gap owed, however long the outage.
    struct Case {
        const char* name;
        double first, last;
        double keptFirst;
    };
    const double last = 1797497700.0;
    const double longest = 60.0 * OwedArchiveGaps::kLongestArchiveMinutes;
    const std::vector<Case> cases = {
        {"as long as an archive holds", last - longest + 60.0, last, last - longest + 60.0},
        {"a minute longer", last - longest, last, last - longest + 60.0},
        {"decades", 0.0, last, last - longest + 60.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwedArchiveGaps gaps;
        ASSERT_TRUE(gaps.load(QString()).ok());
        ASSERT_TRUE(gaps.owe(c.first, c.last).ok());
        ASSERT_EQ(gaps.gaps().size(), 1u);
        EXPECT_DOUBLE_EQ(gaps.gaps().front().first, c.keptFirst);
        EXPECT_DOUBLE_EQ(gaps.gaps().front().last, c.last);
    }
}

}  // namespace
