// The statistics text of a fixture history, line by line against a reference, and
// the parts of it that depend on the locations, the station's channels and the
// settings; and the statistics thread that builds it on request.

#include <gtest/gtest.h>

#include <QFile>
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
    const int minuteOfDay = (k * 10) % 1440;
    const double hour = minuteOfDay / 60.0;
    const float t = static_cast<float>(
        std::round((12.0 + 6.0 * std::sin((hour - 9.0) * M_PI / 12.0)) * 10) / 10);
    const bool raining = hour >= 2.0 && hour < 4.0;
    if (raining) *counter += 0.2f;
    SampleRecord r = rec(t, std::round(*counter * 10.0f) / 10.0f);
    r.set(SampleField::DewPoint, t - 4.0f);
    r.set(SampleField::WindChill, t - 1.0f);
    r.set(SampleField::Humidity, static_cast<float>(60 + k % 20));
    r.set(SampleField::Pressure, 1005.0f + static_cast<float>(k % 50) * 0.2f);
    r.set(SampleField::WindSpeed, static_cast<float>((k % 7) * 2));
    r.set(SampleField::Gust, static_cast<float>((k % 7) * 2 + 3));
    r.set(SampleField::WindDirection, static_cast<float>((k * 37) % 360));
    r.set(SampleField::RainRate, raining ? 1.2f : 0.0f);
    const double sun = std::sin((hour - 6.0) * M_PI / 12.0);
    r.set(SampleField::Solar, sun > 0 ? static_cast<float>(std::round(500.0 * sun)) : 0.0f);
    r.set(SampleField::UV, sun > 0 ? static_cast<float>(std::round(50.0 * sun) / 10.0) : 0.0f);
    return r;
}

class StatsTextTest : public statstest::StatsManagerTest {
protected:
    static double now() { return at(2024, 5, 3, 12, 30); }

    /// The station from 20 April to now, location 2 with two readings, location 3
    /// not in use.
    void fixtureHistory() {
        float counter = 100.0f;
        int k = 0;
        writeMinutes(0, 2024, 4, every(10, 20, 0, 0, 11 * 144, [&](int) {
                         return stationMinute(k++, &counter);
                     }));
        writeMinutes(0, 2024, 5, every(10, 1, 0, 0, 2 * 144 + 76, [&](int) {
                         return stationMinute(k++, &counter);
                     }));
        writeMinutes(1, 2024, 5, {At{3, 11, 0, rec(15.0f)}, At{3, 12, 0, rec(16.0f)}});
        setInUse(2, false);
        stats.inUse[2] = false;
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
    if (qgetenv("QND_UPDATE_REFERENCES") == "1") {
        ASSERT_TRUE(qnd::test::writeFile(path, text.toUtf8()));
        GTEST_SKIP() << "reference written: " << path.toStdString();
    }
    const QStringList expected = QString::fromUtf8(qnd::test::readFile(path)).split(u'\n');
    const QStringList got = text.split(u'\n');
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
    EXPECT_FALSE(m.getStatsForLocation(2).has_value());
}

TEST_F(StatsTextTest, TheHeadingTime) {
    struct Case {
        int timeUnits;
        double now;
        const char* heading;
    };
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
        defaults_->setInteger(QStringLiteral("timeUnitsMenu"), c.timeUnits);
        clock_.setNow(c.now);
        StatsManager m(stats, *defaults_);
        StatsText t;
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
    EXPECT_EQ(t.runs().size(), 2u);
    EXPECT_EQ(t.toPlainText(), QStringLiteral("Title <1>\n\tA & B\nmore"));
    const QString html = t.toHtml();
    EXPECT_TRUE(
        html.contains(QStringLiteral("<span style=\"font-size: 14pt\">Title &lt;1&gt;</span>")));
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
    qnd::WorkerThread thread(QStringLiteral("statistics"));
    auto worker = std::make_unique<StatsManagerThread>();
    worker->setup(&stats, &manager);
    StatsManagerThread* statsThread = thread.start(std::move(worker));
    ASSERT_NE(statsThread, nullptr);
    thread.post([statsThread, &mainPort] { statsThread->StatsManagerThreadMethod(&mainPort); });

    ASSERT_TRUE(qnd::test::waitUntil([&] { return !received.empty(); }));
    EXPECT_EQ(received[0].msgid, StatsManagerThread::kStatsRequest);
    QPointer<qnd::MessagePort> threadPort = received[0].replyPort;
    ASSERT_FALSE(threadPort.isNull());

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
