/*
 * Runs the built program as a child process against the console simulator, and writes or inspects
 * the files under its scratch home. A test that wants a faster clock sets it first, because the
 * simulator's arguments and the program's environment are both fixed at their start. The settings
 * builders read the simulator's address when called, and writeSettings() puts their result where a
 * program started on that home looks for it. Tests then poll on output or stored files, and
 * TearDown() stops both processes. QND2Run gathers the printed output, which diagnosis() joins
 * with the simulator's state for failure messages.
 */
#include "app/qnd2_fixture.h"

#include <sys/prctl.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSettings>
#include <algorithm>
#include <csignal>
#include <map>
#include <utility>

#include "platform/Paths.h"
#include "store/LocalCalendar.h"
#include "store/MonthFile.h"
#include "store/SampleIndex.h"
#include "support/TestSupport.h"

namespace qnd::test {

namespace {
// Least gap between two calls of a condition in pollUntil(), since a condition may be as costly as
// reading all month files.
constexpr int kPollStep_ms = 500;
}  // namespace

// The files come in directory order, which is not sorted by date.
std::vector<MonthFileFound> monthFiles(const QString& home) {
    static const QRegularExpression name(QStringLiteral("^(\\d+)_QND_Data\\.qn2$"));
    std::vector<MonthFileFound> found;
    QDirIterator it(home + QStringLiteral("/Library/QNDData/Location1"), {QStringLiteral("*.qn2")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo file(it.next());
        const QRegularExpressionMatch m = name.match(file.fileName());
        bool yearOk = false;
        // The year is the name of the folder holding the file: Location1/2026/3_QND_Data.qn2 gives
        // year 2026 and month 3, while the same file under Location1/old is left out.
        const int year = QFileInfo(file.absolutePath()).fileName().toInt(&yearOk);
        if (m.hasMatch() && yearOk) found.push_back({file.filePath(), year, m.captured(1).toInt()});
    }
    return found;
}

int storedLines(const QString& home) {
    int lines = 0;
    // A negative count adds nothing, so one such file cannot lower the sum of the others.
    for (const MonthFileFound& f : monthFiles(home))
        lines += std::max(0, monthfile::get_number_of_entries_from_qn2_file(f.path));
    return lines;
}

// All months are built in memory before the first is written. A `first` later than `last` writes
// no file and returns 0; after -1, months written before the failure stay on disk.
int writeStoredReadings(const QString& home, const QDateTime& first, const QDateTime& last,
                        float temperature_C) {
    std::map<std::pair<int, int>, MonthData> months;
    int written = 0;
    // Counts whole minutes with both ends included: 12:00:30 to 12:02:10 gives readings at 12:00,
    // 12:01 and 12:02.
    for (qint64 minute = first.toSecsSinceEpoch() / 60; minute <= last.toSecsSinceEpoch() / 60;
         ++minute) {
        const double instant = static_cast<double>(minute * 60);
        const sampleindex::MonthSlot place = sampleindex::placeOfInstant(instant);
        // An existing month is left as it is, so its earlier readings survive. A new one is made
        // with a minute count, 30 * 1440 = 43200 for a 30-day month.
        auto [month, made] = months.try_emplace(
            {place.year, place.month}, storecal::daysInMonth(place.year, place.month) * 1440);
        if (made)
            month->second.month_start_date = storecal::localMidnight(place.year, place.month, 1);
        SampleRecord r;
        r.core.validation = kGoodSample;
        r.core.time_of_sample = instant;
        r.set(SampleField::Temperature, temperature_C);
        r.set(SampleField::DewPoint, temperature_C - 5.0f);
        r.set(SampleField::Pressure, 1013.0f);
        // Where the clock repeats an hour, its second pass lands on the first's minutes.
        if (month->second.samples.at(place.slot).validation != kGoodSample) ++written;
        // A later reading replaces the one in its slot but is counted once, so the result is the
        // number of filled slots: two hours across a repeated hour can give 60, not 120.
        month->second.samples.set(place.slot, r);
    }
    for (const auto& [yearMonth, data] : months) {
        const QString path = home + QStringLiteral("/Library/QNDData/Location1/%1/%2_QND_Data.qn2")
                                        .arg(yearMonth.first)
                                        .arg(yearMonth.second);
        if (!QDir().mkpath(QFileInfo(path).path())) return -1;
        if (!monthfile::writeWholeMonth(path, data).ok()) return -1;
    }
    return written;
}

QList<RunningProcess> processesOnHome(const QString& home) {
    // /proc holds raw bytes, hence the encoded name. Whole entries are compared, so /tmp/a does
    // not match /tmp/ab, and `home` must be spelled just as it was given to start().
    const QByteArray wanted = QByteArrayLiteral("HOME=") + QFile::encodeName(home);
    QList<RunningProcess> found;
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        bool isPid = false;
        // Entries such as /proc/self or /proc/sys do not end in a number and are passed over.
        const qint64 pid = it.next().section(QLatin1Char('/'), -1).toLongLong(&isPid);
        if (!isPid) continue;
        // An ended process that is not yet collected shows neither.
        if (!readFile(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0').contains(wanted))
            continue;
        RunningProcess process{pid, {}};
        const QByteArray line = readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // The arguments are each ended by a zero byte, so the split leaves an empty last piece.
        // Skipping empty pieces also drops any argument that was itself empty.
        for (const QByteArray& argument : line.split('\0')) {
            if (!argument.isEmpty()) process.arguments << QFile::decodeName(argument);
        }
        found << process;
    }
    return found;
}

// ---- QND2Run ----

QND2Run::~QND2Run() {
    kill();
}

// True means the process came up within ten seconds, not that the program is ready; tests wait for
// that with pollUntil().
bool QND2Run::start(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    // Set explicitly so that a value inherited from the test runner cannot lead the program away
    // from the folder writeSettings() uses.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Inserted last, so a variable given through setEnvironment() wins over the ones above.
    env.insert(env_);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.setWorkingDirectory(home);
    // Should this test process be killed (a runner's time limit), QND2 goes with it.
    process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    process_.start(paths::binDir() + QLatin1Char('/') + program_, {});
    return process_.waitForStarted(10000);
}

QString QND2Run::output() {
    // readAll() empties the process's buffer, so the text is accumulated here and each call can
    // return everything from the beginning.
    output_ += QString::fromLocal8Bit(process_.readAll());
    return output_;
}

QString QND2Run::state() const {
    if (process_.state() != QProcess::NotRunning)
        return program_ + QStringLiteral(" still running");
    // A process ended by kill() reads as crashed, because Qt reports death by a signal that way.
    return QStringLiteral("%1 ended (exit %2, %3)")
        .arg(program_)
        .arg(process_.exitCode())
        .arg(process_.exitStatus() == QProcess::NormalExit ? QStringLiteral("normal")
                                                           : QStringLiteral("crashed"));
}

void QND2Run::kill() {
    if (process_.state() == QProcess::NotRunning) return;
    process_.kill();
    // Waiting collects the ended process, so it does not linger and running() turns false.
    process_.waitForFinished(10000);
}

// ---- QND2Test ----

void QND2Test::TearDown() {
    // The program goes first, so that it does not run on with its station gone.
    qnd_.kill();
    sim_.stop();
}

bool QND2Test::startSimulator(const SettingsList& settings) {
    QStringList arguments;
    for (const auto& [key, value] : settings)
        arguments << QStringLiteral("--set") << key + QLatin1Char('=') + value;
    if (clockRate_ > 1.0) {
        // The console keeps the naive local wall-clock fields of the shared clock.
        arguments << QStringLiteral("--set") << QStringLiteral("clock_rate=%1").arg(clockRate_)
                  << QStringLiteral("--set")
                  << QStringLiteral("start_time=%1")
                         .arg(clockNow().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
    }
    return sim_.start(arguments);
}

void QND2Test::runClockFaster(double rate) {
    clockRate_ = rate;
    // The anchor is the instant at which real and fast time agree; the program gets the same value
    // through its environment.
    clockAnchor_s_ = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    qnd_.setEnvironment(QStringLiteral("QND_CLOCK_RATE"), QString::number(rate));
    // Fixed notation is needed: the default six significant digits would turn 1797292680 into
    // 1.79729e+09, which is 2680 seconds off.
    qnd_.setEnvironment(QStringLiteral("QND_CLOCK_ANCHOR"),
                        QString::number(clockAnchor_s_, 'f', 3));
}

QDateTime QND2Test::clockNow() const {
    const QDateTime real = QDateTime::currentDateTime();
    if (clockRate_ <= 1.0) return real;
    const double real_s = static_cast<double>(real.toMSecsSinceEpoch()) / 1000.0;
    // Only the time since the anchor is stretched: with anchor 1000, real time 1006 and rate 10,
    // the clock shows 1000 + 6 * 10 = 1060.
    const double clock_s = clockAnchor_s_ + (real_s - clockAnchor_s_) * clockRate_;
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(clock_s * 1000.0));
}

bool QND2Test::writeSettings(const QString& home, const SettingsList& values) {
    QSettings ini(home + QStringLiteral("/.config/Quillmoor/QND2.conf"), QSettings::IniFormat);
    for (const auto& [key, value] : values) ini.setValue(key, value);
    // The program is another process and sees only what is on disk; the write also has to happen
    // before status() can report its failure.
    ini.sync();
    return ini.status() == QSettings::NoError;
}

SettingsList QND2Test::quietSettings() const {
    return {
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
        // A test never asks the maker's site for a newer release.
        {QStringLiteral("checkUpdates"), QStringLiteral("NO")},
        {QStringLiteral("kicker"), QStringLiteral("NO")},
        {QStringLiteral("CopyLogCB"), QStringLiteral("YES")},
    };
}

// Unlike quietSettings(), this opens two windows, stores build number 0 and leaves "kicker"
// unwritten.
SettingsList QND2Test::demoSettings() const {
    return {
        {QStringLiteral("stationDriverName1"), QStringLiteral("Davis WeatherLink I.P.")},
        {QStringLiteral("stationIPAddress1"), sim_.address()},
        {QStringLiteral("SampleTime"), QStringLiteral("60")},
        {QStringLiteral("CCWinOpen"), QStringLiteral("YES")},
        {QStringLiteral("StatsWinOpen"), QStringLiteral("YES")},
        // As the demo: the first-run questions count as answered, and the build
        // number every saved settings file holds names no build yet.
        {QStringLiteral("docsVersion"), QStringLiteral("9")},
        {QStringLiteral("buildNumber"), QStringLiteral("0")},
        {QStringLiteral("locationSet"), QStringLiteral("YES")},
        {QStringLiteral("Location2InUse"), QStringLiteral("NO")},
        {QStringLiteral("Location3InUse"), QStringLiteral("NO")},
        {QStringLiteral("QNDServer"), QStringLiteral("NO")},
        // A test never asks the maker's site for a newer release.
        {QStringLiteral("checkUpdates"), QStringLiteral("NO")},
        {QStringLiteral("CopyLogCB"), QStringLiteral("YES")},
    };
}

std::string QND2Test::diagnosis(QND2Run& run) {
    QString text = run.output();
    constexpr qsizetype kTail = 12000;
    if (text.size() > kTail) text = QStringLiteral("...") + text.right(kTail);
    QStringList counters;
    const QMap<QString, qint64> stats = sim_.stats();
    for (auto it = stats.begin(); it != stats.end(); ++it)
        counters << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    // One arg() call fills all four places in a single pass, so a "%1" inside the program's output
    // is not taken for a placeholder.
    return QStringLiteral("%1\nsimulator: %2; console clock %3\n--- QND2 output ---\n%4")
        .arg(run.state(), counters.join(QLatin1Char(' ')), sim_.clock().toString(Qt::ISODate), text)
        .toStdString();
}

bool QND2Test::pollUntil(QND2Run& run, const std::function<bool()>& done, int limit_ms) {
    QElapsedTimer sinceCheck;
    sinceCheck.start();
    // Checked before any waiting, so a condition that already holds returns at once.
    bool result = done();
    waitUntil(
        [&] {
            // The end of the run also stops the wait, so a crash does not use up the whole limit.
            if (result || !run.running()) return true;
            if (sinceCheck.elapsed() < kPollStep_ms) return false;
            sinceCheck.restart();
            result = done();
            return result;
        },
        limit_ms);
    // What it did just before it ended counts too.
    if (!result && !run.running()) result = done();
    // After a timeout with the program still running, this is the answer of the last check, not a
    // fresh one.
    return result;
}

bool QND2Test::waitForEnd(QND2Run& run, int limit_ms) {
    const bool ended = waitUntil([&] { return !run.running(); }, limit_ms);
    // Called for its effect: it moves the last printed text into the run's stored output.
    run.output();
    return ended;
}

}  // namespace qnd::test
