// End to end: the real QND2 on a session bus of the test's own, reading the console
// simulator; a python script reads the station's keys and hands in a conditions
// text, which the next stored sample carries.
//
// The sampling schedule runs on the real clock: the test waits (polling, with
// generous limits) for the first sample taken a whole minute after the text was
// set, so that it was certainly taken after it.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonObject>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "app/qnd2_fixture.h"
#include "peers/console_sim/Settings.h"
#include "peers/console_sim/WeatherModel.h"
#include "store/DMSample.h"
#include "store/MonthFile.h"
#include "support/PrivateDBus.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

const QString kName = QStringLiteral("com.quillmoor.qnd.QND2");
const QString kPath = QStringLiteral("/com/quillmoor/qnd/QND2");
const QString kInterface = QStringLiteral("com.quillmoor.qnd.QND2.Scripting");

const SettingsList kSimulatorSettings = {
    {QStringLiteral("seed"), QStringLiteral("11")},
    {QStringLiteral("archive_records"), QStringLiteral("0")},
    {QStringLiteral("loop_interval_ms"), QStringLiteral("2000")},
};

/// The console's temperature as the driver reads it: tenths of a degree Fahrenheit.
double tenthsFahrenheit(double c) {
    return (std::lround((c * 9.0 / 5.0 + 32.0) * 10.0) / 10.0 - 32.0) * 5.0 / 9.0;
}

/// The newest stored line at or after `from` (local time): its conditions text.
std::optional<std::string> conditionsStoredFrom(const QString& home, const QDateTime& from) {
    std::optional<std::string> found;
    QDateTime newest;
    for (const MonthFileFound& file : monthFiles(home)) {
        const monthfile::ReadResult read =
            monthfile::readMonthFile(file.path, file.month, file.year, nullptr);
        if (read.status != monthfile::ReadStatus::Ok) continue;
        const MonthSamples& month = read.month->samples;
        for (int slot = 0; slot < month.slotCount(); ++slot) {
            const std::int32_t v = month.at(slot).validation;
            if (v == kNoSample || v == kFillCopy) continue;
            const QDateTime minute(QDate(file.year, file.month, slot / 1440 + 1),
                                   QTime((slot % 1440) / 60, slot % 60));
            if (minute < from || (newest.isValid() && minute <= newest)) continue;
            newest = minute;
            found = month.record(slot).conditions;
        }
    }
    return found;
}

class QND2Scripting : public QND2Test {
protected:
    QJsonObject probe(const QStringList& args) { return bus_.probe(kName, kPath, args); }
    QJsonObject get(const QString& key) {
        return probe({QStringLiteral("get"), kInterface, key})
            .value(QStringLiteral("value"))
            .toObject();
    }

    // The program finds no Secret Service on it at once, rather than waiting for the
    // test session's keyring to answer on a bus it is not on.
    PrivateDBus bus_{PrivateDBus::Services::None};
};

TEST_F(QND2Scripting, ScriptsReadTheStationAndHandInTheConditionsOfTheNextSample) {
    consolesim::Settings model;
    for (const auto& [key, value] : kSimulatorSettings)
        ASSERT_EQ(consolesim::applySetting(model, key, value), QString());
    // The minutes of sampling the test waits for pass in seconds.
    runClockFaster(kFasterClockRate);
    ASSERT_TRUE(startSimulator(kSimulatorSettings)) << sim_.errorText().toStdString();
    ASSERT_TRUE(bus_.start()) << bus_.errorText().toStdString();

    const QString home = makeScratchFolder(QStringLiteral("qnd2-scripting-home"));
    ASSERT_TRUE(writeSettings(home, quietSettings()));
    qnd_.setEnvironment(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus_.address());
    ASSERT_TRUE(startQND2(home)) << qnd_.process().errorString().toStdString();

    // The name is there from the main window on; the station's data come later.
    ASSERT_TRUE(pollUntil(
        [&] {
            const QJsonObject fresh{{QStringLiteral("b"), true}};
            return get(QStringLiteral("StationDriverStatus")) == fresh;
        },
        kStartUpLimit_ms))
        << "no fresh station data over D-Bus\n"
        << diagnosis();

    const QJsonObject temperature = get(QStringLiteral("ExternalTemp"));
    ASSERT_TRUE(temperature.contains(QStringLiteral("d"))) << diagnosis();
    const double read = temperature.value(QStringLiteral("d")).toDouble();
    // What the console sent around now, in the store's units (Celsius by default).
    const qint64 at_s = consolesim::toConsoleSeconds(sim_.clock());
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (qint64 t = at_s - 180; t <= at_s + 10; ++t) {
        const double v = tenthsFahrenheit(consolesim::weatherAt(model, t).outside_temp_c);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_GE(read, low - 0.01) << "the console sent " << low << " to " << high;
    EXPECT_LE(read, high + 0.01) << "the console sent " << low << " to " << high;

    const QDateTime setAt = clockNow();
    const QJsonObject set =
        probe({QStringLiteral("set"), kInterface, QStringLiteral("CurrentConditions"),
               QStringLiteral("s"), QStringLiteral("\"Hazy\"")});
    ASSERT_FALSE(set.contains(QStringLiteral("error")))
        << set.value(QStringLiteral("error")).toString().toStdString();

    // A sample of a minute that began a whole minute after the set was taken after it.
    const QDateTime from = setAt.addSecs(60);
    std::optional<std::string> stored;
    ASSERT_TRUE(pollUntil(
        [&] {
            stored = conditionsStoredFrom(home, from);
            return stored.has_value();
        },
        kSamplesLimit_ms + 60000))
        << "no sample stored after the conditions text was set\n"
        << diagnosis();
    EXPECT_EQ(*stored, "Hazy");
    // Reading the key gives the conditions plug-in's own text, never the one a script
    // handed in.
    const QJsonObject own = get(QStringLiteral("CurrentConditions"));
    ASSERT_TRUE(own.contains(QStringLiteral("s"))) << diagnosis();
    EXPECT_FALSE(own.value(QStringLiteral("s")).toString().startsWith(QStringLiteral("Hazy")))
        << own.value(QStringLiteral("s")).toString().toStdString();
}

}  // namespace
}  // namespace qnd::test
