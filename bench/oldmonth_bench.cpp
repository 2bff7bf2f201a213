// Conversion of one month kept by an earlier release: February 2024 of the station's
// location, a sample every quarter hour with every key filled and a 640x480
// satellite JPEG on each whole hour, written as an XML property list (and, where
// python3 is at hand, also as the binary form plistlib writes). Each run starts from
// the old file alone and times the data manager's start-up, which finds the month,
// converts it (month file, hourly statistics, one imagery file per image) and lays
// it out in its cache; a start-up over the converted month is timed as the part that
// is no conversion. Prints both, samples and images per second, and the peak memory
// of the conversion alone: each form is timed in a child run of this program, so the
// memory spent making the old files is not counted.
//
//   oldmonth_bench [repetitions]

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/support/BenchArchive.h"
#include "bench/support/BenchHome.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/PropertyList.h"
#include "platform/SettingsCatalogue.h"
#include "store/DataPaths.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"

namespace {

constexpr int kDays = 29;  // February 2024
constexpr int kSlots = kDays * 96;
constexpr int kImageVariants = 8;
constexpr char kChildFlag[] = "--time";

double seconds(const std::chrono::steady_clock::time_point& since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

/// A satellite-like picture: soft cloud bands over a dark ground, different per
/// `seed`, so that the JPEG is of a realistic size rather than a flat colour.
QByteArray satelliteJpeg(int seed) {
    QImage image(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const double band = std::sin((x + seed * 37) * 0.021 + std::sin(y * 0.013) * 3.0) *
                                std::cos((y - seed * 11) * 0.017);
            const unsigned noise =
                (static_cast<unsigned>(x * 7919 + y * 104729 + seed) * 2654435761u) >> 27;
            const int cloud =
                std::clamp(static_cast<int>(90 + band * 120) + static_cast<int>(noise), 0, 255);
            line[x] = qRgb(cloud, cloud, std::min(255, cloud + 20));
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

/// `jpeg` with a comment naming the hour right after its start marker: every image
/// of the month differs, as real ones do, so the binary form cannot share them.
QByteArray distinct(const QByteArray& jpeg, int hour) {
    const QByteArray text = "hour " + QByteArray::number(hour);
    QByteArray comment("\xFF\xFE", 2);
    comment.append(static_cast<char>(((text.size() + 2) >> 8) & 0xFF));
    comment.append(static_cast<char>((text.size() + 2) & 0xFF));
    comment.append(text);
    return jpeg.left(2) + comment + jpeg.mid(2);
}

/// The month as an earlier release kept it: times from 2001, a sample dictionary
/// per quarter hour, the image inside the sample of its hour.
QVariantMap oldMonth(const std::vector<QByteArray>& images, int* imageCount) {
    const double monthStart2001 = storecal::localMidnight(2024, 2, 1) - 978307200.0;
    QVariantList samples;
    samples.reserve(kSlots);
    *imageCount = 0;
    for (int slot = 0; slot < kSlots; ++slot) {
        const double hours = slot / 4.0;
        QVariantMap s{
            {QStringLiteral("time_of_sample"), monthStart2001 + slot * 900.0},
            {QStringLiteral("validation"), 4},
            {QStringLiteral("temperature_C"), 4.0 + 6.0 * std::sin(hours * 0.2618)},
            {QStringLiteral("dewpoint_C"), 1.5 + 3.0 * std::sin(hours * 0.2618)},
            {QStringLiteral("pressure_mB"), 1005.0 + 12.0 * std::sin(hours * 0.02)},
            {QStringLiteral("windspeed_kph"), 8.0 + slot % 13},
            {QStringLiteral("winddirection_degrees"), (slot * 7) % 360},
            {QStringLiteral("wind_chill_C"), 2.0 + 6.0 * std::sin(hours * 0.2618)},
            {QStringLiteral("windgust_kph"), 14.0 + slot % 17},
            {QStringLiteral("precipitation_mm"), slot % 40 == 0 ? 1.2 : 0.0},
            {QStringLiteral("total_rain_in_mm"), 100.0 + slot / 40 * 0.3},
            {QStringLiteral("rh"), 70 + slot % 25},
            {QStringLiteral("int_rh"), 45},
            {QStringLiteral("int_temperature_C"), 21.0},
            {QStringLiteral("solar_radiation_WM2"), 0},
            {QStringLiteral("uv_index"), 0},
            {QStringLiteral("current_conditions"), QStringLiteral("Cloudy")},
        };
        if (slot % 4 == 0) {
            s.insert(QStringLiteral("imagery_sat"),
                     distinct(images[static_cast<size_t>(slot / 4) % images.size()], slot / 4));
            ++*imageCount;
        }
        samples.append(s);
    }
    return {
        {QStringLiteral("data_version"), 2},
        {QStringLiteral("month_start_date"), monthStart2001},
        {QStringLiteral("number_of_samples"), kSlots},
        {QStringLiteral("sampleArray"), samples},
        {QStringLiteral("date_of_last_sample"), monthStart2001 + (kSlots - 1) * 900.0},
    };
}

/// The binary form of the XML file, written by Python's plistlib; false without it.
bool writeBinaryCopy(const QString& xml, const QString& binary) {
    if (!QFileInfo::exists(QStringLiteral("/usr/bin/python3"))) return false;
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import plistlib, sys\n"
                                 "d = plistlib.load(open(sys.argv[1], 'rb'))\n"
                                 "open(sys.argv[2], 'wb').write(plistlib.dumps(d, "
                                 "fmt=plistlib.FMT_BINARY))\n"),
                  xml, binary});
    return python.waitForFinished(600000) && python.exitStatus() == QProcess::NormalExit &&
           python.exitCode() == 0;
}

struct FormFigures {
    bench::Figures convert;
    bench::Figures plain;
    qint64 bytes = 0;
    int imagesWritten = 0;
};

/// Times `runs` start-ups that convert the old file at `source` (copied into place
/// before each), then as many over the converted month.
std::optional<FormFigures> timeForm(const QString& source, const QString& placed,
                                    qnd::Defaults& defaults, int runs) {
    FormFigures f;
    f.bytes = QFileInfo(source).size();
    const QString location = DataPaths::dataFolder() + QStringLiteral("/Location1");
    const QString imagery = location + QStringLiteral("/Imagery");
    std::vector<double> convert;
    std::vector<double> plain;
    for (int r = 0; r < runs; ++r) {
        QDir(location).removeRecursively();
        QDir().mkpath(QFileInfo(placed).absolutePath());
        if (!QFile::copy(source, placed)) {
            std::fprintf(stderr, "could not place the old month at %s\n", qPrintable(placed));
            return std::nullopt;
        }
        bench::QuietHost host;
        {
            const auto started = std::chrono::steady_clock::now();
            QNDDataManager dm(0, host, defaults);
            dm.init();
            convert.push_back(seconds(started));
        }
        if (QFileInfo::exists(placed)) {
            std::fprintf(stderr, "the old month at %s was not converted\n", qPrintable(placed));
            return std::nullopt;
        }
        f.imagesWritten = static_cast<int>(QDir(imagery).entryList(QDir::Files).size());
        {
            const auto started = std::chrono::steady_clock::now();
            QNDDataManager dm(0, host, defaults);
            dm.init();
            plain.push_back(seconds(started));
        }
    }
    f.convert = bench::figuresOf(convert);
    f.plain = bench::figuresOf(plain);
    return f;
}

void print(const char* form, const FormFigures& f, int images) {
    const double conversion = std::max(1e-9, f.convert.best - f.plain.best);
    std::printf("  %s form, %.1f MB\n", form, static_cast<double>(f.bytes) / 1e6);
    std::printf("    start-up converting the month      best %8.0f ms   median %8.0f ms\n",
                f.convert.best * 1000.0, f.convert.median * 1000.0);
    std::printf("    start-up over the converted month  best %8.0f ms   median %8.0f ms\n",
                f.plain.best * 1000.0, f.plain.median * 1000.0);
    std::printf(
        "    the conversion itself              %8.0f ms  %8.0f samples/s  %6.0f images/s\n",
        conversion * 1000.0, kSlots / conversion, images / conversion);
    std::printf("    imagery files written              %8d of %d\n", f.imagesWritten, images);
}

}  // namespace

/// The child run: times one form and prints its figures and its own peak memory.
int timeOneForm(int argc, char** argv) {
    if (argc != 7) return 2;
    QCoreApplication app(argc, argv);
    const QString home = QString::fromLocal8Bit(qgetenv("HOME"));
    qnd::Defaults defaults(home + QStringLiteral("/QND2.conf"));
    qnd::ManualClock clock(storecal::localMidnight(2024, 3, 15) + 12 * 3600);
    qnd::Clock::setShared(&clock);
    const std::optional<FormFigures> f =
        timeForm(QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]), defaults,
                 std::max(1, std::atoi(argv[5])));
    qnd::Clock::setShared(nullptr);
    if (!f) return 1;
    print(argv[2], *f, std::atoi(argv[6]));
    std::printf("    peak resident memory               %8.1f MB\n",
                static_cast<double>(bench::peakResidentKB()) / 1024.0);
    return 0;
}

/// Runs this program again to time one form; its figures go to standard output.
bool runChild(const char* self, const char* form, const QString& source, const QString& placed,
              int runs, int images) {
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QString::fromLocal8Bit(self),
                {QString::fromLatin1(kChildFlag), QString::fromLatin1(form), source, placed,
                 QString::number(runs), QString::number(images)});
    return child.waitForFinished(-1) && child.exitStatus() == QProcess::NormalExit &&
           child.exitCode() == 0;
}

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == kChildFlag) return timeOneForm(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const std::optional<std::string> scratch = bench::makeScratchHome("oldmonth-bench");
    if (!scratch) return 1;
    const QString home = QString::fromStdString(*scratch);
    QCoreApplication app(argc, argv);
    {
        qnd::Defaults defaults(home + QStringLiteral("/QND2.conf"));
        defaults.set(qnd::setting::LocationInUse(1), true);
        defaults.set(qnd::setting::LocationInUse(2), false);
        defaults.set(qnd::setting::LocationInUse(3), false);
    }

    std::vector<QByteArray> images;
    qint64 imageBytes = 0;
    for (int i = 0; i < kImageVariants; ++i) {
        images.push_back(satelliteJpeg(i));
        imageBytes += images.back().size();
    }
    int imageCount = 0;
    const QString xml = home + QStringLiteral("/old.xml");
    if (const qnd::Status written = qnd::writePropertyListFile(xml, oldMonth(images, &imageCount));
        !written.ok()) {
        std::fprintf(stderr, "could not write the old month: %s\n", qPrintable(written.message()));
        return 1;
    }
    const QString yearFolder = DataPaths::dataFolder() + QStringLiteral("/Location1/2024/");

    std::printf(
        "Conversion of February 2024 kept by an earlier release (%d samples, %d images "
        "of %.0f KB on average), best of %d runs\n",
        kSlots, imageCount, static_cast<double>(imageBytes) / kImageVariants / 1024.0, runs);
    bool ok = runChild(argv[0], "XML", xml, yearFolder + QStringLiteral("2_QND_Data.xml"), runs,
                       imageCount);
    const QString binary = home + QStringLiteral("/old.qnd");
    if (ok && writeBinaryCopy(xml, binary)) {
        ok = runChild(argv[0], "binary", binary, yearFolder + QStringLiteral("2_QND_Data.qnd"),
                      runs, imageCount);
    } else if (ok) {
        std::printf("  binary form: left out, python3's plistlib is not at hand to write it\n");
    }
    QDir(home).removeRecursively();
    return ok ? 0 : 1;
}
