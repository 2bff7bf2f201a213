/*
 * Finds plug-in libraries in two folders, starts each one against this host and then stands
 * between the plug-ins and the rest of the program. Loading fills one locked list; menu choices,
 * the conditions text and the quit look plug-ins up there, while the update countdowns are kept
 * apart with direct pointers. Calls coming from plug-ins mostly go straight to the services, with
 * channel types first mapped to unit classes by AppPlugInUnits. No plug-in is called while the
 * lock is held, because a plug-in may call back into a method that takes it.
 */
#include "core/plughost/AppPlugInManager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutexLocker>
#include <QPluginLoader>
#include <limits>

#include "core/log/ConsoleTrace.h"
#include "core/plughost/AppPlugInHostServices.h"
#include "core/plughost/AppPlugInUnits.h"
#include "platform/Defaults.h"
#include "platform/InputFile.h"
#include "platform/Paths.h"
#include "platform/SettingsCatalogue.h"

namespace {

// The class name is the translation context, so changing it would detach these texts from their
// translations.
QString tr(const char* text) {
    return QCoreApplication::translate("AppPlugInManager", text);
}

// The scan does not descend into subfolders, so with the standard folders the user's AppPlugIns
// folder is not picked up while its parent is read.
QStringList plugInFiles(const QString& folder) {
    const QDir dir(folder);
    // Sorting by name makes the load order repeatable, and with it the order of menu items and of
    // quit(). QDir::System also lists pipes and devices, so loadFolder can report them in the log
    // instead of their vanishing unseen.
    const QStringList names = dir.entryList(
        {QStringLiteral("*.so")}, QDir::Files | QDir::System | QDir::Readable, QDir::Name);
    QStringList paths;
    for (const QString& name : names) paths.append(dir.absoluteFilePath(name));
    return paths;
}

}  // namespace

// The internal folder doubles as the parent whose absence is warned about, since the user's folder
// lies inside it.
AppPlugInManager::Folders AppPlugInManager::Folders::standard() {
    const QString own = qnd::paths::appPluginDir();
    return {own, own + QStringLiteral("/AppPlugIns"), own};
}

AppPlugInManager::AppPlugInManager(AppPlugInHostServices& services, Folders folders)
    : services_(services), folders_(std::move(folders)) {}

// The loaders are kept but never unloaded: the plug-ins' objects stay valid until the
// process ends.
AppPlugInManager::~AppPlugInManager() = default;

// ---- Loading -----------------------------------------------------------------------

void AppPlugInManager::loadAllBundles() {
    {
        // The flag is set before any loading starts, so a second call returns at once even if the
        // first is still at work. The lock must be released before loadFolder, which takes the
        // same non-recursive mutex for each plug-in it adds.
        QMutexLocker lock(&mutex_);
        if (loadedAll_) return;
        loadedAll_ = true;
    }
    // The program's own plug-ins go first: lookups by name take the first match, so a user's
    // plug-in of the same name does not replace one of them.
    loadFolder(folders_.internal, false);
    if (!QFileInfo(folders_.outsideParent).isDir()) {
        logString(
            tr("***WARNING: QND was not able to find a valid QNDPlugIns folder. Additional "
               "plug-ins and stations drivers will not be available. Please put the QNDPlugIns "
               "folder in the same directory as QND and relaunch."));
    }
    // This runs after the warning too; a missing folder simply yields no files.
    loadFolder(folders_.outside, true);
}

// Takes each file through check, load, interface cast, version test and start-up. A file that
// fails a step is skipped and the loop goes on, so one bad library does not keep the others out.
void AppPlugInManager::loadFolder(const QString& folder, bool outside) {
    for (const QString& path : plugInFiles(folder)) {
        // The loader would open a pipe or a device under a library's name and wait.
        if (const qnd::Status usable =
                qnd::inputfile::check(path, qnd::inputfile::kPlugInLimit_bytes);
            !usable.ok()) {
            logString(tr("QNDPlugInManager: %1").arg(usable.message()));
            continue;
        }
        // The loader is owned here until the plug-in is accepted, then moves into loaders_ beside
        // its entry.
        auto loader = std::make_unique<QPluginLoader>(path);
        // A file that is no plug-in of ours (no root object, or another interface) is
        // passed over without a word.
        QObject* root = loader->instance();
        if (!root) continue;
        const QString examining = tr("QNDPlugInManager: Examining %1.").arg(path);
        logString(examining);
        if (outside) QNDLog(examining);
        auto* plugIn = qobject_cast<QNDAppPlugInProtocol*>(root);
        if (!plugIn) {
            logString(tr("QNDPlugInManager: Do not have an instance, not loading."));
            continue;
        }
        if (outside) {
            // Asked before anything else: the version is the one call every interface
            // version keeps in its place.
            if (plugIn->interfaceVersion() != kAppPlugInInterfaceVersion) {
                logString(tr("QNDPlugInManager: Not loading %1 - it is too new for this version of "
                             "QND.")
                              .arg(plugIn->name()));
                continue;
            }
            // The plug-in is not in the list yet, so lookups by name miss it while it starts. It
            // can already call requestUpdates, which stores the pointer it is given and does not
            // consult the list.
            plugIn->initWithQND(this);
            static_cast<void>(plugIn->pluginVersion());
            static_cast<void>(plugIn->category());
        } else {
            plugIn->initWithQND(this);
        }
        // The name is asked once and stored, so the list, the menu item and later lookups all use
        // the same text.
        const QString name = plugIn->name();
        {
            QMutexLocker lock(&mutex_);
            loaded_.push_back({root, plugIn, name});
            loaders_.push_back(std::move(loader));
        }
        // The menu item comes after the list entry, so that a choice made from it finds its
        // plug-in in runPlugIn.
        services_.addToolToMenu(name);
        logString(tr("QNDPlugInManager: Loaded %1.").arg(name));
    }
}

// Gives callers a snapshot to walk without the lock, which lets them call into plug-ins. The
// copied pointers stay good because plug-ins are never unloaded.
std::vector<AppPlugInManager::Loaded> AppPlugInManager::loadedCopy() const {
    QMutexLocker lock(&mutex_);
    return loaded_;
}

QStringList AppPlugInManager::plugInNames() const {
    QStringList names;
    for (const Loaded& l : loadedCopy()) names.append(l.name);
    return names;
}

QNDAppPlugInProtocol* AppPlugInManager::findPlugIn(const QString& name) const {
    QMutexLocker lock(&mutex_);
    for (const Loaded& l : loaded_) {
        if (l.name == name) return l.plugIn;
    }
    return nullptr;
}

// The first plug-in with the name decides: if its root object lacks the conditions interface the
// result is null, and later entries of the same name are not tried.
QNDConditionsPlugIn* AppPlugInManager::conditionsPlugIn() const {
    QMutexLocker lock(&mutex_);
    for (const Loaded& l : loaded_) {
        if (l.name == kConditionsPlugInName) return qobject_cast<QNDConditionsPlugIn*>(l.root);
    }
    return nullptr;
}

// ---- The tick, the menu and the quit ---------------------------------------------------

void AppPlugInManager::updateTimerFired() {
    // Registrations made by an update() below wait for the next tick.
    const std::size_t count = registrations_.size();
    for (std::size_t i = 0; i < count; ++i) {
        // With a rate of 2.5 the count goes 1.5, 0.5, -0.5, so update() is sent on the third tick
        // and the count returns to 2.5. The overshoot is dropped, so rates are in effect rounded
        // up to whole ticks, and a rate of 1 or less fires on each tick.
        float down = registrations_[i].downCount - 1.0f;
        if (down <= 0.0f) {
            QNDAppPlugInProtocol* plugIn = registrations_[i].plugIn;
            // update() may register again, which may move the list: index it afresh.
            plugIn->update();
            down = registrations_[i].resetCount;
        }
        registrations_[i].downCount = down;
    }
}

void AppPlugInManager::runPlugIn(const QString& name) {
    QNDAppPlugInProtocol* plugIn = findPlugIn(name);
    if (!plugIn) {
        QNDLog(QStringLiteral("Fatal error in QNDPlugInManager - plug-in not found when selected"));
        logString(tr("QNDPlugInManager: err1"));
        return;
    }
    plugIn->selectedFromMenu();
}

void AppPlugInManager::quitPlugIns() {
    // Walks a copy, so a plug-in may call the host from its quit() without meeting a held lock.
    for (const Loaded& l : loadedCopy()) l.plugIn->quit();
}

// ---- AppPlugInManagerAPI ---------------------------------------------------------------

void AppPlugInManager::logString(const QString& text) {
    services_.do_log_entry(text);
}

// Registering does not replace an earlier request: a plug-in that asks twice has two countdowns
// and gets an update() from each.
void AppPlugInManager::requestUpdates(QNDAppPlugInProtocol* plugIn, float rate_s) {
    if (!plugIn) return;
    logString(tr("QNDPlugInManager: Starting updates for %1.").arg(plugIn->name()));
    // The countdown starts full, so the first update() comes after one whole period and not at
    // once.
    registrations_.push_back({plugIn, rate_s, rate_s});
}

int AppPlugInManager::getNumberOfChannels() {
    return services_.getNumberOfChannels();
}

ChannelType AppPlugInManager::getChannelType(int channel) {
    return static_cast<ChannelType>(services_.getChannelType(channel));
}

float AppPlugInManager::getChannelValue(int channel) {
    return services_.getCurrentChannelData(channel);
}

bool AppPlugInManager::getChannelStatus(int channel) {
    return services_.getCurrentChannelStatus(channel);
}

int AppPlugInManager::getChannelSensorErrorCount(int channel) {
    return services_.getCurrentChannelSensorErrorCount(channel);
}

QString AppPlugInManager::getChannelLocalisedName(int channel) {
    return services_.getChannelName(channel);
}

// Returns the lowest matching index, or -1 when no exported channel has the type; callers must
// test for -1 before using it as a channel.
int AppPlugInManager::getFirstChannelOfType(ChannelType type) {
    // Over every exported channel: the two the host calculates are found too.
    const int count = services_.getNumberOfChannels();
    for (int i = 0; i < count; ++i) {
        if (services_.getChannelType(i) == channelCode(type)) return i;
    }
    return -1;
}

float AppPlugInManager::convertToUserUnits(float value, ChannelType type) {
    // A type without a unit class, such as 12, gives its value back unchanged.
    const auto code = AppPlugInUnits::toUserUnitClass(channelCode(type));
    return code ? services_.convertToUserUnits(value, *code) : value;
}

float AppPlugInManager::convertFromUserUnits(float value, ChannelType type) {
    const auto code = AppPlugInUnits::fromUserUnitClass(channelCode(type));
    return code ? services_.convertFromUserUnits(value, *code) : value;
}

QString AppPlugInManager::getUnitsLocalisedString(ChannelType type) {
    return AppPlugInUnits::unitsText(
        channelCode(type), [this](DataTypeCode code) { return services_.getUnitsString(code); });
}

QString AppPlugInManager::getChannelConvertedValueAsLocalisedString(int channel, bool withUnits) {
    // A channel the station lacks, or one whose value is not valid, gives no number to
    // show: its default (or the no-value mark of a missing channel) is no reading.
    if (!services_.getCurrentChannelStatus(channel)) return tr("N/A");
    const ChannelType type = getChannelType(channel);
    const std::int32_t code = channelCode(type);
    const float v = convertToUserUnits(getChannelValue(channel), type);
    if (AppPlugInUnits::isDirection(code)) {
        // Choices 1 and 2 show a compass text, returned without a unit even when withUnits is set.
        // Under other choices the direction goes on as a number.
        const int directionUnits = services_.get_units(DataType::WindDirection);
        if (directionUnits == 1 || directionUnits == 2) {
            return services_.getDirectionAsCompass(v, directionUnits);
        }
    }
    // Both unit choices are passed for every type and decimalsFor uses the one that matters: a
    // pressure of 1013.25 under pressure choice 1 is written with three decimals, as 1013.250 in
    // an English locale.
    const int decimals = AppPlugInUnits::decimalsFor(code, services_.get_units(DataType::Pressure),
                                                     services_.get_units(DataType::RainRate));
    QString text = AppPlugInUnits::formatNumber(v, decimals, QLocale());
    if (withUnits && !text.isEmpty()) text += getUnitsLocalisedString(type);
    return text;
}

// Two results must be kept apart: 0 for a type that has no value of an hour ago, and NaN for one
// that has, when either end is not known now. The older value is already in the user's units, so
// the current one is converted before subtracting. A direction of 10 degrees now and 350 then
// gives -340.
float AppPlugInManager::getChannelDelta(int channel) {
    const ChannelType type = getChannelType(channel);
    if (!AppPlugInUnits::hasHourAgoValue(channelCode(type))) return 0.0f;
    // Nor is there a change without a valid value now.
    if (!services_.getCurrentChannelStatus(channel)) return std::numeric_limits<float>::quiet_NaN();
    const std::optional<float> hourAgo = services_.valueOneHourAgo(type);
    if (!hourAgo) return std::numeric_limits<float>::quiet_NaN();
    // Directions too are subtracted plainly, without wrapping at 360.
    return convertToUserUnits(getChannelValue(channel), type) - *hourAgo;
}

QString AppPlugInManager::getBarometricTrendAsLocalisedString() {
    return services_.getBarometricTrendString();
}

QString AppPlugInManager::getCurrentDateAsLocalisedString() {
    return services_.getCurrentDateAsString();
}

QString AppPlugInManager::getCurrentTimeAsLocalisedString() {
    return services_.getCurrentTimeAsString();
}

// Null means no conditions plug-in is loaded. The lock is already released when getCC() runs, so a
// slow answer does not hold up loading or lookups on another thread.
std::optional<QString> AppPlugInManager::getCurrentConditionsString() {
    QNDConditionsPlugIn* conditions = conditionsPlugIn();
    if (!conditions) return std::nullopt;
    return conditions->getCC();
}

void AppPlugInManager::setCurrentConditionsString(const std::optional<QString>& text) {
    // Without a conditions plug-in the text is dropped silently.
    if (QNDConditionsPlugIn* conditions = conditionsPlugIn()) conditions->setCC(text);
}

// The returned path ends in a slash, so a file name can be appended directly. The folder is made
// on request, and null tells the plug-in that there is nowhere to write.
std::optional<QString> AppPlugInManager::customWebOutputPath() {
    const QString path =
        qnd::Defaults::standard().get(qnd::setting::CustomWebPageSavePath1) + QStringLiteral("/");
    if (!qnd::paths::makeFolder(path)) {
        logString(tr("***Error*** Couldn't make directory for temporary custom web files. Path "
                     "was: %1")
                      .arg(path));
        return std::nullopt;
    }
    return path;
}

bool AppPlugInManager::FTPUsingCustomWebSettings(const QString& path) {
    // The path is captured by value because the call may run after the caller's string is gone.
    // The true below says only that the request was passed on, not that the upload succeeded.
    mainThread_.run([this, path] { services_.ftpThis(path, 1); });
    return true;
}

void AppPlugInManager::quitQND() {
    mainThread_.run([this] { services_.quitQND(); });
}

AppStatsReply AppPlugInManager::processQuery(const AppStatsQuery& query) {
    // Unlike the two calls above this needs its reply at once and is not handed over, so it must
    // be made on the main thread, where the services expect it.
    return services_.processQuery(query);
}
