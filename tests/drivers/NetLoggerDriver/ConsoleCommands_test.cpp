// The console's settings and clock as the driver reads and sets them: the rain
// collector (checked, retried, and never stopping the program on a reply it
// cannot check), the archive period, the clock, the log and the period.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimeZone>
#include <future>

#include "drivers/NetLoggerDriver/NetLoggerHost_fixture.h"
#include "drivers/NetLoggerDriver/NetLoggerSettings.h"
#include "platform/Defaults.h"
#include "support/RecordingTranslator.h"

namespace {

using qnd::test::ConsoleCapture;
using qnd::test::NetLoggerTest;
using qnd::test::ScriptedConsole;

const QString kBadCollector = QStringLiteral("Invalid Rain Collector Configuration");

class ConsoleCommands : public NetLoggerTest {};

TEST_F(ConsoleCommands, RainCollectorFromTheSetupByte) {
    struct Row {
        const char* collector;
        std::int32_t type;
        const char* line;
        int alerts;
    };
    const Row rows[] = {
        {"0.01in", 0, "Vantage rain collector is set to 0.01 inch", 0},
        {"0.2mm", 1, "Vantage rain collector is set to 0.2 mm", 0},
        {"0.1mm", 2, "Vantage rain collector is set to 0.1 mm", 1},
    };
    qnd::test::RecordingTranslator tables;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.collector);
        startSim({QStringLiteral("--rain-collector"), QLatin1String(r.collector)});
        driver_.reset();
        host_.alerts.clear();
        driver();
        ConsoleCapture console;
        driver_->getRainCollectorUnits();
        EXPECT_EQ(driver_->rainCollectorType(), r.type);
        EXPECT_TRUE(console.lines.contains(QLatin1String(r.line)))
            << console.lines.join('\n').toStdString();
        ASSERT_EQ(host_.alerts.size(), r.alerts);
        if (r.alerts) {
            EXPECT_EQ(host_.alerts[0].first, kBadCollector);
            // Words that say what is wrong and what to do, never a lookup key.
            const QString message = host_.alerts[0].second;
            EXPECT_FALSE(qnd::test::looksLikeKey(message)) << message.toStdString();
            EXPECT_TRUE(message.contains(QLatin1String("0.1 mm rain collector")));
            EXPECT_TRUE(
                message.contains(QLatin1String("In the console's setup, set the rain "
                                               "collector to the one fitted")));
        }
    }
    for (const QString& text : tables.lookedUp())
        EXPECT_FALSE(qnd::test::looksLikeKey(text)) << text.toStdString();
}

TEST_F(ConsoleCommands, OverrideSettingAsksTheConsoleNothing) {
    startSim({QStringLiteral("--rain-collector"), QStringLiteral("0.1mm")});
    qnd::Defaults::standard().setBool(nlgr::settings::kRainCollectorOverride.name(), true);
    driver();
    driver_->getRainCollectorUnits();
    EXPECT_EQ(driver_->rainCollectorType(), 0);
    EXPECT_TRUE(host_.alerts.isEmpty());
    EXPECT_EQ(sim_.stat(QStringLiteral("commands")), 0);
}

TEST_F(ConsoleCommands, CutSetupReplyIsAskedForAgain) {
    startSim({QStringLiteral("--rain-collector"), QStringLiteral("0.2mm")});
    timings_ = nlgr::LinkTimings{0.03, 3, 2.0};  // the cut reply's missing half never comes
    driver();
    control(QStringLiteral("short-replies 1"));
    driver_->getRainCollectorUnits();
    EXPECT_EQ(driver_->rainCollectorType(), 1);
    EXPECT_EQ(sim_.stat(QStringLiteral("commands")), 2);
}

TEST_F(ConsoleCommands, SetupReplyThatNeverChecksOutStopsNothing) {
    // A console with the collector the driver cannot count, whose replies all
    // arrive cut: no reply names the collector, so nothing may end the program.
    startSim({QStringLiteral("--rain-collector"), QStringLiteral("0.1mm")});
    quickGiveUp();
    driver();
    control(QStringLiteral("short-replies 3"));
    driver_->getRainCollectorUnits();
    EXPECT_TRUE(host_.alerts.isEmpty());
    EXPECT_EQ(driver_->rainCollectorType(), 0);
    EXPECT_EQ(sim_.stat(QStringLiteral("commands")), 3);
    ASSERT_EQ(host_.logs.size(), 2);  // the initialising line, then ours
    EXPECT_TRUE(host_.logs.last().contains(QLatin1String("rain collector")))
        << qPrintable(host_.logs.last());
}

TEST_F(ConsoleCommands, SetupRepliesFromAScriptedConsole) {
    struct Row {
        const char* what;
        QByteArray reply;
        std::int32_t type;
        qsizetype asked;
    };
    const Row rows[] = {
        // Exactly what a valid reply has, and nothing after it: read no further.
        {"the head and two digits only", QByteArrayLiteral("\n\rOK\n\r10"), 1, 1},
        {"with its line end", QByteArrayLiteral("\n\rOK\n\r30\n\r"), 3, 1},
        {"lower-case digits", QByteArrayLiteral("\n\rOK\n\r1f\n\r"), 1, 1},
        {"not hexadecimal", QByteArrayLiteral("\n\rOK\n\rZZ\n\r"), 0, 3},
        {"no OK", QByteArrayLiteral("\n\rNO\n\r20\n\r"), 0, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // Declared first, so that on a stall the console goes away before the wait
        // for the driver: the ended connection then frees it.
        std::future<void> done;
        ScriptedConsole console;
        console.answer("EERD 2B 01", r.reply);
        // Reads that wait for ever, nearly: a driver that waited for bytes that
        // never come would hang here until the safety net below.
        timings_ = nlgr::LinkTimings{0.05, 1000, 2.0};
        driver_.reset();
        host_.alerts.clear();
        driver(console.address());
        done = std::async(std::launch::async, [this] { driver_->getRainCollectorUnits(); });
        ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready)
            << "the setup read stalled";
        EXPECT_EQ(driver_->rainCollectorType(), r.type);
        EXPECT_EQ(console.lines().count("EERD 2B 01"), r.asked);
        EXPECT_TRUE(host_.alerts.isEmpty());
    }
}

TEST_F(ConsoleCommands, AlertFromTheDriverThreadGoesThroughTheHost) {
    startSim({QStringLiteral("--rain-collector"), QStringLiteral("0.1mm")});
    driver();
    std::thread driver_thread([this] { driver_->prepareToRun(); });
    driver_thread.join();
    ASSERT_EQ(host_.alerts.size(), 1);
    EXPECT_EQ(host_.alerts[0].first, kBadCollector);
    // The driver thread only hands the alert to the host, which shows it on the
    // main thread; the driver made no window of its own.
    EXPECT_NE(host_.alert_threads[0], std::this_thread::get_id());
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    // The cycle goes on until the host ends the program.
    driver_->updateData();
    EXPECT_EQ(value(59), 1.0f);
}

TEST_F(ConsoleCommands, ArchivePeriod) {
    startSim({QStringLiteral("--archive-period"), QStringLiteral("5")});
    driver();
    EXPECT_EQ(driver_->getStationArchiveInterval1(), 5);

    control(QStringLiteral("silent on"));
    quickGiveUp();
    EXPECT_EQ(driver_->getStationArchiveInterval1(), 0);
}

TEST_F(ConsoleCommands, StartupReadsPeriodAndCollectorAndLogsRunning) {
    startSim({QStringLiteral("--archive-period"), QStringLiteral("15"),
              QStringLiteral("--rain-collector"), QStringLiteral("0.2mm")});
    driver();
    driver_->prepareToRun();
    EXPECT_EQ(driver_->archivePeriod(), 15);
    EXPECT_EQ(driver_->rainCollectorType(), 1);
    EXPECT_EQ(host_.logs, (QStringList{QStringLiteral("Davis NLGR driver initialising."),
                                       QStringLiteral("Running.")}));
}

TEST_F(ConsoleCommands, ClockIsSetToTheComputersLocalTime) {
    startSim();
    driver();
    const QDateTime local(QDate(2024, 7, 1), QTime(9, 30, 15));
    clock_.setNow(static_cast<double>(local.toSecsSinceEpoch()));
    EXPECT_TRUE(driver_->setDateTime(true));
    EXPECT_EQ(sim_.clock(), QDateTime(local.date(), local.time(), QTimeZone::utc()));
    EXPECT_EQ(host_.stops, 1);
    EXPECT_EQ(host_.starts, 1);
    EXPECT_EQ(host_.logs.last(), QStringLiteral("Synchronised station time."));
}

TEST_F(ConsoleCommands, ClockFailuresResumeTheThreadOnce) {
    struct Row {
        const char* what;
        bool stop_result;
        bool silent;
        const char* log;
    };
    const Row rows[] = {
        {"thread would not stop", false, false, "Failed to set date/time - thread wouldn't stop"},
        {"console asleep", true, true, "Failed to synchronise station time."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        startSim(r.silent ? QStringList{QStringLiteral("--silent")} : QStringList{});
        quickGiveUp();
        driver_.reset();
        host_.stops = host_.starts = 0;
        host_.stop_result = r.stop_result;
        driver();
        EXPECT_FALSE(driver_->setDateTime(true));
        EXPECT_EQ(host_.stops, 1);
        EXPECT_EQ(host_.starts, 1);
        EXPECT_EQ(host_.logs.last(), QLatin1String(r.log));
        EXPECT_EQ(sim_.stat(QStringLiteral("settime")), 0);
    }
}

TEST_F(ConsoleCommands, ClearingTheLog) {
    startSim({QStringLiteral("--archive-records"), QStringLiteral("40")});
    driver();
    EXPECT_TRUE(driver_->zeroArchiveThreadStopped());
    EXPECT_EQ(sim_.stat(QStringLiteral("records")), 0);
    EXPECT_EQ(sim_.stat(QStringLiteral("clrlog")), 1);
}

TEST_F(ConsoleCommands, SettingThePeriod) {
    startSim({QStringLiteral("--archive-records"), QStringLiteral("40")});
    driver();
    {
        ConsoleCapture console;
        EXPECT_FALSE(driver_->setArchiveInterval(45));
        EXPECT_TRUE(console.lines.contains(
            QStringLiteral("Failed to change VP history log interval. Unrecognised period of 45")));
    }
    EXPECT_EQ(sim_.stat(QStringLiteral("setper")), 0);
    EXPECT_EQ(sim_.stat(QStringLiteral("records")), 40);
    EXPECT_EQ(host_.starts, host_.stops);

    EXPECT_TRUE(driver_->setArchiveInterval(30));
    EXPECT_EQ(sim_.stat(QStringLiteral("period")), 30);
    EXPECT_EQ(sim_.stat(QStringLiteral("records")), 0) << "the log no longer matches its period";
    EXPECT_EQ(driver_->archivePeriod(), 30);
    EXPECT_EQ(host_.starts, host_.stops);

    host_.stop_result = false;
    EXPECT_FALSE(driver_->setArchiveInterval(10));
    EXPECT_EQ(sim_.stat(QStringLiteral("period")), 30);
    EXPECT_EQ(host_.starts, host_.stops);
}

}  // namespace
