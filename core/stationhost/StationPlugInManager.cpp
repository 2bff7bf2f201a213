/*
 * Loads the station drivers, makes one of them active, runs it on a worker thread and turns its
 * channel answers into the reading the program uses. Data go from the driver through
 * getImmediateWeather() into hw_weather and the channel cache, from which the getters answer.
 * driverLock_ keeps driver calls apart, stateMutex_ guards the reading and the channel table,
 * pauseMutex_ the count of pauses and historyMutex_ the catch-up being read. Drivers have to be
 * loaded before one can be activated, and startThread() activates its driver before it makes the
 * thread.
 */
#include "core/stationhost/StationPlugInManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QMutexLocker>
#include <QPluginLoader>
#include <QThread>
#include <algorithm>

#include "alerts/MailService.h"
#include "core/log/ConsoleTrace.h"
#include "core/stationhost/StationHostController.h"
#include "core/stationhost/StationReadingMapping.h"
#include "core/stationhost/WeatherStationThreadObject.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/InputFile.h"
#include "platform/Paths.h"
#include "platform/SettingsCatalogue.h"
#include "platform/WorkerThread.h"
#include "store/ArchiveCatchUp.h"
#include "store/WeatherAlgorithms.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("StationPlugInManager", text);
}

float celsiusToFahrenheit(float c) {
    return c * 9.0f / 5.0f + 32.0f;
}

/// How long the host waits for its driver thread before it says it still waits.
constexpr std::chrono::milliseconds kThreadStopWait{5000};

QDateTime dateOf(double seconds) {
    // Seconds since the epoch become whole milliseconds, and a finer fraction is cut off: 1.5
    // gives 1500 ms.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000.0));
}

const char kStaleSubject[] = "QND:StationPlugInManager: ***Stale Data Alert***";
const char kStaleBody[] =
    "Data from the station driver has become stale: it has not changed for more than "
    "10 minutes, so QND is not updating its data. Please check the weather station, its "
    "USB or serial cable and its adapter.";
const char kClearedSubject[] = "QND:StationPlugInManager: ***Stale Data Alert Cleared***";
const char kClearedBody[] = "Data from the station driver has become valid again.";

}  // namespace

// Both are kept as plain pointers. The code here tests them for null before it calls through them.
StationPlugInManager::StationPlugInManager(StationHostController* controller, MailService* mail)
    : myController(controller), mail_(mail) {}

StationPlugInManager::~StationPlugInManager() {
    stopThread();
}

void StationPlugInManager::stopThread() {
    // The thread calls back into this object, and a catch-up it reads uses the
    // driver: a download under way is told to stop between two pages, and the thread
    // is joined before anything here goes, however long the call in progress takes.
    {
        QMutexLocker lock(&historyMutex_);
        // Cancelled under historyMutex_, because runHistory() clears history_ under the same mutex
        // when its catch-up ends.
        if (history_) history_->cancel();
    }
    if (thread_) {
        while (!thread_->quitAndWait(kThreadStopWait))
            QNDLog(
                QStringLiteral("The station driver thread has not stopped yet; waiting for it."));
    }
    thread_.reset();
    myHWWXThread.store(nullptr);
}

void StationPlugInManager::setClock(qnd::Clock* clock) {
    clock_.store(clock);
}

void StationPlugInManager::setStopPollInterval(std::chrono::milliseconds interval) {
    QMutexLocker lock(&pauseMutex_);
    stopPollInterval_ = interval;
}

double StationPlugInManager::now() const {
    qnd::Clock* c = clock_.load();
    // A null clock means the shared one. The staleness test in getImmediateWeather() measures
    // against this time.
    return (c ? *c : qnd::Clock::shared()).now();
}

// ---- Loading and choosing -------------------------------------------------------

void StationPlugInManager::loadAllBundles() {
    logString(tr("StationPlugInManager: Loading station drivers."));
    const QDir folder(qnd::paths::stationPluginDir());
    // Sorting by name gives the drivers the same order at each start as long as the folder is
    // unchanged. QDir::System lists pipes and devices too, so the check below reports them instead
    // of their being passed over silently.
    const QStringList files = folder.entryList(
        {QStringLiteral("*.so")}, QDir::Files | QDir::System | QDir::Readable, QDir::Name);
    for (const QString& file : files) {
        const QString path = folder.absoluteFilePath(file);
        // The loader would open a pipe or a device under a library's name and wait.
        if (const qnd::Status usable =
                qnd::inputfile::check(path, qnd::inputfile::kPlugInLimit_bytes);
            !usable.ok()) {
            logString(tr("StationPlugInManager: ***WARNING: %1").arg(usable.message()));
            continue;
        }
        auto loader = std::make_unique<QPluginLoader>(path);
        if (!loader->load()) {
            logString(
                tr("StationPlugInManager: ***WARNING: %1 does not have a bundle***").arg(path));
            QNDLog(loader->errorString());
            continue;
        }
        QObject* root = loader->instance();
        if (!root) {
            logString(tr("StationPlugInManager: ***WARNING: %1 does not have a principal class***")
                          .arg(path));
            continue;
        }
        // The cast gives null for a plug-in whose root object does not declare the station driver
        // interface.
        auto* driver = qobject_cast<StationPlugInProtocol*>(root);
        if (!driver) {
            logString(tr("StationPlugInManager: ***WARNING: %1 did not load").arg(path));
            continue;
        }
        // Asked before anything else: the version is the one call every interface
        // version keeps in its place.
        const std::uint32_t version = driver->interfaceVersion();
        if (version > kStationPlugInInterfaceVersion) {
            logString(tr("StationPlugInManager: ***WARNING: %1 needs station driver interface "
                         "version %2, newer than this program's %3: not loaded. Please update "
                         "QND or use a driver made for this version.")
                          .arg(path)
                          .arg(version)
                          .arg(kStationPlugInInterfaceVersion));
            continue;
        }
        driver->initWithQND(this);
        const QString name = driver->getName();
        // The two lists grow together, so one index names the same driver in both. findDriver()
        // depends on that; a driver refused above must not leave an entry in either.
        driverInstances.append(driver);
        driverNames.append(name);
        loaders_.push_back(std::move(loader));  // never unloaded
        logString(tr("StationPlugInManager: Loaded %1.").arg(name));
    }
    logString(tr("StationPlugInManager: Finished loading station drivers."));
}

QStringList StationPlugInManager::getNamesOfDrivers() const {
    return driverNames;
}

StationPlugInProtocol* StationPlugInManager::findDriver(const QString& name) const {
    // With two drivers of the same name the one loaded first is found, and the other cannot be
    // reached by name.
    const qsizetype i = driverNames.indexOf(name);
    return i < 0 ? nullptr : driverInstances.at(i);
}

bool StationPlugInManager::isStationIPBased(const QString& name) const {
    const StationPlugInProtocol* driver = findDriver(name);
    return driver && driver->isIPBased();
}

bool StationPlugInManager::testForStation(const QString& name, const QString& commsPath) {
    StationPlugInProtocol* driver = findDriver(name);
    if (!driver) return false;
    // Set before the probe, so the driver stays active even when no station answers.
    setActive(driver);
    logString(tr("StationPlugInManager: Looking for %1... ").arg(driver->getName()));
    StationDriverLocker lock(driverLock_);
    return driver->testForStation(commsPath);
}

bool StationPlugInManager::connectToStation(const QString& name, const QString& commsPath,
                                            const QString& ipAddress) {
    StationPlugInProtocol* driver = findDriver(name);
    if (!driver) return false;
    setActive(driver);
    logString(tr("StationPlugInManager: Trying to connect to %1... ").arg(driver->getName()));
    StationDriverLocker lock(driverLock_);
    // A negative result means the connection failed; zero and above count as connected. A
    // network-based driver is given the address, the others the port path.
    return driver->initialiseComms(driver->isIPBased() ? ipAddress : commsPath) >= 0;
}

bool StationPlugInManager::activateDriver(const QString& name) {
    StationPlugInProtocol* driver = findDriver(name);
    if (!driver) {
        QNDLog(QStringLiteral(
            "Fatal error in StationPlugInManager - driver not found when requested to start"));
        logString(tr("StationPlugInManager: ***FATAL** driver not found when requested to start."));
        return false;
    }
    setActive(driver);
    const std::uint32_t count = driver->getNumberOfChannels();
    // Tested while the count is still unsigned and before it is used as a bound: the loops below
    // and in getImmediateWeather() index fixed-size arrays with it.
    if (count > kMaxDriverChannels) {
        QNDLog(QStringLiteral("***FATAL*** Too many channels in driver!"));
        logString(tr("StationPlugInManager: ***FATAL*** Too many channels in driver %1 (%2; at "
                     "most %3).")
                      .arg(driver->getName())
                      .arg(count)
                      .arg(kMaxDriverChannels));
        return false;
    }
    ChannelTable table;
    table.number_of_channels = static_cast<int>(count);
    for (int i = 0; i < table.number_of_channels; ++i) {
        table.channel_identifiers[i] = channelCode(driver->getChannelType(i));
    }
    // The two calculated channels follow directly after the driver's own. With 12 driver channels,
    // 0 to 11 are the driver's, 12 is the cloud base, 13 the heat index, and 14 are exported. The
    // getters rely on this order.
    table.channel_identifiers[table.number_of_channels] =
        channelCode(ChannelType::CalculatedCloudBase);
    table.channel_identifiers[table.number_of_channels + 1] =
        channelCode(ChannelType::CalculatedHeatIndex);
    table.number_of_exported_channels = table.number_of_channels + 2;

    // The table is built aside and put in place in one step, so a reader does not see half of it.
    // Dropping the channel cache at the same time keeps answers of an earlier driver from being
    // read through the new table.
    QMutexLocker lock(&stateMutex_);
    table_ = table;
    haveChannelData_ = false;
    return true;
}

bool StationPlugInManager::startThread(const QString& name, const QString& /*comms_path*/) {
    logString(tr("StationPlugInManager: Starting driver %1.").arg(name));
    if (thread_) {
        logString(tr("StationPlugInManager: The station driver is already running."));
        return false;
    }
    if (!activateDriver(name)) return false;
    StationPlugInProtocol* driver = active();

    bool paused;
    {
        // The pauses asked before the thread exists are only a count so far; the worker is set up
        // with the state they give.
        QMutexLocker lock(&pauseMutex_);
        paused = stop_count > 0;
    }
    auto object = std::make_unique<WeatherStationThreadObject>();
    object->setup(myController, driver, this, driver->getUpdateRateInSeconds(), paused);
    thread_ = std::make_unique<qnd::WorkerThread>(QStringLiteral("Station Driver Thread"));
    WeatherStationThreadObject* worker = thread_->start(std::move(object));
    if (!worker) {
        logString(tr("StationPlugInManager: ***FATAL** the station driver thread did not start."));
        // Reset so that a later startThread() does not take the failed thread for a running one.
        thread_.reset();
        return false;
    }
    {
        // Published under the pause lock, with the pauses as they stand now: one
        // asked or undone since setup() is not lost.
        QMutexLocker lock(&pauseMutex_);
        if (stop_count > 0) {
            worker->stopUpdating();
        } else {
            worker->startUpdating();
        }
        myHWWXThread.store(worker);
    }
    qnd::MessagePort* port = myController ? myController->mainThreadPort() : nullptr;
    // Posted last, after the worker has been published, so that pauses can reach the worker by the
    // time its method runs.
    thread_->post([worker, port] { worker->HWWxThreadMethod(port); });
    return true;
}

// ---- Readings -------------------------------------------------------------------

void StationPlugInManager::getImmediateWeather(WeatherReading& place) {
    // The caller's reading is overwritten only by a fresh one. Without a driver, or with stale
    // data, `place` keeps what it held.
    StationPlugInProtocol* driver = active();
    if (!driver) return;

    int channels;
    std::array<std::int32_t, kChannelTableSize> types;
    {
        QMutexLocker lock(&stateMutex_);
        // The table is copied so that stateMutex_ is free while the driver is asked, which can
        // take as long as an update in progress.
        channels = table_.number_of_channels;
        types = table_.channel_identifiers;
    }
    // Taken before the driver lock: a channel may answer with it.
    driverData_.refresh();
    // The driver's answers, all in one go and never beside one of its updates.
    double last_update_s;
    std::array<ChannelData, kMaxDriverChannels> data;
    {
        StationDriverLocker lock(driverLock_);
        last_update_s = driver->getTimeOfLastUpdate();
        for (int i = 0; i < channels; ++i) data[i] = driver->getChannelData(i);
    }

    WeatherReading w;
    bool daily_rain_known;
    {
        QMutexLocker lock(&stateMutex_);
        // Kept whether or not the reading proves stale. From here on driverChannel() answers from
        // this cache and needs neither the driver nor its lock.
        std::copy_n(data.begin(), channels, channelData_.begin());
        haveChannelData_ = true;
        // The new reading starts as a copy of the last, so a value that no channel writes this
        // time is carried over.
        w = hw_weather;
        daily_rain_known = have_daily_rain;
    }

    // A last update time of 0 means that none has come yet and counts as fresh, so a start-up
    // raises no alert. The comparison is strict: an age of exactly kStaleAfter_s is still fresh.
    const bool stale = last_update_s != 0.0 && now() - last_update_s > kStaleAfter_s;
    if (last_update_s != 0.0) w.time_of_last_write = last_update_s;
    bool daily_rain_stored = false;
    if (stale) {
        StationReadingMapping::clearStaleFlags(w);
    } else {
        w.got_comms = true;
        for (int i = 0; i < channels; ++i) {
            const auto stored = StationReadingMapping::storeChannelValue(w, types[i], data[i]);
            // Remembered apart from the reading, because it decides whether the store is asked for
            // the rain and whether have_daily_rain is set below.
            if (stored == StationReadingMapping::Stored::DailyRain) daily_rain_stored = true;
            if (stored == StationReadingMapping::Stored::Unknown) {
                QNDLog(QStringLiteral("***Debug Info***[StationPlugInmanager getImmediateWeather]  "
                                      "- unknown type - hit default! Chan: %1 Type:%2 ")
                           .arg(i)
                           .arg(types[i]));
            }
        }
        // The store stands in only as long as neither an earlier refresh nor this one got daily
        // rain from a channel; otherwise it would overwrite the station's own figure.
        if (!daily_rain_known && !daily_rain_stored) storeDailyRainFromStore(w);
        // Comes after the channels are stored, since the text is worked out from the rain,
        // humidity, temperature and solar values of this same reading.
        w.current_conditions.set(getCurrentConditionsString(
            w.precipitation_in_mm_per_hour, static_cast<float>(w.ext_humidity),
            w.ext_temperature_in_C, w.solar_radiation_WM2));
    }

    bool changed;
    {
        QMutexLocker lock(&stateMutex_);
        // The lock was given up while the controller and the store were asked. The finished
        // reading now replaces the shared one in one step, together with the stale flag that
        // belongs to it.
        hw_weather = w;
        if (daily_rain_stored) have_daily_rain = true;
        data_stale = stale;
        // Only a change is announced. For the refreshes fresh, stale, stale, fresh the second and
        // the fourth each write a log entry and try a mail, while the third is silent.
        changed = stale != old_data_stale;
        old_data_stale = stale;
    }
    // The controller is told at each refresh, changed or not, because its sound count-down
    // advances with these calls. No lock of this function is held by now.
    if (myController) {
        if (stale) {
            myController->setHWCommsFail();
        } else {
            myController->clearHWCommsFail();
        }
    }
    if (!stale) place = w;
    if (changed) announceStaleChange(stale);
}

void StationPlugInManager::storeDailyRainFromStore(WeatherReading& w) {
    QNDDataManagerAPI* store = myController ? myController->stationDataManager() : nullptr;
    // Without a store the reading is left as it is, with no daily rain flagged on account of this
    // call.
    if (!store) return;
    // Without a rain counter in the reading, the stored rain of today; a station
    // whose gauge measured nothing today (or that has none) has no daily rain, not a
    // dry 0.
    std::optional<float> rain = w.got_total_rain
                                    ? myController->getDailyRainWithCurrent(w.total_rain_in_mm)
                                    : myController->measuredDailyRain();
    if (!rain) return;
    // The reading is in millimetres, so an answer in inches is converted: 0.5 becomes 12.7.
    if (store->get_units(DataType::RainRate) == 1) *rain *= 25.4f;  // the store answers inches
    w.precipitation_in_mm_24hour = *rain;
    w.got_precipitation_per_24hour = true;
}

void StationPlugInManager::announceStaleChange(bool stale) {
    logString(stale ? tr("StationPlugInManager: ***Data from station is stale (comms failure) - "
                         "QND will not update data***")
                    : tr("StationPlugInManager: Data from station is now valid (comms failure "
                         "restored)."));
    const QString address = qnd::Defaults::standard().get(qnd::setting::Email1);
    // Without a mail service the test stops at the null pointer, and the attempt is logged as
    // failed.
    const bool sent = mail_ && mail_->sendEmail(tr(stale ? kStaleSubject : kClearedSubject),
                                                tr(stale ? kStaleBody : kClearedBody), address);
    QNDLog(sent ? QStringLiteral("QND: Sent station stale data problem email")
                : QStringLiteral("QND: Failed to send stale data problem email"));
}

SampleReading StationPlugInManager::getLatestWeather() {
    WeatherReading w = currentReading();
    // Mapped from a copy, so stateMutex_ is not held during the conversion.
    return_weather = StationReadingMapping::makeSampleReading(w);
    return return_weather;
}

WeatherReading StationPlugInManager::currentReading() const {
    QMutexLocker lock(&stateMutex_);
    return hw_weather;
}

bool StationPlugInManager::getCommsFlag() const {
    QMutexLocker lock(&stateMutex_);
    return hw_weather.got_comms;
}

bool StationPlugInManager::isDataStale() const {
    QMutexLocker lock(&stateMutex_);
    return data_stale;
}

// ---- Exported channels ------------------------------------------------------------

int StationPlugInManager::getNumberOfChannels() const {
    QMutexLocker lock(&stateMutex_);
    return table_.number_of_exported_channels;
}

std::int32_t StationPlugInManager::getChannelType(int index) const {
    QMutexLocker lock(&stateMutex_);
    // An index outside the exported channels answers type 0 instead of reading beyond the table.
    if (index < 0 || index >= table_.number_of_exported_channels) return 0;
    return table_.channel_identifiers[index];
}

QString StationPlugInManager::getChannelName(int index) const {
    int channels;
    {
        QMutexLocker lock(&stateMutex_);
        channels = table_.number_of_channels;
    }
    if (index < 0) return {};
    // The driver names its own channels; the two calculated ones behind them are named here. An
    // index further on gives an empty name.
    if (index < channels) {
        StationPlugInProtocol* driver = active();
        return driver ? driver->getChannelName(index) : QString();
    }
    if (index == channels) return tr("Calculated Cloud Base");
    if (index == channels + 1) return tr("Calculated Heat Index");
    return {};
}

ChannelData StationPlugInManager::driverChannel(int index) const {
    {
        QMutexLocker lock(&stateMutex_);
        // The index is not tested here: callers have compared it with number_of_channels first.
        // Once a refresh has filled the cache, the answer comes from there without waiting for the
        // driver.
        if (haveChannelData_) return channelData_[index];
    }
    StationPlugInProtocol* driver = active();
    if (!driver) return {};
    // Done before the driver lock is taken, because the view does not ask the store while this
    // thread holds that lock.
    driverData_.refresh();
    // Before the first refresh nothing is running beside us but a possible update.
    StationDriverLocker lock(driverLock_);
    return driver->getChannelData(index);
}

float StationPlugInManager::cloudBaseOf(const WeatherReading& w) const {
    // The 0 stands for a missing input as well as for a real 0; getCurrentChannelStatus() tells
    // the two apart.
    if (!w.got_ext_temperature || !w.got_dewpoint) return 0.0f;
    // The formula is fed Fahrenheit, while the reading holds Celsius: 20 degrees go in as 68.
    return WeatherAlgorithms::calcCloudBase(celsiusToFahrenheit(w.ext_temperature_in_C),
                                            celsiusToFahrenheit(w.dewpoint_in_C));
}

float StationPlugInManager::heatIndexOf(const WeatherReading& w) const {
    if (!w.got_ext_temperature || !w.got_ext_hum) return 0.0f;
    const float hi = WeatherAlgorithms::calcHeatIndex(celsiusToFahrenheit(w.ext_temperature_in_C),
                                                      static_cast<float>(w.ext_humidity));
    // The heat index is worked out in Fahrenheit and turned back here, so 95 comes out as 35
    // degrees Celsius.
    return (hi - 32.0f) * 5.0f / 9.0f;
}

float StationPlugInManager::getCurrentChannelData(int index) const {
    if (index < 0) {
        QNDLog(QStringLiteral("Bad channel number in getCurrentChannelData (1)"));
        return 0.0f;
    }
    int channels;
    WeatherReading w;
    {
        QMutexLocker lock(&stateMutex_);
        channels = table_.number_of_channels;
        // Only the calculated channels need the whole reading, so it is not copied for the others.
        if (index >= channels) w = hw_weather;
    }
    // driverChannel() takes stateMutex_ itself, so the block above has to end before this call.
    if (index < channels) return driverChannel(index).value;
    if (index == channels) return cloudBaseOf(w);
    if (index == channels + 1) return heatIndexOf(w);
    return 0.0f;
}

float StationPlugInManager::getCurrentChannelDataConverted(int index, DataTypeCode code) const {
    if (index < 0) {
        // A negative index together with the rain code is no mistake: it asks for the daily rain
        // of the current reading. With another code it is logged and gives 0.
        if (code == DataType::RainRate) {
            const WeatherReading w = currentReading();
            return myController ? static_cast<float>(
                                      myController->convert(w.precipitation_in_mm_24hour, code))
                                : w.precipitation_in_mm_24hour;
        }
        QNDLog(QStringLiteral("Bad channel number in getCurrentChannelData(2)"));
        return 0.0f;
    }
    const float value = getCurrentChannelData(index);
    // Without a controller there is nothing to convert with, and the value is returned in the unit
    // it is stored in.
    return myController ? static_cast<float>(myController->convert(value, code)) : value;
}

bool StationPlugInManager::getCurrentChannelStatus(int index) const {
    int channels;
    int exported;
    WeatherReading w;
    {
        QMutexLocker lock(&stateMutex_);
        channels = table_.number_of_channels;
        exported = table_.number_of_exported_channels;
        w = hw_weather;
    }
    if (index < 0 || index >= exported) return false;
    if (index < channels) return driverChannel(index).status != 0;
    // A calculated value is only as valid as what it is calculated from.
    if (index == channels) return w.got_ext_temperature && w.got_dewpoint;
    // Only the heat index is left here: the range test above allows just two indexes beyond the
    // driver's channels.
    return w.got_ext_temperature && w.got_ext_hum;
}

int StationPlugInManager::getCurrentChannelSensorErrorCount(int index) const {
    int channels;
    {
        QMutexLocker lock(&stateMutex_);
        channels = table_.number_of_channels;
    }
    // Calculated channels have no sensor of their own, so their count is 0, as it is for an index
    // out of range.
    if (index < 0 || index >= channels) return 0;
    return driverChannel(index).sensor_error_count;
}

int StationPlugInManager::findChannelOfType(std::int32_t type) const {
    QMutexLocker lock(&stateMutex_);
    // Only the driver's own channels are searched, so the calculated types are not found by way of
    // the two extra entries. When a type occurs twice, the lower index is returned.
    for (int i = 0; i < table_.number_of_channels; ++i) {
        if (table_.channel_identifiers[i] == type) return i;
    }
    return -1;
}

bool StationPlugInManager::channelExists(std::int32_t type) const {
    const int index = findChannelOfType(type);
    // A channel counts as existing only while its status is good. One that the driver lists but
    // whose status is 0 is treated as absent.
    return index >= 0 && driverChannel(index).status != 0;
}

// ---- Forwarders ------------------------------------------------------------------

QString StationPlugInManager::getStationAbbreviatedName() const {
    StationPlugInProtocol* driver = active();
    return driver ? driver->getName() : QString();
}

void StationPlugInManager::doSleep() {
    StationPlugInProtocol* driver = active();
    if (!driver) return;
    StationDriverLocker lock(driverLock_);
    driver->sleep();
}

void StationPlugInManager::doAwake() {
    StationPlugInProtocol* driver = active();
    if (!driver) return;
    StationDriverLocker lock(driverLock_);
    driver->awake();
}

float StationPlugInManager::getAndResetHighestRainRate() {
    // The driver keeps its peak atomically (its contract), so a sample does not
    // wait for an update in progress.
    StationPlugInProtocol* driver = active();
    return driver ? driver->getAndResetHighestRainRate() : 0.0f;
}

void StationPlugInManager::showHardwarePrefs() {
    // Not under the driver lock: the window stays open while the driver runs, and
    // pauses the driver thread itself around its station commands.
    if (StationPlugInProtocol* driver = active()) driver->showPrefs();
}

QString StationPlugInManager::getForecastString() {
    StationPlugInProtocol* driver = active();
    if (!driver) return tr("N/A");
    std::optional<QString> forecast;
    {
        StationDriverLocker lock(driverLock_);
        forecast = driver->getForecastString();
    }
    // A driver without a forecast gives the same text as no driver at all.
    return forecast ? *forecast : tr("N/A");
}

float StationPlugInManager::getConvertedRainStormValue() {
    StationPlugInProtocol* driver = active();
    if (!driver) return 0.0f;
    std::optional<float> storm;
    {
        StationDriverLocker lock(driverLock_);
        storm = driver->getRainStormValue();
    }
    // The driver lock is released by now, so the conversion, which goes to the data manager, does
    // not keep the driver from its next update.
    if (!storm) return 0.0f;
    return myController ? static_cast<float>(myController->convert(*storm, DataType::RainRate))
                        : *storm;
}

QDateTime StationPlugInManager::geRainStormStartDate() {
    StationPlugInProtocol* driver = active();
    if (!driver) return {};
    StationDriverLocker lock(driverLock_);
    // A driver that knows no start date gives an invalid QDateTime, the same as when no driver is
    // active.
    return driver->getRainStormStartDate().value_or(QDateTime());
}

// ---- History ---------------------------------------------------------------------

std::shared_ptr<ArchiveCatchUp> StationPlugInManager::historyHere() const {
    QMutexLocker lock(&historyMutex_);
    // Non-null only on the thread that is running the catch-up. The caller gets a shared pointer,
    // so the catch-up stays alive after the mutex is released, even if runHistory() ends
    // meanwhile.
    return history_ && history_->runsOnThisThread() ? history_ : nullptr;
}

void StationPlugInManager::runHistory(const std::shared_ptr<ArchiveCatchUp>& catchUp) {
    {
        QMutexLocker lock(&historyMutex_);
        history_ = catchUp;
    }
    // Clears history_ however the run ends, so a later question does not find a finished catch-up.
    struct Clear {
        StationPlugInManager& host;
        ~Clear() {
            QMutexLocker lock(&host.historyMutex_);
            host.history_.reset();
        }
    } clear{*this};
    // Runs without historyMutex_: the driver asks through isHistoryDownloadCancelled() and
    // historyUnreadUntil() during the run, and both take that mutex.
    catchUp->run(archive_);
}

void StationPlugInManager::readHistoryAside(const std::shared_ptr<ArchiveCatchUp>& catchUp,
                                            std::function<void()> then) {
    WeatherStationThreadObject* thread = myHWWXThread.load();
    if (thread && thread_) {
        // Handed back through the same queue as the driver's progress panel, so the
        // panel's last word comes before the merge. The thread is joined before this
        // host goes, so the job may use it.
        const bool posted = thread_->isRunning() && thread_->post([this, thread, catchUp, then] {
            thread->runJob([this, &catchUp] { runHistory(catchUp); });
            mainThread_.run(then);
        });
        if (posted) return;
        // The thread has stopped: the program is quitting, and nothing is read.
        catchUp->cancel();
    }
    // Reached without a driver thread, or with a catch-up just cancelled. Both go through on the
    // calling thread, and `then` runs before the return, so a caller waiting for it is not left
    // hanging.
    runHistory(catchUp);
    then();
}

bool StationPlugInManager::getHistoricalFromHW(const QDateTime& date, HistoricalReading* where) {
    StationPlugInProtocol* driver = active();
    // Emptied first, so the caller finds a blank record and not old contents when there is no
    // driver.
    if (where) *where = HistoricalReading{};
    if (!driver) return false;
    // Keeps new updates from starting but does not wait for the one in progress; the driver lock
    // below does that. The matching start after the call takes the pause back.
    stopUpdateThread(false);
    bool found;
    {
        StationDriverLocker lock(driverLock_);
        found = driver->getHistoricalFromHW(date, where);
    }
    startUpdateThread();
    return found;
}

bool StationPlugInManager::getOldestHistoricalFromHW(HistoricalReading* where) {
    StationPlugInProtocol* driver = active();
    if (!driver) return false;
    // This one waits for the thread to become idle, for a limited number of polls. If it does not,
    // the driver lock below still keeps the request and the update apart.
    stopUpdateThread(true);
    bool found;
    {
        StationDriverLocker lock(driverLock_);
        found = driver->getOldestHistoricalFromHW(where);
    }
    startUpdateThread();
    return found;
}

bool StationPlugInManager::downloadHistoricalFromHW(const QDateTime& date) {
    StationPlugInProtocol* driver = active();
    if (!driver) return false;
    HistoricalReading scratch{};  // the result is dropped; the driver only fetches
    // No pause is counted here. An update that falls due during the download waits at this lock in
    // runDriverUpdate().
    StationDriverLocker lock(driverLock_);
    driver->getHistoricalFromHW(date, &scratch);
    return false;
}

void StationPlugInManager::HostArchive::downloadHistoricalFromHW(double fromDate) {
    host_.downloadHistoricalFromHW(dateOf(fromDate));
}

bool StationPlugInManager::HostArchive::getHistoricalFromHW(double date, HistoricalReading& where) {
    return host_.getHistoricalFromHW(dateOf(date), &where);
}

// ---- Current conditions -------------------------------------------------------------

QString StationPlugInManager::getCurrentConditionsString(float rain_mm_per_hour,
                                                         float humidity_percent,
                                                         float temperature_C, float solar_WM2) {
    if (myController) {
        // The scripted text goes before the plug-in's, and either goes before the calculated one.
        // What counts is whether a text is present: an empty one is returned as well.
        if (auto scripted = myController->getASCurrentConditions()) return *scripted;
        if (auto plugin = myController->getPlugInCurrentConditions()) return *plugin;
    }
    return WeatherAlgorithms::getCurrentConditionsString(rain_mm_per_hour, humidity_percent,
                                                         temperature_C, solar_WM2);
}

QString StationPlugInManager::getCurrentConditions() {
    // Gives the plug-in's text alone, without the scripted or the calculated one; empty when there
    // is none.
    if (!myController) return {};
    return myController->getPlugInCurrentConditions().value_or(QString());
}

// ---- The driver thread's side -------------------------------------------------------

void StationPlugInManager::runDriverUpdate() {
    StationPlugInProtocol* driver = active();
    if (!driver) return;
    StationDriverLocker lock(driverLock_);
    // Asked again under the lock: a pause that came while we waited for it wins.
    WeatherStationThreadObject* thread = myHWWXThread.load();
    // With no worker published there is no pause to respect, and the update goes ahead.
    if (thread && !thread->canUpdate()) return;
    driver->updateData();
}

void StationPlugInManager::prepareDriverToRun() {
    StationPlugInProtocol* driver = active();
    if (!driver) return;
    StationDriverLocker lock(driverLock_);
    driver->prepareToRun();
}

int StationPlugInManager::stopCount() const {
    QMutexLocker lock(&pauseMutex_);
    return stop_count;
}

bool StationPlugInManager::stopUpdateThread(bool wait) {
    WeatherStationThreadObject* thread;
    std::chrono::milliseconds interval;
    {
        QMutexLocker lock(&pauseMutex_);
        // Only the first of several nested pauses has to tell the worker; the later ones just
        // raise the count.
        const bool first = stop_count == 0;
        // Counted at once, whatever the wait gives: every stop is undone by one start.
        ++stop_count;
        thread = myHWWXThread.load();
        if (!thread) return true;
        if (first) thread->stopUpdating();
        // Waited for also under another pause: a history job runs under the gap
        // fill's pause, and a driver's own station commands must not run beside it.
        if (!wait) return true;
        // Copied under the mutex, which is then released for the wait, so other threads can add or
        // undo pauses meanwhile.
        interval = stopPollInterval_;
    }
    for (int pauses = 0;; ++pauses) {
        // A caller holding the driver (the driver itself, calling back from one of
        // its own calls) or on the driver thread (a history job) has the driver to
        // itself already, and the thread cannot start another update once it lets go.
        if (thread->isIdle() || driverLock_.heldByCurrentThread() || thread->isOwnThread())
            return true;
        // Tested after the idle check, so the last wait is followed by one more look: kStopPolls
        // waits make kStopPolls + 1 checks.
        if (pauses == kStopPolls) break;
        thread->waitUntilIdle(interval);
    }
    QNDLog(QStringLiteral("Debug: ***Station Driver did not stop updating***"));
    // The pause still counts after a failed wait, so the caller owes a startUpdateThread() here
    // too.
    return false;
}

void StationPlugInManager::startUpdateThread() {
    QMutexLocker lock(&pauseMutex_);
    // Updates go on only when the last pause is undone: after two stops the first start leaves a
    // count of 1 and the thread paused, and the second resumes it. A start without a stop leaves
    // the count at 0.
    if (stop_count > 0) --stop_count;
    WeatherStationThreadObject* thread = myHWWXThread.load();
    if (stop_count == 0 && thread) thread->startUpdating();
}

// ---- Host services for drivers -----------------------------------------------------

void StationPlugInManager::logString(const QString& text) {
    StationHostController* controller = myController;
    if (!controller) return;
    // The job holds the controller and the text, not this host, so it uses nothing of the host
    // when it runs later.
    mainThread_.run([controller, text] { controller->do_log_entry(text); });
}

bool StationPlugInManager::sendAdminEmail(const QString& body, const QString& subject) {
    const QString address = qnd::Defaults::standard().get(qnd::setting::Email1);
    // False without a mail service; otherwise the mail service's own answer.
    return mail_ && mail_->sendEmail(subject, body, address);
}

void StationPlugInManager::showHistoricalProgress(double total) {
    StationHostController* controller = myController;
    if (controller)
        mainThread_.run([controller, total] { controller->showHistoricalProgress(total); });
}

void StationPlugInManager::updateHistoricalProgress(double done) {
    StationHostController* controller = myController;
    if (controller)
        mainThread_.run([controller, done] { controller->updateHistoricalProgress(done); });
}

void StationPlugInManager::closeHistoricalProgress() {
    StationHostController* controller = myController;
    if (controller) mainThread_.run([controller] { controller->closeHistoricalProgress(); });
}

QDateTime StationPlugInManager::getLastKnownGoodDataDate() {
    // On the catch-up's thread the answer comes from the end of the store that the job carries,
    // because the controller's call belongs to the main thread. The raw rain total below is
    // answered in the same way.
    if (const std::shared_ptr<ArchiveCatchUp> job = historyHere())
        return dateOf(job->storedEnd().last_good_date);
    return myController ? myController->getLastKnownGoodDataDate() : QDateTime();
}

float StationPlugInManager::getLastKnownRawRainInMM() {
    if (const std::shared_ptr<ArchiveCatchUp> job = historyHere())
        return job->storedEnd().last_raw_rain_mm;
    return myController ? myController->getLastKnownRawRainInMM() : 0.0f;
}

bool StationPlugInManager::isHistoryDownloadCancelled() {
    // Asked to stop with the thread (the host goes), or by the catch-up's owner.
    if (QThread::currentThread()->isInterruptionRequested()) return true;
    QMutexLocker lock(&historyMutex_);
    // With no catch-up under way there is nothing to cancel, and the download may go on.
    return history_ && history_->isCancelled();
}

void StationPlugInManager::historyUnreadUntil(double retry_at) {
    QMutexLocker lock(&historyMutex_);
    // A report that comes when no catch-up is being read is dropped.
    if (history_) history_->reportUnread(retry_at);
}

float StationPlugInManager::calcWindChillInC(float temperature_C, float windspeed_kmh) {
    return WeatherAlgorithms::calcWindChillInC(temperature_C, windspeed_kmh);
}

float StationPlugInManager::calcDewpointInC(float humidity_percent, float temperature_in_C) {
    return WeatherAlgorithms::calcDewpointInC(humidity_percent, temperature_in_C);
}

float StationPlugInManager::GetAngularDiff(float current_deg, float wanted_deg) {
    return WeatherAlgorithms::GetAngularDiff(current_deg, wanted_deg);
}

QNDDataManagerAPI* StationPlugInManager::get_QNDdatamanager() {
    const bool have_store = myController && myController->stationDataManager();
    // Drivers are given the view in place of the store itself, so that a rain request made under
    // the driver lock cannot wait for the store. Null tells them that there is no store yet.
    return have_store ? &driverData_ : nullptr;
}

QNDDataManagerAPI* StationPlugInManager::DriverDataView::store() const {
    return host_.myController ? host_.myController->stationDataManager() : nullptr;
}

void StationPlugInManager::DriverDataView::refresh() {
    // The first refresh reads the rain in any case, so that a value is ready. Later ones read it
    // only once a driver has asked, which spares the store needless queries.
    if (taken_.load() && !asked_.load()) return;  // no driver asks for it
    if (host_.driverLock_.heldByCurrentThread()) return;
    QNDDataManagerAPI* data = store();
    if (!data) return;
    daily_rain_.store(data->getDailyRain());
    // Set after the value, so taken_ is not seen as true before a rain value has been stored.
    taken_.store(true);
}

float StationPlugInManager::DriverDataView::getDailyRain() {
    // Noted before the answer is chosen: even a call answered with the older value makes the next
    // refresh fetch a new one.
    asked_.store(true);
    // Under the driver lock the store's monitor must not be waited for: the store
    // may hold it while it waits for this very lock (a gap fill asking for history).
    if (host_.driverLock_.heldByCurrentThread()) return daily_rain_.load();
    refresh();
    return daily_rain_.load();
}

std::int32_t StationPlugInManager::DriverDataView::get_units(std::int32_t code) {
    // The unit choices are settings: the store answers them without its monitor.
    QNDDataManagerAPI* data = store();
    // Without a store the answer is -1, so it cannot be taken for the inches choice, which is 1.
    return data ? data->get_units(code) : -1;
}

void StationPlugInManager::performCriticalAlertWithQuit(const QString& title,
                                                        const QString& message) {
    StationHostController* controller = myController;
    if (!controller) return;
    // Handed over without waiting: the main thread may itself be waiting for the
    // driver (a history call waiting for an update to end), and a driver thread
    // waiting for the main thread in turn would hang both.
    const QStringList texts{title, message};
    mainThread_.run([controller, texts] { controller->performCriticalAlertWithQuit(texts); });
}
