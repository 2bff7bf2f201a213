// End to end: the real QND2, offscreen in a scratch home, reads the console
// simulator over loopback and samples every minute; the station location's month
// file must gain lines that hold the simulator's weather in the store's units
// (°C, mb, km/h, mm). The weather model is the simulator's own, so every stored
// value has a known range: the readings around the line's minute, as the console
// puts them on the wire, within the rounding of the file.
//
// The sampling schedule runs on the real clock, so this test waits for a real
// sample: the first comes about 10 s after start-up completes. It polls and stops
// as soon as it is there; the later ones, 30 to 90 s apart on the minute grid,
// are not waited for (the grid is the clock service's own tests' business).

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <QTimeZone>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <functional>
#include <limits>
#include <string>
#include <variant>
#include <vector>

#include "peers/console_sim/ConsoleSimProcess.h"
#include "peers/console_sim/Settings.h"
#include "peers/console_sim/WeatherModel.h"
#include "platform/Paths.h"
#include "store/DMSample.h"
#include "store/MonthFile.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

// Safety nets for a broken program, never measures of anything.
constexpr int kStartUpLimit_ms = 60000;
constexpr int kSamplesLimit_ms = 120000;
constexpr int kPollStep_ms = 500;
// The first sample after start-up; any later one already stored is checked too.
constexpr int kSamplesWanted = 1;
// A line's reading was taken within its minute or just before it (the sampling
// tick, a readiness retry); the window around the minute is wider than that.
constexpr qint64 kWindow_s = 120;

// The simulator's settings, given to it and to the test's copy of its weather
// model alike. Rain is switched off, so the rain columns must read 0, and the
// console's archive is empty, so every line in the month file is a live sample.
const QList<QPair<QString, QString>> kSimulatorSettings = {
    {QStringLiteral("seed"), QStringLiteral("7")},
    {QStringLiteral("rain_peak_mm_per_hour"), QStringLiteral("0")},
    {QStringLiteral("archive_records"), QStringLiteral("0")},
    {QStringLiteral("loop_interval_ms"), QStringLiteral("2000")},
};

// The console's units on the wire, read back as the driver reads them.
double tenthsFahrenheit(double c) {
    return (std::lround((c * 9.0 / 5.0 + 32.0) * 10.0) / 10.0 - 32.0) * 5.0 / 9.0;
}
double wholeFahrenheit(double c) {
    return (static_cast<double>(std::lround(c * 9.0 / 5.0 + 32.0)) - 32.0) * 5.0 / 9.0;
}
double thousandthsInHg(double mb) {
    return static_cast<double>(std::lround(mb / 33.8637526 * 1000.0)) / 1000.0 * 33.8637526;
}
double wholeMph(double kmh) {
    return static_cast<double>(std::lround(kmh / 1.609344)) * 1.609344;
}
double whole(double v) {
    return static_cast<double>(std::lround(v));
}

// What the console sent for each column, in the units the store keeps.
using consolesim::WeatherSample;
double outsideTemp(const WeatherSample& w) {
    return tenthsFahrenheit(w.outside_temp_c);
}
double outsideHumidity(const WeatherSample& w) {
    return whole(w.outside_humidity);
}
double pressure(const WeatherSample& w) {
    return thousandthsInHg(w.pressure_mb);
}
double averageWind(const WeatherSample& w) {
    return wholeMph(w.wind_avg_kmh);
}
double wind(const WeatherSample& w) {
    return wholeMph(w.wind_kmh);
}
double windDirection(const WeatherSample& w) {
    return w.wind_dir_deg % 360;
}
double insideTemp(const WeatherSample& w) {
    return tenthsFahrenheit(w.inside_temp_c);
}
double insideHumidity(const WeatherSample& w) {
    return whole(w.inside_humidity);
}
double solar(const WeatherSample& w) {
    return w.solar_wm2;
}
double uv(const WeatherSample& w) {
    return w.uv_index;
}
double noRain(const WeatherSample&) {
    return 0.0;
}
double extraTemp1(const WeatherSample& w) {
    return wholeFahrenheit(w.extra_temp_c[0]);
}
double extraHumidity1(const WeatherSample& w) {
    return whole(w.extra_humidity[0]);
}
double soilTemp1(const WeatherSample& w) {
    return wholeFahrenheit(w.soil_temp_c[0]);
}
double leafTemp1(const WeatherSample& w) {
    return wholeFahrenheit(w.leaf_temp_c[0]);
}
double soilMoisture1(const WeatherSample& w) {
    return whole(w.soil_moisture[0]);
}
double leafWetness1(const WeatherSample& w) {
    return whole(w.leaf_wetness[0]);
}

// One column of a line: where the store keeps it, what the console sent for it,
// and how far the file's rounding (and single precision) may move it.
struct Column {
    const char* key;
    std::variant<SampleField, ExtraField> field;
    double (*sent)(const WeatherSample&);
    double rounding;
    /// The highest value since the driver connected may stand here (a gust).
    bool peakSinceStart = false;
};

const Column kColumns[] = {
    {"T", SampleField::Temperature, outsideTemp, 0.006},
    {"H", SampleField::Humidity, outsideHumidity, 0.0},
    {"Pr", SampleField::Pressure, pressure, 0.0006},
    // The station location stores the console's 10-minute average wind.
    {"W", SampleField::WindSpeed, averageWind, 0.006},
    {"Wg", SampleField::Gust, wind, 0.006, true},
    {"Wd", SampleField::WindDirection, windDirection, 0.0},
    {"Ti", SampleField::IndoorTemperature, insideTemp, 0.006},
    {"Hi", SampleField::IndoorHumidity, insideHumidity, 0.0},
    {"S", SampleField::Solar, solar, 0.0},
    {"U", SampleField::UV, uv, 0.06},
    {"Ph", SampleField::RainRate, noRain, 0.0},
    {"P", SampleField::RainTotal, noRain, 0.0},
    {"T1", ExtraField::T1, extraTemp1, 0.06},
    {"H1", ExtraField::H1, extraHumidity1, 0.06},
    {"St1", ExtraField::St1, soilTemp1, 0.06},
    {"Lt1", ExtraField::Lt1, leafTemp1, 0.06},
    {"Sm1", ExtraField::Sm1, soilMoisture1, 0.06},
    {"Lw1", ExtraField::Lw1, leafWetness1, 0.06},
    {"Pm", ExtraField::MonthlyRain, noRain, 0.0},
    {"Py", ExtraField::YearlyRain, noRain, 0.0},
};

bool holds(const SampleRecord& r, SampleField f) {
    return r.has(f);
}
bool holds(const SampleRecord& r, ExtraField f) {
    return r.extras.has(f);
}
double valueOf(const SampleRecord& r, SampleField f) {
    return r.get(f);
}
double valueOf(const SampleRecord& r, ExtraField f) {
    return r.extras.get(f);
}

/// Dew point from temperature and humidity (Magnus form, over water).
double dewPoint(double t, double rh) {
    const double gamma = std::log(rh / 100.0) + 17.27 * t / (237.7 + t);
    return 237.7 * gamma / (17.27 - gamma);
}

/// Wall-clock fields carried as UTC: how the console counts its time.
QDateTime naive(const QDateTime& local) {
    return QDateTime(local.date(), local.time(), QTimeZone::utc());
}

struct MonthFileFound {
    QString path;
    int year = 0;
    int month = 0;
};

/// The month files of the station location (Location1/<year>/<month>_QND_Data.qn2).
std::vector<MonthFileFound> monthFiles(const QString& home) {
    static const QRegularExpression name(QStringLiteral("^(\\d+)_QND_Data\\.qn2$"));
    std::vector<MonthFileFound> found;
    QDirIterator it(home + QStringLiteral("/Library/QNDData/Location1"), {QStringLiteral("*.qn2")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        const QRegularExpressionMatch m = name.match(file.fileName());
        bool yearOk = false;
        const int year = QFileInfo(file.absolutePath()).fileName().toInt(&yearOk);
        if (m.hasMatch() && yearOk) found.push_back({file.filePath(), year, m.captured(1).toInt()});
    }
    return found;
}

class QND2Sampling : public ::testing::Test {
protected:
    void TearDown() override {
        if (qnd_.state() != QProcess::NotRunning) {
            qnd_.kill();
            qnd_.waitForFinished(10000);
        }
        sim_.stop();
    }

    /// Settings for a first start that asks nothing: the station is the simulator,
    /// no first-run question or new-version backup, no other location fetched over
    /// the internet, no data server, no relauncher, and the log copied to the
    /// console trace so that its lines can be read from outside.
    bool writeSettings(const QString& home) {
        QSettings ini(home + QStringLiteral("/.config/Quillmoor/QND2.conf"), QSettings::IniFormat);
        const QList<QPair<QString, QString>> values = {
            {QStringLiteral("stationDriverName1"), QStringLiteral("Davis WeatherLink I.P.")},
            {QStringLiteral("stationIPAddress1"), sim_.address()},
            {QStringLiteral("SampleTime"), QStringLiteral("60")},
            // The program's build number, so no "new version" backup is offered.
            {QStringLiteral("buildNumber"), QStringLiteral("1813")},
            {QStringLiteral("docsVersion"), QStringLiteral("9")},
            {QStringLiteral("locationSet"), QStringLiteral("YES")},
            {QStringLiteral("Location2InUse"), QStringLiteral("NO")},
            {QStringLiteral("Location3InUse"), QStringLiteral("NO")},
            {QStringLiteral("QNDServer"), QStringLiteral("NO")},
            {QStringLiteral("kicker"), QStringLiteral("NO")},
            {QStringLiteral("CopyLogCB"), QStringLiteral("YES")},
        };
        for (const auto& [key, value] : values) ini.setValue(key, value);
        ini.sync();
        return ini.status() == QSettings::NoError;
    }

    bool startQND2(const QString& home) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        qnd_.setProcessEnvironment(env);
        qnd_.setProcessChannelMode(QProcess::MergedChannels);
        qnd_.setWorkingDirectory(home);
        // Should this test process be killed (a runner's time limit), QND2 goes with it.
        qnd_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        qnd_.start(paths::binDir() + QStringLiteral("/QND2"), {});
        return qnd_.waitForStarted(10000);
    }

    QString output() {
        output_ += QString::fromLocal8Bit(qnd_.readAll());
        return output_;
    }

    /// What QND2 printed (its console trace, with the log copied into it), the
    /// simulator's counters and clock, for a failure message.
    std::string diagnosis() {
        QString text = output();
        constexpr qsizetype kTail = 12000;
        if (text.size() > kTail) text = QStringLiteral("...") + text.right(kTail);
        QStringList counters;
        const QMap<QString, qint64> stats = sim_.stats();
        for (auto it = stats.begin(); it != stats.end(); ++it)
            counters << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
        QString state =
            qnd_.state() == QProcess::NotRunning
                ? QStringLiteral("QND2 ended (exit %1, %2)")
                      .arg(qnd_.exitCode())
                      .arg(qnd_.exitStatus() == QProcess::NormalExit ? QStringLiteral("normal")
                                                                     : QStringLiteral("crashed"))
                : QStringLiteral("QND2 still running");
        return QStringLiteral("%1\nsimulator: %2; console clock %3\n--- QND2 output ---\n%4")
            .arg(state, counters.join(QLatin1Char(' ')), sim_.clock().toString(Qt::ISODate), text)
            .toStdString();
    }

    /// Polls (in short steps, running events so QND2's output is read) until `done`
    /// holds, QND2 ends, or the limit passes.
    bool pollUntil(const std::function<bool()>& done, int limit_ms) {
        QElapsedTimer sinceCheck;
        sinceCheck.start();
        bool result = done();
        waitUntil(
            [&] {
                if (result || qnd_.state() == QProcess::NotRunning) return true;
                if (sinceCheck.elapsed() < kPollStep_ms) return false;
                sinceCheck.restart();
                result = done();
                return result;
            },
            limit_ms);
        return result;
    }

    int storedLines(const QString& home) {
        int lines = 0;
        for (const MonthFileFound& f : monthFiles(home))
            lines += std::max(0, monthfile::get_number_of_entries_from_qn2_file(f.path));
        return lines;
    }

    ConsoleSimProcess sim_;
    QProcess qnd_;
    QString output_;
};

TEST_F(QND2Sampling, StoresTheSimulatorsWeatherInTheStationLocationsMonthFile) {
    QStringList simArguments;
    consolesim::Settings model;
    for (const auto& [key, value] : kSimulatorSettings) {
        simArguments << QStringLiteral("--set") << key + QLatin1Char('=') + value;
        ASSERT_EQ(consolesim::applySetting(model, key, value), QString());
    }
    ASSERT_TRUE(sim_.start(simArguments)) << sim_.errorText().toStdString();
    const QDateTime startedLocal = QDateTime::currentDateTime();

    const QString home = makeScratchFolder(QStringLiteral("qnd2-home"));
    ASSERT_TRUE(writeSettings(home));
    ASSERT_TRUE(startQND2(home)) << qnd_.errorString().toStdString();

    ASSERT_TRUE(pollUntil([&] { return output().contains(QLatin1String("QND is running...")); },
                          kStartUpLimit_ms))
        << "QND2 did not complete its start-up\n"
        << diagnosis();
    ASSERT_TRUE(
        pollUntil([&] { return sim_.stat(QStringLiteral("loop_packets")) > 0; }, kStartUpLimit_ms))
        << "QND2 never asked the console for its live readings\n"
        << diagnosis();

    ASSERT_TRUE(pollUntil([&] { return storedLines(home) >= kSamplesWanted; }, kSamplesLimit_ms))
        << "the station location's month file gained no line within " << kSamplesLimit_ms / 1000
        << " s\n"
        << diagnosis();

    // Console time is the local wall clock, as QND2 sets it; the simulator says by
    // how much it is off.
    const QDateTime consoleNow = sim_.clock();
    ASSERT_TRUE(consoleNow.isValid()) << sim_.errorText().toStdString();
    const qint64 consoleOffset_s = naive(QDateTime::currentDateTime()).secsTo(consoleNow);
    const qint64 consoleStart_s =
        consolesim::toConsoleSeconds(naive(startedLocal)) + consoleOffset_s;
    const qint64 consoleEnd_s =
        consolesim::toConsoleSeconds(naive(QDateTime::currentDateTime())) + consoleOffset_s;

    int samples = 0;
    for (const MonthFileFound& file : monthFiles(home)) {
        SCOPED_TRACE(file.path.toStdString());
        const std::string text = readFile(file.path).toStdString();
        ASSERT_TRUE(text.starts_with(monthfile::header())) << "the file does not open with the "
                                                              "month file's header";
        const monthfile::ReadResult read =
            monthfile::readMonthFile(file.path, file.month, file.year, nullptr);
        ASSERT_EQ(read.status, monthfile::ReadStatus::Ok);
        const MonthSamples& month = read.month->samples;
        for (int slot = 0; slot < month.slotCount(); ++slot) {
            const DMSample& d = month.at(slot);
            if (d.validation == kNoSample || d.validation == kFillCopy) continue;
            ++samples;
            const QDateTime minute(QDate(file.year, file.month, slot / 1440 + 1),
                                   QTime((slot % 1440) / 60, slot % 60), QTimeZone::utc());
            const qint64 at_s = consolesim::toConsoleSeconds(minute) + consoleOffset_s;
            SCOPED_TRACE("line of " +
                         minute.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString());
            EXPECT_EQ(d.validation, kGoodSample);
            // Only minutes this run sampled: nothing from before it, nothing ahead.
            EXPECT_GE(at_s, consoleStart_s - 60);
            EXPECT_LE(at_s, consoleEnd_s);

            const SampleRecord r = month.record(slot);
            for (const Column& c : kColumns) {
                SCOPED_TRACE(c.key);
                ASSERT_TRUE(std::visit([&](auto f) { return holds(r, f); }, c.field))
                    << "the line has no " << c.key;
                const double stored = std::visit([&](auto f) { return valueOf(r, f); }, c.field);
                double low = std::numeric_limits<double>::infinity();
                double high = -low;
                for (qint64 t = at_s - kWindow_s; t <= at_s + kWindow_s; ++t) {
                    const double v = c.sent(consolesim::weatherAt(model, t));
                    low = std::min(low, v);
                    high = std::max(high, v);
                }
                if (c.peakSinceStart) {
                    for (qint64 t = consoleStart_s; t < at_s - kWindow_s; ++t)
                        high = std::max(high, c.sent(consolesim::weatherAt(model, t)));
                }
                EXPECT_GE(stored, low - c.rounding - 1e-4)
                    << "the console sent " << low << " to " << high;
                EXPECT_LE(stored, high + c.rounding + 1e-4)
                    << "the console sent " << low << " to " << high;
            }
            // The dew point is worked out from the line's own temperature and humidity.
            ASSERT_TRUE(r.has(SampleField::DewPoint));
            EXPECT_NEAR(r.get(SampleField::DewPoint),
                        dewPoint(r.get(SampleField::Temperature), r.get(SampleField::Humidity)),
                        0.1);
        }
    }
    EXPECT_GE(samples, kSamplesWanted);
}

}  // namespace
}  // namespace qnd::test
