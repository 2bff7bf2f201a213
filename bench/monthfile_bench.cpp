// Month file speed: a full 31-day month of minute lines with extra sensors is
// written, read and parsed; prints MB/s for each and how parsing compares with
// reading the same bytes. Also prints the sizes of the in-memory records, and what
// the line of one stored minute costs to make for an append (the store's write after
// every reading), in a month without a clock change and in the one the clock moves
// back in (Europe/Berlin).
//
//   monthfile_bench [repetitions]
//
// The append's instructions: valgrind --tool=callgrind
//   --toggle-collect='monthfile::appendText*' monthfile_bench 1, divided by the
//   appends made (printed).

#include <unistd.h>

#include <QDir>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/DateFormat.h"
#include "store/DMSample.h"
#include "store/HourlyStatsFile.h"
#include "store/LocalCalendar.h"
#include "store/MonthFile.h"
#include "store/StoreFileIO.h"

namespace {

// Returns the shortest of the runs, the one least disturbed by other work on the machine: 5, 3 and
// 4 ms give 3 ms. With no repetitions it would return 1e30, so callers pass at least one.
double bestSeconds(int repetitions, const std::function<void()>& work) {
    double best = 1e30;
    for (int i = 0; i < repetitions; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
        best = std::min(best, spent.count());
    }
    return best;
}

// Fills all 44,640 minutes of a 31-day month from the slot number alone, so each run measures the
// same data. monthNumber must name a month of 31 days; main uses 1 and 10.
MonthData makeMonth(bool extras, int monthNumber = 1) {
    MonthData month(31 * 1440);
    // Local midnight depends on the time zone, so main sets the zone before it makes a month.
    month.month_start_date = storecal::localMidnight(2024, monthNumber, 1);
    const char* texts[] = {"Clear", "Light Rain", "Scattered Clouds", "Sunny", "Overcast"};
    for (int slot = 0; slot < month.samples.slotCount(); ++slot) {
        SampleRecord r;
        r.core.validation = kGoodSample;
        // Counts elapsed seconds, not wall-clock time: slot 1440 lies 86,400 s after the start,
        // which in October, after the clock moves back, is no longer midnight.
        r.core.time_of_sample = month.month_start_date + slot * 60.0;
        // Jumps about between 0 and 39.99 so that neighbouring lines differ: slot 1 gives 7919 %
        // 4000 = 3919, so 39.19, and slot 2 gives 38.38. The product stays within an int up to the
        // last slot.
        const float wave = static_cast<float>((slot * 7919) % 4000) / 100.0f;
        r.set(SampleField::Temperature, wave - 10.0f);
        r.set(SampleField::IndoorTemperature, 21.5f);
        r.set(SampleField::DewPoint, wave - 15.0f);
        r.set(SampleField::Pressure, 1000.0f + wave);
        r.set(SampleField::WindSpeed, wave / 2.0f);
        r.set(SampleField::WindDirection, static_cast<float>(slot % 360));
        r.set(SampleField::WindChill, wave - 12.0f);
        r.set(SampleField::Gust, wave);
        r.set(SampleField::RainRate, 0.0f);
        // Rises by a thousandth a minute, from 120 to about 164.6 at the month's end.
        r.set(SampleField::RainTotal, 120.0f + slot / 1000.0f);
        r.set(SampleField::Humidity, static_cast<float>(40 + slot % 60));
        r.set(SampleField::IndoorHumidity, 45.0f);
        r.set(SampleField::Solar, static_cast<float>(slot % 900));
        r.set(SampleField::UV, static_cast<float>(slot % 11));
        if (extras) {
            for (const ExtraField f :
                 {ExtraField::T1, ExtraField::T2, ExtraField::H1, ExtraField::H2, ExtraField::Sm1,
                  ExtraField::St1, ExtraField::Lw1, ExtraField::MonthlyRain, ExtraField::YearlyRain,
                  ExtraField::DailyEt}) {
                // Adding the field's own number keeps the ten extras of one minute different from
                // each other.
                r.extras.set(f, wave + static_cast<float>(f));
            }
        }
        // The text changes on the hour and repeats after five: slot 60 gives "Light Rain", slot
        // 300 "Clear" again.
        r.setConditions(texts[(slot / 60) % 5]);
        month.samples.set(slot, r);
    }
    return month;
}

// The order of the steps matters: the write makes the file that both reads use, and the text
// formatted first gives the size behind all the MB/s figures. The month must be a January, since
// the parsers are told month 1 of 2024.
void run(const char* title, const MonthData& month, const QString& path, int repetitions) {
    std::string text;
    const double format =
        bestSeconds(repetitions, [&] { text = monthfile::wholeMonthText(month); });
    const double megabytes = static_cast<double>(text.size()) / 1e6;
    // Formats the month again on each repetition, so this time includes the formatting measured
    // above.
    const double write =
        bestSeconds(repetitions, [&] { (void)monthfile::writeWholeMonth(path, month); });

    QByteArray bytes;
    // The file has just been written, so this usually shows the speed of the system's page cache
    // rather than the disk's.
    const double plainRead =
        bestSeconds(repetitions, [&] { bytes = storeio::readWholeFile(path).value; });
    // Only a view into bytes, which must stay alive and unchanged until the parsing below is done.
    const std::string_view inMemory(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    const double parseOnly = bestSeconds(
        repetitions, [&] { (void)monthfile::parseMonthText(inMemory, 1, 2024, path, nullptr); });
    const double readAndParse =
        bestSeconds(repetitions, [&] { (void)monthfile::readMonthFile(path, 1, 2024, nullptr); });
    const double stats =
        bestSeconds(repetitions, [&] { (void)hourlystats::buildText(month.samples, 0); });

    std::printf("%s: %zu bytes, %d lines (%.0f bytes a line)\n", title, text.size(),
                month.samples.slotCount(),
                static_cast<double>(text.size()) / month.samples.slotCount());
    // Seconds become milliseconds, and the rate is size over time: 4 MB in 0.02 s prints 20 ms and
    // 200 MB/s.
    std::printf("  format the month text        %8.2f ms  %8.1f MB/s\n", format * 1e3,
                megabytes / format);
    std::printf("  write (format, file, fsync)  %8.2f ms  %8.1f MB/s\n", write * 1e3,
                megabytes / write);
    std::printf("  plain read of the file       %8.2f ms  %8.1f MB/s\n", plainRead * 1e3,
                megabytes / plainRead);
    std::printf("  parse from memory            %8.2f ms  %8.1f MB/s\n", parseOnly * 1e3,
                megabytes / parseOnly);
    std::printf("  read and parse               %8.2f ms  %8.1f MB/s\n", readAndParse * 1e3,
                megabytes / readAndParse);
    // How many times longer reading with parsing takes than reading alone: 30 ms against 2 ms
    // gives 15.
    std::printf("  read-and-parse / plain read  %8.2f\n", readAndParse / plainRead);
    std::printf("  hourly statistics text       %8.2f ms\n", stats * 1e3);
}

// The line of one minute as an append writes it, minute after minute of the month.
void appendOneMinute(const char* title, const MonthData& month, int appends) {
    // Adding up the sizes puts every result to use, so the calls cannot be dropped as having no
    // effect.
    std::size_t bytes = 0;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < appends; ++i) {
        // Steps of 37 share no factor with 44,640, so every slot comes up once before one repeats:
        // i = 1207 gives 44,659, which wraps to slot 19.
        const int slot = (i * 37) % month.samples.slotCount();
        bytes += monthfile::appendText(month, slot, slot).size();
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    // A mean over one timed loop, unlike the best-of figures above: 0.06 s for 30,000 appends is
    // 2,000 ns.
    std::printf("  %-40s %8.0f ns a minute (%d appends, %zu bytes)\n", title,
                spent.count() * 1e9 / appends, appends, bytes);
}

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    // The months' clock changes are those of one zone, whatever the machine's.
    setenv("TZ", "Europe/Berlin", 1);
    // Has to follow the setenv and come before the first makeMonth, whose start date is a local
    // midnight.
    qnd::reloadLocalTimeZone();
    std::string folder =
        (QDir::tempPath() + QStringLiteral("/qnd-monthfile-bench-XXXXXX")).toStdString();
    // Replaces the X's in the string itself, so folder holds the real path from here on.
    if (!mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    const QString path = QString::fromStdString(folder) + QStringLiteral("/1_QND_Data.qn2");

    std::printf("DMSample (hot record)          %zu bytes\n", sizeof(DMSample));
    std::printf("SampleRecord (a whole minute)  %zu bytes + its text\n", sizeof(SampleRecord));
    const MonthData plain = makeMonth(false);
    const MonthData withExtras = makeMonth(true);
    std::printf("month in memory, no extras     %.2f MB\n",
                static_cast<double>(plain.samples.memoryBytes()) / 1e6);
    std::printf("month in memory, 10 extras     %.2f MB\n",
                static_cast<double>(withExtras.samples.memoryBytes()) / 1e6);
    // 36 is three locations times twelve months, each counted as a full 31 days.
    std::printf("a year for three locations     %.0f MB without extras\n\n",
                36.0 * static_cast<double>(plain.samples.memoryBytes()) / 1e6);

    run("31 days of minutes with 10 extra sensors", withExtras, path, repetitions);
    // Uses the same path as the run before, so the month without extras takes the place of the
    // other file.
    run("31 days of minutes without extras", plain, path, repetitions);

    std::printf("\nthe line of one stored minute for an append\n");
    // The default of 15 repetitions makes 30,000 appends, fewer than the month has slots, so no
    // minute is made twice.
    const int appends = 2000 * repetitions;
    appendOneMinute("January (no clock change)", plain, appends);
    // October stays in memory and is not given to run(), which parses its file as January.
    appendOneMinute("October (the clock moves back)", makeMonth(false, 10), appends);

    QDir(QString::fromStdString(folder)).removeRecursively();
    return 0;
}
