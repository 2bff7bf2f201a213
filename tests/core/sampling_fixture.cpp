/*
 * Runs a SamplingCycle on a manual clock against a scripted station, a scripted decoder and month
 * files on disk, and records what the cycle asks of its host. SetUp builds the parts and creates
 * the cycle last; TearDown starts with the cycle. A test feeds values with stationReads, may
 * prepare a reply with decoderReplies, and moves the clock. Results are then read from the host's
 * events and mails, or from the month file through monthLine and storedMinute.
 */
#include "core/sampling_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>

#include "core/clocklog_fixture.h"
#include "core/controller/SettingsRegistration.h"
#include "core/stationhost/StationPlugInManager.h"
#include "platform/Paths.h"
#include "store/DataPaths.h"
#include "store/LocalCalendar.h"
#include "store/MonthFile.h"
#include "support/TestSupport.h"

namespace sampling_test {

namespace {

constexpr const char* kZone = "Europe/Berlin";
const QString kDecoderName = QStringLiteral("Scripted decoder");

// Locations count from 0 in code but from 1 on disk: location 0 gives
// Location1/2024/6_QND_Data.qn2. The month is fixed, so test times must stay in June 2024.
QString monthFilePath(int location) {
    return DataPaths::dataFolder() +
           QStringLiteral("/Location%1/2024/6_QND_Data.qn2").arg(location + 1);
}

bool onMainThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

}  // namespace

// ---- EntrySink ----

void EntrySink::append(const QString& text) {
    // The log appends each entry's stamp, then its text.
    if (stampNext_) {
        // The first append of a pair only clears the flag; the second stores its text and sets the
        // flag again for the next entry.
        stampNext_ = false;
        return;
    }
    entries << text;
    stampNext_ = true;
}

// ---- RecordingSamplingHost ----

void RecordingSamplingHost::note(const QString& event) {
    QMutexLocker lock(&mutex_);
    // Once set, the flag stays set. Only calls that pass through note() are checked, so setting or
    // getting the conditions text does not count.
    if (!onMainThread()) offMainThread_ = true;
    events_ << event;
}

QStringList RecordingSamplingHost::events() const {
    QMutexLocker lock(&mutex_);
    return events_;
}

std::vector<RecordingSamplingHost::Mail> RecordingSamplingHost::mails() const {
    QMutexLocker lock(&mutex_);
    return mails_;
}

bool RecordingSamplingHost::touchedOffMainThread() const {
    QMutexLocker lock(&mutex_);
    return offMainThread_;
}

QNDDataManager* RecordingSamplingHost::dataManager(int location) {
    // Any other index gives null instead of reading past the array.
    return location >= 0 && location < 3 ? managers[static_cast<std::size_t>(location)] : nullptr;
}

bool RecordingSamplingHost::sendEmail(const QString& subject, const QString& content,
                                      const QString& address) {
    // note() locks mutex_ itself, so it has to come before the lock below; a plain QMutex locked
    // twice by the same thread would block forever.
    note(QStringLiteral("mail"));
    QMutexLocker lock(&mutex_);
    mails_.push_back({subject, content, address});
    // The mail is recorded whatever the result, so a test of a failing send can still inspect what
    // was tried.
    return mailResult;
}

void RecordingSamplingHost::set_current_conditions_str(int location, const QString& text) {
    QMutexLocker lock(&mutex_);
    // The location indexes the array directly, without the range check that dataManager makes.
    conditions_[static_cast<std::size_t>(location)] = text;
}

QString RecordingSamplingHost::get_current_str(int location) {
    QMutexLocker lock(&mutex_);
    return conditions_[static_cast<std::size_t>(location)];
}

QString RecordingSamplingHost::getUnitsString(DataTypeCode code) {
    switch (code) {
        case DataType::Temperature:
        case DataType::Dewpoint:
        case DataType::WindChill:
            return QStringLiteral("°C");
        case DataType::Pressure:
            return QStringLiteral("mb");
        case DataType::WindSpeed:
            return QStringLiteral("km/h");
        default:
            return QStringLiteral("?");
    }
}

QString RecordingSamplingHost::getDirectionAsCompassMoreEnglish(float degrees, int units) {
    // Puts the arguments into the text, so a test sees what was passed: 90 degrees with units 1
    // gives "compass(90,1)".
    return QStringLiteral("compass(%1,%2)").arg(static_cast<double>(degrees)).arg(units);
}

void RecordingSamplingHost::setLookupProgress(int location, bool running) {
    // Location 0 starting a lookup is noted as "spinner:0:on", which lets tests check its place
    // among the other events.
    note(QStringLiteral("spinner:%1:%2")
             .arg(location)
             .arg(running ? QStringLiteral("on") : QStringLiteral("off")));
}

void RecordingSamplingHost::checkForNewRecord(float, float, float, float, float, float,
                                              int location) {
    // Only the location is kept; the six readings are not recorded.
    note(QStringLiteral("record:%1").arg(location));
}

// ---- SamplingCycleTest ----

double SamplingCycleTest::at(int hour, int minute, double second) {
    return clocklog_test::secondsAt(kZone, 2024, 6, 15, hour, minute, second);
}

void SamplingCycleTest::SetUp() {
    StationHostTest::SetUp();
    zone_ = std::make_unique<clocklog_test::ScopedTimeZone>(kZone);
    sampleTime_ =
        std::make_unique<clocklog_test::ScopedSetting>(QStringLiteral("SampleTime"), "600");
    // Starts ten seconds before the full hour; firstTick below lies 40 seconds later, at 10:00:30.
    clock.setNow(at(9, 59, 50));
    qnd::Clock::setShared(&clock);

    const QString folder = qnd::test::makeScratchFolder(QStringLiteral("sampling-settings"));
    // A settings file left in this folder would otherwise carry an earlier test's values into this
    // one.
    QFile::remove(folder + QStringLiteral("/QND2.conf"));
    settings = std::make_unique<qnd::Defaults>(folder + QStringLiteral("/QND2.conf"));
    settings->registerDefaults(registeredDefaultValues());
    settings->setString(QStringLiteral("docsVersion"), QStringLiteral("9"));
    settings->setString(QStringLiteral("locationSet"), QStringLiteral("YES"));
    settings->setString(QStringLiteral("sendAdminEmail"), QStringLiteral("YES"));
    settings->setString(QStringLiteral("Email1"), QStringLiteral("admin@example.invalid"));
    // Only the station's location unless a test adds the others.
    settings->setString(QStringLiteral("Location2InUse"), QStringLiteral("NO"));
    settings->setString(QStringLiteral("Location3InUse"), QStringLiteral("NO"));
    for (int n = 1; n <= 3; ++n) {
        settings->setString(QStringLiteral("Location%1decoderName").arg(n), kDecoderName);
    }
    // Starts without stored months, so a test finds only the data it wrote or sampled itself.
    QDir(DataPaths::dataFolder()).removeRecursively();

    log = std::make_unique<LogManager>();
    log->setClock(&clock);
    log->init(&sink, nullptr, nullptr);

    timeBase = std::make_unique<TimeBaseManager>(&clock);
    // The time base gets its client here, but the client gets its cycle only in the last line of
    // SetUp, once the cycle exists.
    timeBase->init(&client);
    timeBase->setRunState(true);
    timeBase->reset_fetch_timer();
    firstTick = at(10, 0, 30);

    tools = std::make_unique<QNDToolManager>();
    tools->setLogManager(log.get());
    lookup = std::make_unique<ToolManagerDataLookup>();
    lookup->setToolManager(tools.get());
    lookup->setTimeBase(timeBase.get());
    lookup->setClock(&clock);
    lookup->setLogManager(log.get());

    // The position in this list is the channel index that stationReads writes to: 0 is the outside
    // temperature, 12 the 15 minute gust. Change both lists together.
    control->setChannels({ChannelType::OutsideTemperature, ChannelType::DewPoint,
                          ChannelType::Pressure, ChannelType::RainRate, ChannelType::RainTotal,
                          ChannelType::WindSpeed, ChannelType::AverageWindSpeed,
                          ChannelType::WindDirection, ChannelType::AverageWindDirection,
                          ChannelType::OutsideHumidity, ChannelType::InsideTemperature,
                          ChannelType::InsideHumidity, ChannelType::Gust15Minutes});
    connectAndActivate();
    host->getAndResetHighestRainRate();  // the driver's peak outlives earlier tests
    controller.scripted_conditions = QStringLiteral("Fair");

    // The host's pointers are filled in before the cycle is constructed with it, so the cycle
    // never meets a half-prepared host.
    samplingHost.station = host.get();
    samplingHost.lookup = lookup.get();
    samplingHost.timebase = timeBase.get();
    samplingHost.logManager = log.get();
    cycle = std::make_unique<SamplingCycle>(samplingHost, settings.get());
    client.cycle = cycle.get();
}

void SamplingCycleTest::TearDown() {
    // Cut first, so that the client is not left pointing at a destroyed cycle. The objects the
    // cycle reaches through samplingHost go only after the cycle itself.
    client.cycle = nullptr;
    cycle.reset();
    lookup.reset();
    tools.reset();
    timeBase.reset();
    for (auto& dm : dms) dm.reset();
    log.reset();
    // Withdrawn only after the objects using the clock are gone.
    qnd::Clock::setShared(nullptr);
    sampleTime_.reset();
    zone_.reset();
    StationHostTest::TearDown();
}

void SamplingCycleTest::startDataManagers() {
    for (int location = 0; location < 3; ++location) {
        auto& dm = dms[static_cast<std::size_t>(location)];
        dm = std::make_unique<QNDDataManager>(location, storeHost, *settings);
        // Only location 0, the station's own, has a station history to draw on; it is set before
        // init() runs.
        if (location == 0) dm->setHistorySource(stationHistory);
        dm->init();
        // The host gets a plain pointer; dms keeps ownership.
        samplingHost.managers[static_cast<std::size_t>(location)] = dm.get();
    }
}

void SamplingCycleTest::stationReads(const StationValues& v) {
    // Same order as the setChannels call in SetUp, because the loop below uses the position as the
    // channel index.
    const std::vector<std::pair<ChannelType, float>> channels = {
        {ChannelType::OutsideTemperature, v.temperature},
        {ChannelType::DewPoint, v.dewpoint},
        {ChannelType::Pressure, v.pressure},
        {ChannelType::RainRate, v.rain_rate},
        {ChannelType::RainTotal, v.rain_total},
        {ChannelType::WindSpeed, v.windspeed},
        {ChannelType::AverageWindSpeed, v.average_windspeed},
        {ChannelType::WindDirection, v.winddirection},
        {ChannelType::AverageWindDirection, v.average_winddirection},
        {ChannelType::OutsideHumidity, v.humidity},
        {ChannelType::InsideTemperature, v.inside_temperature},
        {ChannelType::InsideHumidity, v.inside_humidity},
        {ChannelType::Gust15Minutes, v.gust_15mins},
    };
    for (std::size_t i = 0; i < channels.size(); ++i) {
        const auto [type, value] = channels[i];
        // A channel listed in missing still gets its value, but with the valid flag at 0.
        const bool valid = std::find(v.missing.begin(), v.missing.end(), type) == v.missing.end();
        control->setChannelData(static_cast<int>(i),
                                ChannelData{value, 0, static_cast<std::uint8_t>(valid ? 1 : 0)});
    }
    // A good driver sample stamps the station's time, so its data stay fresh.
    control->setReading(ChannelType::OutsideTemperature, 15.0f);
    host->runDriverUpdate();
    refreshStation();
}

void SamplingCycleTest::stationReadsUntil(double t, const StationValues& values) {
    // Stops one second short of t, so the new values are in place before anything due at t runs.
    // From 9:59:50 with t at 10:00:30, the clock goes to 10:00:29, the station reads, then the
    // last second passes. If less than a second is left, this step is skipped.
    if (clock.now() < t - 1.0) clock.advanceTo(t - 1.0);
    stationReads(values);
    clock.advanceTo(t);
}

void SamplingCycleTest::refreshStation() {
    WeatherReading w;
    // The reading is thrown away; the call is made for its effect on the host.
    host->getImmediateWeather(w);
}

void SamplingCycleTest::decoderReplies(int location, int decoder, const QString& reply) {
    const QString decoders = QNDToolManager::decodersFolder();
    QDir().mkpath(decoders);
    // Called with -V the script prints its version reply; otherwise it prints the file named by
    // its second argument. That is why the URL setting below holds a plain file path.
    decoder_test::writeShellTool(decoders, QStringLiteral("scripted_decoder"),
                                 QStringLiteral("if [ \"$1\" = -V ]; then\n") +
                                     decoder_test::versionReply(kDecoderName) +
                                     QStringLiteral("exit 0\nfi\ncat \"$2\"\n"));
    // Later calls write the same script again, so registering it once is enough.
    if (tools->getNumberOfDecoders() == 0) tools->registerDecoders();
    // One folder for each pair of location and decoder, so that several replies can be ready at
    // the same time.
    const QString replyFile =
        qnd::test::makeScratchFolder(QStringLiteral("reply-%1-%2").arg(location).arg(decoder)) +
        QStringLiteral("/reply.txt");
    qnd::test::writeFile(replyFile, reply.toUtf8());
    static const char* const kUrlKeys[] = {"Location%1_URL", "Location%1_URL2", "Location%1_URL3"};
    static const char* const kNameKeys[] = {"Location%1decoderName", "Location%1decoderName2",
                                            "Location%1decoderName3"};
    // The decoder index must be 0 to 2. Location 1 with decoder 2 sets Location2_URL3 and
    // Location2decoderName3.
    settings->setString(QString::fromLatin1(kUrlKeys[decoder]).arg(location + 1), replyFile);
    settings->setString(QString::fromLatin1(kNameKeys[decoder]).arg(location + 1), kDecoderName);
}

bool SamplingCycleTest::finishDecoderFetch() {
    // The fetch takes real time while the manual clock stands still. On a timeout the clock is not
    // moved and the result is false.
    if (!qnd::test::waitUntil([this] { return !lookup->isRunning(); })) return false;
    clock.advance(0.1);
    return true;
}

QString SamplingCycleTest::monthLine(int location, int slot) {
    const QString text = QString::fromUtf8(qnd::test::readFile(monthFilePath(location)));
    const int position = slot;
    // A slot is the minute counted from the start of the month. Slot 20760 is 14 days and 600
    // minutes, so the field reads " t:151000 " for day 15, 10:00. The spaces on both sides keep it
    // from matching part of a longer field.
    const QString tField = QStringLiteral(" t:%1%2%3 ")
                               .arg(position / 1440 + 1, 2, 10, QLatin1Char('0'))
                               .arg((position % 1440) / 60, 2, 10, QLatin1Char('0'))
                               .arg(position % 60, 2, 10, QLatin1Char('0'));
    QString found;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.contains(tField)) found = line;  // a later line for the slot wins
    }
    // Empty when no line carries the slot.
    return found;
}

std::optional<DMSample> SamplingCycleTest::storedMinute(int location, int slot) {
    const auto read = monthfile::readMonthFile(monthFilePath(location), 6, 2024, nullptr);
    // An unreadable month gives nullopt.
    if (!read.month) return std::nullopt;
    return read.month->samples.at(slot);
}

void SamplingCycleTest::writeEarlierMinute(int location, int slot, float temperature,
                                           float rainTotal) {
    const QString path = monthFilePath(location);
    QDir().mkpath(QFileInfo(path).path());
    // June has 30 days, so there are 43200 slots and the valid ones run from 0 to 43199. The month
    // is built afresh on each call with only this one slot set.
    MonthData data(storecal::daysInMonth(2024, 6) * 1440);
    data.month_start_date = storecal::localMidnight(2024, 6, 1);
    SampleRecord r;
    r.core.validation = kGoodSample;
    r.set(SampleField::Temperature, temperature);
    // Dew point and pressure are filler derived here: a temperature of 15 gets a dew point of 10.
    r.set(SampleField::DewPoint, temperature - 5.0f);
    r.set(SampleField::Pressure, 1010.0f);
    r.set(SampleField::RainTotal, rainTotal);
    data.samples.set(slot, r);
    // A failed ASSERT leaves only this helper; the calling test runs on unless it checks for a
    // fatal failure.
    ASSERT_TRUE(monthfile::writeWholeMonth(path, data).ok());
}

}  // namespace sampling_test
