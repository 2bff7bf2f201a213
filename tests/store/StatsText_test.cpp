// The statistics text of a fixture history, line by line against a reference, and
// the parts of it that depend on the locations, the station's channels and the
// settings; and the statistics thread that builds it on request.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <cmath>

#include "platform/PortMessage.h"
#include "platform/WorkerThread.h"
#include "store/StatsManager_fixture.h"

namespace {

using statstest::At;
using statstest::rec;
using statstest::with;

/// A station reading of minute `k` of the history (every ten minutes): a daily
/// swing of temperature and sun, wind turning, rain in the small hours.
SampleRecord stationMinute(int k, float* counter) {
    // The time of day comes from k alone, so k = 0 must fall on midnight and k must rise by one
    // for each ten minutes. For k = 150 the product is 1500, which wraps to minute 60, that is
    // 01:00 of the second day.
    const int minuteOfDay = (k * 10) % 1440;
    const double hour = minuteOfDay / 60.0;
    // The sine peaks at 15:00 with 18.0 and bottoms out at 03:00 with 6.0. Rounding to tenths
    // keeps the values short and repeatable.
    const float t = static_cast<float>(
        std::round((12.0 + 6.0 * std::sin((hour - 9.0) * M_PI / 12.0)) * 10) / 10);
    const bool raining = hour >= 2.0 && hour < 4.0;
    // The counter belongs to the caller and only grows. The readings from 02:00 to 03:50 are
    // twelve, so a full day adds 2.4, and 0.2 in ten minutes agrees with the rain rate of 1.2 an
    // hour set below.
    if (raining) *counter += 0.2f;
    // Only the stored value is rounded to a tenth; the running sum stays as it is. Since 0.2f is
    // not exact in binary, the sum picks up small errors that the rounding hides.
    SampleRecord r = rec(t, std::round(*counter * 10.0f) / 10.0f);
    r.set(SampleField::DewPoint, t - 4.0f);
    r.set(SampleField::WindChill, t - 1.0f);
    r.set(SampleField::Humidity, static_cast<float>(60 + k % 20));
    // Cycles of different lengths keep the quantities from moving in step: humidity repeats after
    // 20 readings, pressure after 50 (1005.0 to 1014.8) and wind after 7. The gust always stays 3
    // above the wind speed.
    r.set(SampleField::Pressure, 1005.0f + static_cast<float>(k % 50) * 0.2f);
    r.set(SampleField::WindSpeed, static_cast<float>((k % 7) * 2));
    r.set(SampleField::Gust, static_cast<float>((k % 7) * 2 + 3));
    // 37 and 360 share no factor, so the direction passes through every whole degree before it
    // repeats, crossing north many times on the way.
    r.set(SampleField::WindDirection, static_cast<float>((k * 37) % 360));
    r.set(SampleField::RainRate, raining ? 1.2f : 0.0f);
    // Positive between 06:00 and 18:00 with its peak at noon, where solar reaches 500 and UV 5.0.
    // The negative half of the wave is cut to zero below, so nights hold a measured 0 and not a
    // missing value.
    const double sun = std::sin((hour - 6.0) * M_PI / 12.0);
    r.set(SampleField::Solar, sun > 0 ? static_cast<float>(std::round(500.0 * sun)) : 0.0f);
    r.set(SampleField::UV, sun > 0 ? static_cast<float>(std::round(50.0 * sun) / 10.0) : 0.0f);
    return r;
}

// Adds a fixed present and one shared history to the manager fixture. Tests that need a different
// history skip fixtureHistory() and write their own before they make the manager.
class StatsTextTest : public statstest::StatsManagerTest {
protected:
    // The moment of the last station reading that fixtureHistory() writes. Moving it changes which
    // readings fall into the 24-hour and today columns, and with them the reference text.
    static double now() { return at(2024, 5, 3, 12, 30); }

    /// The station from 20 April to now, location 2 with two readings, location 3
    /// not in use.
    void fixtureHistory() {
        // The counter and k are captured by reference and run on through both months, so the rain
        // sum does not jump back at the month boundary.
        float counter = 100.0f;
        int k = 0;
        // 11 days of 144 readings cover 20 to 30 April. The next write therefore starts at k =
        // 1584, a multiple of 144, which is midnight again as stationMinute() needs.
        writeMinutes(0, 2024, 4, every(10, 20, 0, 0, 11 * 144, [&](int) {
                         return stationMinute(k++, &counter);
                     }));
        // Two full days and 76 readings of 3 May: the last is 75 steps of ten minutes after
        // midnight, 12:30, which is exactly now().
        writeMinutes(0, 2024, 5, every(10, 1, 0, 0, 2 * 144 + 76, [&](int) {
                         return stationMinute(k++, &counter);
                     }));
        // Two readings are deliberately too few: they make the text show its "Not enough data"
        // line for this location.
        writeMinutes(1, 2024, 5, {At{3, 11, 0, rec(15.0f)}, At{3, 12, 0, rec(16.0f)}});
        setInUse(2, false);
        stats.inUse[2] = false;
        // Loading comes after the files are written and takes the same present for both locations,
        // so their periods end at the same moment.
        load(0, now());
        load(1, now());
        stats.solar = true;
        stats.rain24_mm = 3.4f;
        defaults_->setDouble(QStringLiteral("rainAnnualOffset"), 100.0);
    }
};

TEST_F(StatsTextTest, TheWholeTextOfAFixtureHistory) {
    fixtureHistory();
    StatsManager m(stats, *defaults_);
    const QString text = m.getStatsString();
    const QString path =
        qnd::test::sourceDir() + QStringLiteral("/tests/store/reference/stats_text.txt");
    // With the variable set, the test writes the reference instead of checking against it. It then
    // reports itself as skipped, so such a run can't be mistaken for a passed comparison.
    if (qgetenv("QND_UPDATE_REFERENCES") == "1") {
        ASSERT_TRUE(qnd::test::writeFile(path, text.toUtf8()));
        GTEST_SKIP() << "reference written: " << path.toStdString();
    }
    const QStringList expected = QString::fromUtf8(qnd::test::readFile(path)).split(u'\n');
    const QStringList got = text.split(u'\n');
    // Stops at the first line that differs, because one inserted line would make each later one
    // differ too. The loop covers just the lines both texts have; the size check after it catches
    // a text that is cut short or has lines added at its end.
    for (qsizetype i = 0; i < std::min(expected.size(), got.size()); ++i)
        ASSERT_EQ(got[i], expected[i])
            << "line " << i + 1 << " (run once with QND_UPDATE_REFERENCES=1 "
            << "to write the reference anew)";
    EXPECT_EQ(got.size(), expected.size());
}

TEST_F(StatsTextTest, SectionsFollowTheLocationsAndTheStation) {
    fixtureHistory();
    StatsManager m(stats, *defaults_);
    const QString all = m.getStatsString();
    // The station shows the gust and the average wind, and its solar figures.
    EXPECT_TRUE(all.contains(QStringLiteral("\nWind Speed - 10 Minute Gust (km/h)\n")));
    EXPECT_TRUE(all.contains(QStringLiteral("\nWind Speed - 10 Minute Average (km/h)\n")));
    EXPECT_TRUE(all.contains(QStringLiteral("\nSolar Radiation (W/m^2)\n")));
    EXPECT_TRUE(all.contains(QStringLiteral("\n\nSunshine hours (Total)\n")));
    EXPECT_TRUE(all.contains(QStringLiteral("Town\nNot enough data for statistics yet.")));
    EXPECT_FALSE(all.contains(QStringLiteral("Coast")));
    EXPECT_TRUE(all.endsWith(QStringLiteral("\n\nStatsManager Version 300.")));

    // The same manager is asked again without being made anew, so this also checks that the
    // setting is read for each text and not kept from the first one.
    stats.solar = false;
    const QString noSolar = m.getStatsString();
    EXPECT_FALSE(noSolar.contains(QStringLiteral("Solar")));
    EXPECT_FALSE(noSolar.contains(QStringLiteral("Sunshine")));

    // Compass words when the direction is shown as compass points.
    setUnits(*dms_[0], {{"winddirectionUnitsMenu", 1}});
    EXPECT_TRUE(m.getStatsString().contains(QStringLiteral("\nWind Direction (Compass)\n")));
    setUnits(*dms_[0], {{"winddirectionUnitsMenu", 2}});
    EXPECT_TRUE(m.getStatsString().contains(QStringLiteral("\nWind Direction (Cardinal)\n")));
}

TEST_F(StatsTextTest, AnInternetLocationAlone) {
    // 76 readings from midnight to 12:30 with a temperature alone, enough to get past the "Not
    // enough data" line that two readings give in fixtureHistory().
    writeMinutes(1, 2024, 5, every(10, 3, 0, 0, 76, [](int) { return rec(15.0f); }));
    load(1, now());
    setInUse(0, false);
    stats.inUse[0] = false;
    stats.inUse[2] = false;
    StatsManager m(stats, *defaults_);
    // Before any whole text the block has no unit texts.
    const std::optional<QString> first = m.getStatsForLocation(1);
    ASSERT_TRUE(first.has_value());
    EXPECT_TRUE(
        first->startsWith(QStringLiteral("\n\n\n                         "
                                         "_________________________________________\n\n\n"
                                         "Town")));
    EXPECT_TRUE(first->contains(QStringLiteral("\nTemperature ()\n")));
    EXPECT_TRUE(first->contains(QStringLiteral("\nWind Speed ()\n")));
    EXPECT_FALSE(first->contains(QStringLiteral("Gust")));
    const QString all = m.getStatsString();
    EXPECT_TRUE(all.contains(QStringLiteral("\nTemperature (°C)\n")));
    // Afterwards it keeps those of the last whole text, even when the units change.
    stats.units[DataType::Temperature] = QStringLiteral("°F");
    EXPECT_TRUE(m.getStatsForLocation(1)->contains(QStringLiteral("\nTemperature (°C)\n")));
    // A location not in use gives no value at all, which a caller can tell apart from an empty
    // text.
    EXPECT_FALSE(m.getStatsForLocation(2).has_value());
}

TEST_F(StatsTextTest, QuantitiesNoReadingHeldShowNotAvailable) {
    temperatureAndPressureAlone();
    setInUse(1, false);
    setInUse(2, false);
    stats.inUse = {true, false, false};
    stats.solar = true;  // the channel is there; the file carried none of it
    StatsManager m(stats, *defaults_);
    const QString text = m.getStatsString();

    // No starting value of an extreme, no-data mark of a search, or either converted
    // to display units, whatever its formatting.
    for (const char* mark : {"10000", "9999", "1000000", "-1000", "18032", "17968"})
        EXPECT_FALSE(text.contains(QLatin1String(mark))) << mark;

    // Spacing is part of what is compared. N/A is filled up to nine characters, as a temperature
    // is: "20.0" has five spaces after it and "N/A" six.
    const QString na4 =
        QStringLiteral("28 days: N/A      7 days: N/A      24hrs: N/A      Today: N/A");
    const QString naMaxMin = QStringLiteral("\tMaximum: ") + na4 + QStringLiteral("\n\tMinimum: ") +
                             na4 + QStringLiteral("\n");
    const QString naAverage = QStringLiteral("\tAverage: ") + na4 + QStringLiteral("    \n");
    const QString na = QStringLiteral("N/A    ");
    // Builds a year table up to the start of its 2024 row; the caller appends twelve month cells
    // of seven characters and then the summary. The headings go through UTF-8 because they can
    // hold the degree sign.
    const auto table = [](const char* heading, const char* summary) {
        return QStringLiteral("\n\n") + QString::fromUtf8(heading) +
               QStringLiteral(
                   "\nYear  Jan    Feb    Mar    Apr    May    Jun    Jul    Aug    "
                   "Sep    Oct    Nov    Dec    ") +
               QString::fromLatin1(summary) + QStringLiteral("\n2024  ");
    };
    // The columns differ because of when the extremes fell. The 20.0 of 2 May, 2:00 PM, lies
    // within the 24 hours from 12:30 yesterday but not in today, which shows 12.0; the 2.0 of 1
    // May lies outside both. In the temperature table the mean is 20.0000, taken over May alone;
    // spread over twelve months it would be 1.6667.
    const QStringList expected = {
        // The records: the wind speed alone has none.
        QStringLiteral("\n\nHighest recorded temperature: 20.0 °C on 2:00 PM 02-May-2024\n"
                       "Lowest recorded temperature: 2.0 °C on 3:00 AM 01-May-2024\n"
                       "Total recorded temperature range: 18.0 °C\n"
                       "\nHighest recorded pressure: 1020.0 mb on 9:00 AM 03-May-2024\n"
                       "Lowest recorded pressure: 990.0 mb on 3:00 AM 01-May-2024\n"
                       "Total recorded pressure range: 30.0 mb\n"
                       "\nHighest recorded wind speed: N/A\n"),
        // The extremes of the periods; 24 hours from 12:30 yesterday, today from midnight.
        QStringLiteral(
            "\nTemperature (°C)\n"
            "\tMaximum: 28 days: 20.0     7 days: 20.0     24hrs: 20.0     Today: 12.0\n"
            "\tMinimum: 28 days: 2.0      7 days: 2.0      24hrs: 4.0      Today: 4.0\n"),
        QStringLiteral("\nDew Point (°C)\n") + naMaxMin + naAverage,
        QStringLiteral("\nHeat Index (°C)\n") + naMaxMin + naAverage,
        QStringLiteral("\nWind Chill (°C)\n") + naMaxMin + naAverage,
        QStringLiteral("\nWind Speed - 10 Minute Gust (km/h)\n") + naMaxMin + naAverage,
        QStringLiteral("\nWind Speed - 10 Minute Average (km/h)\n") + naMaxMin + naAverage,
        QStringLiteral("\nWind Run (km)\n\t Total:  ") + na4 + QStringLiteral("    \n"),
        QStringLiteral("\nWind Direction (Degrees)\n") + naAverage,
        QStringLiteral(
            "\nPressure (mb)\n"
            "\tMaximum: 28 days: 1020.00  7 days: 1020.00  24hrs: 1020.00  Today: 1020.00\n"
            "\tMinimum: 28 days: 990.00  7 days: 990.00  24hrs: 1000.00  Today: 1000.00\n"),
        // No rain gauge: no rain total, not a dry 0.
        QStringLiteral("\nPrecipitation (mm)\n\tMax(/h): ") + na4 +
            QStringLiteral("\n\tTotals:  28 days: N/A      7 days: N/A      24hrs: N/A      "
                           "today: N/A\n"),
        QStringLiteral("\nSolar Radiation (W/m^2)\n\tMax: ") + na4 + QStringLiteral("\n") +
            naAverage,
        // The year tables: a month without a reading has no figure, a year without
        // one no summary.
        table("Temperature(°C) (Maximum)", "Mean") + na.repeated(4) + QStringLiteral("20.00  ") +
            na.repeated(7) + QStringLiteral("20.0000"),
        table("Windchill(°C) (Average)", "Mean") + na.repeated(13),
        table("Wind Run(km)", "Total") + na.repeated(13),
        table("Precipitation(mm) (Total)", "Total") + na.repeated(13),
        table("Sunshine hours (Total)", "Total") + na.repeated(13),
    };
    // Each part is looked for on its own, so their order in the text is not checked here. A
    // missing part doesn't stop the loop, and one run reports them all.
    for (const QString& part : expected)
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\nin\n" << text.toStdString();

    // The averages of what was measured are figures between its extremes.
    const QRegularExpression average(QStringLiteral(
        "\\nTemperature \\(°C\\)\\n[^\\n]*\\n[^\\n]*\\n\\tAverage: 28 days: (\\S+) +7 days: "
        "(\\S+) +24hrs: (\\S+) +Today: (\\S+) *\\n\\nDew Point"));
    const QRegularExpressionMatch found = average.match(text);
    ASSERT_TRUE(found.hasMatch());
    // Capture 0 is the whole match, so the four periods are captures 1 to 4. The ok flag turns an
    // "N/A" into a failure.
    for (int k = 1; k <= 4; ++k) {
        bool ok = false;
        const double v = found.captured(k).toDouble(&ok);
        EXPECT_TRUE(ok && v >= 2.0 && v <= 20.0) << found.captured(k).toStdString();
    }
    // Pressure figures are followed by exactly two spaces rather than filled to a width: "990.00"
    // takes eight characters with them and "1020.00" nine.
    const QRegularExpression pressureAverage(
        QStringLiteral("\\tAverage: 28 days: (\\S+)  7 days: (\\S+)  24hrs: (\\S+)  Today: "
                       "(\\S+)\\n\\nPrecipitation"));
    const QRegularExpressionMatch pressure = pressureAverage.match(text);
    ASSERT_TRUE(pressure.hasMatch());
    for (int k = 1; k <= 4; ++k) {
        const double v = pressure.captured(k).toDouble();
        EXPECT_TRUE(v >= 990.0 && v <= 1020.0) << pressure.captured(k).toStdString();
    }

    // Nor does any of it make a weather record.
    auto checker = managerMadeAt(at(2024, 5, 3, 8, 0));
    // A record would leave a mail or a log line behind, so both lists have to stay empty after the
    // check.
    checker->checkForNewRecord(0, 0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(stats.mails.empty());
    EXPECT_TRUE(stats.logs.isEmpty()) << stats.logs.join(u'\n').toStdString();
}

TEST_F(StatsTextTest, AStationWithoutAThermometerShowsItsPressureStatistics) {
    // Hours that held a pressure and no temperature are hours with data.
    pressureAlone();
    setInUse(1, false);
    setInUse(2, false);
    stats.inUse = {true, false, false};
    StatsManager m(stats, *defaults_);
    const QString text = m.getStatsString();
    const QString na4 =
        QStringLiteral("28 days: N/A      7 days: N/A      24hrs: N/A      Today: N/A");
    const QStringList expected = {
        QStringLiteral("\nHighest recorded pressure: 1020.0 mb on 9:00 AM 03-May-2024\n"
                       "Lowest recorded pressure: 990.0 mb on 3:00 AM 01-May-2024\n"),
        QStringLiteral("\nHighest recorded temperature: N/A\n"),
        QStringLiteral("\nTemperature (°C)\n\tMaximum: ") + na4 + QStringLiteral("\n\tMinimum: ") +
            na4 + QStringLiteral("\n"),
        QStringLiteral(
            "\nPressure (mb)\n"
            "\tMaximum: 28 days: 1020.00  7 days: 1020.00  24hrs: 1020.00  Today: 1020.00\n"
            "\tMinimum: 28 days: 990.00  7 days: 990.00  24hrs: 1000.00  Today: 1000.00\n"),
    };
    for (const QString& part : expected)
        EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\nin\n" << text.toStdString();

    // The same distinction through a direct query over the whole history, from the oldest index
    // down to 0. Pressure gives the 1020.0 that the text shows as its highest, and temperature
    // gives an empty optional instead of some number.
    StatsQuery q;
    q.query_type = 1;
    q.data_type = DataType::Pressure;
    q.from_index = dms_[0]->getOldestIndex();
    q.to_index = 0;
    EXPECT_EQ(m.handleQuery(q).measured(), std::optional<float>(1020.0f));
    q.data_type = DataType::Temperature;
    EXPECT_FALSE(m.handleQuery(q).measured().has_value());
}

TEST_F(StatsTextTest, TheHeadingTime) {
    struct Case {
        int timeUnits;
        double now;
        const char* heading;
    };
    // The second case pins the 24-hour form just after midnight: the hour is written as 24, while
    // the date is already that of the new day. In the third, 30 December 2024 is a Monday and
    // belongs to week 1 of 2025.
    const std::vector<Case> cases = {
        {0, at(2024, 5, 3, 12, 30), "Statistics as of 12:30 PM 03-May-2024"},
        {1, at(2024, 5, 3, 0, 5), "Statistics as of 24:05 03-May-2024"},
        // The week-based year would say 2025 here.
        {1, at(2024, 12, 30, 10, 0), "Statistics as of 10:00 30-Dec-2024"},
    };
    setInUse(0, false);
    setInUse(1, false);
    setInUse(2, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.heading);
        // The setting and the clock are put in place before the manager is made, and each case
        // gets a fresh manager, so nothing carries over from the case before.
        defaults_->setInteger(QStringLiteral("timeUnitsMenu"), c.timeUnits);
        clock_.setNow(c.now);
        StatsManager m(stats, *defaults_);
        StatsText t;
        // This overload fills a StatsText, which keeps the font sizes that the plain string loses.
        // The heading has to be a run of its own for the comparison below to hold.
        m.getStatsString(t);
        ASSERT_FALSE(t.runs().empty());
        EXPECT_EQ(t.runs()[0].text, QString::fromUtf8(c.heading));
        EXPECT_EQ(t.runs()[0].points, 14);
    }
}

TEST(StatsTextHtmlTest, RunsBecomeSpansWithTheirFonts) {
    StatsText t;
    t.append(QStringLiteral("Title <1>"), StatsText::Font::User, 14);
    t.append(QStringLiteral("\n\tA & B\n"), StatsText::Font::FixedPitch, 9);
    t.append(QStringLiteral("more"), StatsText::Font::FixedPitch, 9);
    // Three appends leave two runs, because the second and third share font and size and are
    // joined. That is also why the HTML below has "B<br>more" inside a single span.
    EXPECT_EQ(t.runs().size(), 2u);
    EXPECT_EQ(t.toPlainText(), QStringLiteral("Title <1>\n\tA & B\nmore"));
    const QString html = t.toHtml();
    EXPECT_TRUE(
        html.contains(QStringLiteral("<span style=\"font-size: 14pt\">Title &lt;1&gt;</span>")));
    // Markup characters are escaped and each newline becomes a <br>, while the tab is passed
    // through unchanged.
    EXPECT_TRUE(html.contains(QStringLiteral(
        "<span style=\"font-family: monospace; font-size: 9pt\"><br>\tA &amp; B<br>more</span>")));
}

TEST_F(StatsTextTest, TheStatisticsThreadAnswersARequestWithTheText) {
    setInUse(0, false);
    setInUse(1, false);
    setInUse(2, false);
    clock_.setNow(at(2024, 5, 3, 12, 30));
    StatsManager manager(stats, *defaults_);

    std::vector<qnd::PortMessage> received;
    qnd::MessagePort mainPort([&](const qnd::PortMessage& m) { received.push_back(m); });
    // Declared after the manager, the message list and the port, so it is destroyed before them
    // and the objects its worker uses outlive it.
    qnd::WorkerThread thread(QStringLiteral("statistics"));
    auto worker = std::make_unique<StatsManagerThread>();
    worker->setup(&stats, &manager);
    // Ownership of the worker moves into the thread, leaving the local pointer empty; the returned
    // raw pointer is valid only as long as the thread keeps the worker. setup() has to come first,
    // while the worker is still held here.
    StatsManagerThread* statsThread = thread.start(std::move(worker));
    ASSERT_NE(statsThread, nullptr);
    thread.post([statsThread, &mainPort] { statsThread->StatsManagerThreadMethod(&mainPort); });

    // The exchange opens from the other side: the thread announces itself with a request message
    // that carries its own port. Nothing can be sent to it until that message has arrived.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received[0].msgid, StatsManagerThread::kStatsRequest);
    QPointer<qnd::MessagePort> threadPort = received[0].replyPort;
    ASSERT_FALSE(threadPort.isNull());

    // These three ids are accepted without a reply or a console line. The request posted behind
    // them proves it: its reply is the second message received, and the console is still empty
    // then.
    for (const int ignored : {801, 802, 803}) threadPort->post({ignored, {}, {}});
    threadPort->post({StatsManagerThread::kStatsRequest, {}, {}});
    ASSERT_TRUE(qnd::test::waitUntil([&] { return received.size() >= 2; }));
    EXPECT_EQ(received[1].msgid, StatsManagerThread::kStatsReply);
    ASSERT_EQ(received[1].components.size(), 1);
    const QString html = QString::fromUtf8(received[1].components[0]);
    EXPECT_TRUE(html.contains(QStringLiteral("Statistics as of 12:30 PM 03-May-2024")));
    EXPECT_TRUE(stats.console.isEmpty());

    // Messages are handled in order: once the next reply is in, the console line of
    // the unknown message has been written.
    threadPort->post({999, {}, {}});
    threadPort->post({StatsManagerThread::kStatsRequest, {}, {}});
    ASSERT_TRUE(qnd::test::waitUntil([&] { return received.size() >= 3; }));
    EXPECT_EQ(stats.console,
              QStringList{QStringLiteral("StatsManagerThread: Unhandled port message.")});
}

}  // namespace
