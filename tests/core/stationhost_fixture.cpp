/*
 * Implements the recording controller and data manager, the scratch install trees that hold driver
 * files, and the test fixture that joins them to a real host. The fixture points the install
 * prefix at a tree with the test driver, takes the driver's control interface from the same file,
 * and then lets the host load its bundles. Loaded drivers outlive a single test, so script and
 * clock are set anew at each start and the clock is taken away at the end.
 */
#include "core/stationhost_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMutexLocker>
#include <QPluginLoader>

#include "core/sampling/RealTimeUpdates.h"
#include "core/stationhost/StationPlugInManager.h"
#include "platform/Paths.h"
#include "support/TestSupport.h"

namespace stationhost_test {

// Needs a living application object, since instance() is dereferenced unchecked.
bool onMainThread() {
    return QThread::currentThread() == QCoreApplication::instance()->thread();
}

float FakeDataManager::getDailyRain() {
    if (!monitor) return daily_rain;
    // The monitor is recursive, so a thread that already holds it can read the rain without
    // blocking itself.
    std::lock_guard hold(*monitor);
    return daily_rain;
}

std::int32_t FakeDataManager::get_units(std::int32_t code) {
    if (code == 7) return rain_units;
    if (code == 16) return cloud_base_units;
    return 0;
}

// ---- FakeController ----

void FakeController::noteMainThreadCall() {
    // The flag is only ever raised, so one call from a wrong thread still shows at the end of the
    // test.
    if (!onMainThread()) offMainThread_.store(true);
}

QStringList FakeController::logs() const {
    // The copy is made under the lock, so the caller's list stays as it is while other threads
    // append.
    QMutexLocker lock(&mutex_);
    return logs_;
}

QList<QStringList> FakeController::alerts() const {
    QMutexLocker lock(&mutex_);
    return alerts_;
}

QStringList FakeController::progress() const {
    QMutexLocker lock(&mutex_);
    return progress_;
}

float FakeController::lastTotalForDailyRain() const {
    QMutexLocker lock(&mutex_);
    return last_total_;
}

WeatherReading FakeController::lastImmediate() const {
    QMutexLocker lock(&mutex_);
    return immediate_reading_;
}

void FakeController::do_log_entry(const QString& text) {
    noteMainThreadCall();
    QMutexLocker lock(&mutex_);
    logs_.append(text);
}

void FakeController::performCriticalAlertWithQuit(const QStringList& title_and_message) {
    noteMainThreadCall();
    QMutexLocker lock(&mutex_);
    alerts_.append(title_and_message);
}

void FakeController::showHistoricalProgress(double total) {
    noteMainThreadCall();
    QMutexLocker lock(&mutex_);
    // All three progress calls write to one list, which keeps their order. A total of 120 is
    // recorded as "show:120"; arg() keeps six significant digits, so larger numbers are rounded.
    progress_.append(QStringLiteral("show:%1").arg(total));
}

void FakeController::updateHistoricalProgress(double done) {
    noteMainThreadCall();
    QMutexLocker lock(&mutex_);
    progress_.append(QStringLiteral("update:%1").arg(done));
}

void FakeController::closeHistoricalProgress() {
    noteMainThreadCall();
    QMutexLocker lock(&mutex_);
    progress_.append(QStringLiteral("close"));
}

double FakeController::convert(float value, DataTypeCode code) {
    // Without a converter the float is merely widened, so 0.1f comes back as the nearest float and
    // not as the double 0.1.
    return converter ? converter(value, code) : value;
}

float FakeController::getDailyRainWithCurrent(float total_rain_mm) {
    QMutexLocker lock(&mutex_);
    // The total is only recorded; the result is the value the test set, not a sum.
    last_total_ = total_rain_mm;
    return daily_rain_with_current;
}

std::optional<float> FakeController::measuredDailyRain() {
    if (!rain_measured) return std::nullopt;
    return store.getDailyRain();
}

void FakeController::updateImmediateWeather() {
    if (real_time) {
        real_time->updateImmediateWeather();
    } else if (host) {
        // The refresh starts from the previous record. The mutex is free while the host works,
        // because it is not recursive and a call back into a recording method would otherwise
        // deadlock.
        WeatherReading reading = lastImmediate();
        host->getImmediateWeather(reading);
        QMutexLocker lock(&mutex_);
        immediate_reading_ = reading;
    }
    // Counted last, so whoever sees the new count finds the record already stored.
    immediate_.fetch_add(1);
}

// ---- The test driver in scratch plug-in folders ----

namespace {

QString builtTestDriver() {
    return qnd::test::testStationPluginDir() + QStringLiteral("/TestDriver.so");
}

QString makePrefix(const QString& name) {
    const QString prefix = qnd::test::makeScratchFolder(name);
    qnd::paths::makeFolder(prefix + QStringLiteral("/lib/qnd2/StationPlugins"));
    return prefix;
}

}  // namespace

QString testDriverPrefix() {
    static const QString prefix = [] {
        const QString source = builtTestDriver();
        const QString made = makePrefix(QStringLiteral("host-plugins"));
        QFile::link(source, made + QStringLiteral("/lib/qnd2/StationPlugins/TestDriver.so"));
        return made;
    }();
    return prefix;
}

QString testDriverPath() {
    return testDriverPrefix() + QStringLiteral("/lib/qnd2/StationPlugins/TestDriver.so");
}

QString prefixWithDriverCopies(const QStringList& fileNames) {
    static QMap<QString, QString> made;
    // The order of names is part of the key: A, B and B, A give two prefixes. The count of
    // prefixes made so far numbers the folders, starting at host-copies-0.
    const QString key = fileNames.join(u'|');
    if (const auto it = made.constFind(key); it != made.cend()) return it.value();
    const QString source = builtTestDriver();
    const QString prefix = makePrefix(QStringLiteral("host-copies-%1").arg(made.size()));
    for (const QString& name : fileNames) {
        // Copies and not links, because the loader would recognise links to one file as the same
        // library.
        QFile::copy(source, prefix + QStringLiteral("/lib/qnd2/StationPlugins/") + name);
    }
    made.insert(key, prefix);
    return prefix;
}

QString prefixWithBuiltDriver(const QString& fileName) {
    static QMap<QString, QString> made;
    if (const auto it = made.constFind(fileName); it != made.cend()) return it.value();
    const QString source = qnd::test::productStationPluginDir() + u'/' + fileName;
    const QString prefix = makePrefix(QStringLiteral("host-built-%1").arg(made.size()));
    QFile::link(source, prefix + QStringLiteral("/lib/qnd2/StationPlugins/") + fileName);
    made.insert(fileName, prefix);
    return prefix;
}

QString prefixWithFreshBuiltDriver(const QString& fileName) {
    const QString prefix = makePrefix(QStringLiteral("host-fresh"));
    QFile::copy(qnd::test::productStationPluginDir() + u'/' + fileName,
                prefix + QStringLiteral("/lib/qnd2/StationPlugins/") + fileName);
    return prefix;
}

TestDriverControl* controlAt(const QString& path) {
    // A driver stays loaded for the process's life, as the host keeps it. The
    // loaders are held from the heap and never destroyed, so that they are still
    // reachable when the leak check runs after the statics have gone.
    static auto* const loaders = new QMap<QString, QPluginLoader*>;
    // The reference points into the map, where a new path starts as null, so the assignment below
    // stores the loader.
    QPluginLoader*& loader = (*loaders)[path];
    if (!loader) loader = new QPluginLoader(path);
    // The result is null when the library does not load or lacks the interface; SetUp() checks for
    // that.
    return qobject_cast<TestDriverControl*>(loader->instance());
}

ScopedInstallPrefix::ScopedInstallPrefix(const QString& prefix) {
    qnd::paths::setInstallPrefixOverride(prefix);
}

ScopedInstallPrefix::~ScopedInstallPrefix() {
    // The end sets an empty override and not the one that stood before, so these objects are not
    // to be nested.
    qnd::paths::setInstallPrefixOverride(QString());
}

}  // namespace stationhost_test

namespace stationhost_test {

void StationHostTest::SetUp() {
    // Comes first because loadAllBundles() below must find the scratch folder.
    prefix_ = std::make_unique<ScopedInstallPrefix>(testDriverPrefix());
    email_ = std::make_unique<clocklog_test::ScopedSetting>(QStringLiteral("Email1"),
                                                            "admin@example.invalid");
    control = controlAt(testDriverPath());
    ASSERT_NE(control, nullptr) << testDriverPath().toStdString();
    control->resetScript();
    control->useClock(&clock);
    host = std::make_unique<StationPlugInManager>(&controller, &mail);
    host->setClock(&clock);
    controller.host = host.get();
    host->loadAllBundles();
}

void StationHostTest::TearDown() {
    // Updates are released before the host is destroyed, so its driver thread is not stopped while
    // still held. The pointer is null if SetUp() failed early.
    if (control) control->holdUpdates(false);
    host.reset();  // stops the driver thread before anything it uses goes
    controller.host = nullptr;
    // The driver stays loaded after the test, so it must not keep a pointer to this test's clock.
    if (control) control->useClock(nullptr);
    email_.reset();
    prefix_.reset();
}

void StationHostTest::connectAndActivate() {
    ASSERT_TRUE(host->connectToStation(kTestStation, QStringLiteral("/dev/ttyTEST"), QString()));
    ASSERT_TRUE(host->activateDriver(kTestStation));
    host->prepareDriverToRun();
}

WeatherReading StationHostTest::refresh() {
    WeatherReading w;
    host->getImmediateWeather(w);
    return w;
}

void StationHostTest::refresh(WeatherReading& into) {
    // The caller's record goes in as it is, so a test can see what a refresh does to values
    // already there.
    host->getImmediateWeather(into);
}

}  // namespace stationhost_test
