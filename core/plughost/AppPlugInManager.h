#pragma once
// The main program's host for application plug-ins. It loads every plug-in once at
// start-up (the program's own from lib/qnd2/QNDPlugIns/, then the user's from its
// AppPlugIns/ folder, version 1 only), gives each a Tools menu item, sends the
// periodic updates plug-ins ask for on a 1-second tick, forwards menu choices and the
// quit, and is the host every plug-in is given (AppPlugInManagerAPI). It also asks
// the conditions plug-in ("Nowcaster") for the program's current-conditions text.
//
// Plug-ins are never unloaded: their objects and libraries live until the process
// ends, so the host hands out pointers to them freely.
//
// Thread-safety: loading, the tick, the menu choices and the quit run on the main
// thread. getCurrentConditionsString() runs on the station driver thread too, beside
// the loading: the list of loaded plug-ins is read and appended under the host's
// lock. The channel reads and unit texts may be called from any thread (they go to
// the services, which say what they guard). The update registrations belong to the
// main thread.

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "core/runtime/MainThreadHandOff.h"
#include "plugins/api/AppPlugInManagerAPI.h"
#include "plugins/api/QNDAppPlugInProtocol.h"

class AppPlugInHostServices;
class QObject;
class QPluginLoader;

class AppPlugInManager final : public AppPlugInManagerAPI {
public:
    /// The name the conditions plug-in is found by.
    static inline const QString kConditionsPlugInName = QStringLiteral("Nowcaster");

    /// Where the plug-ins are loaded from.
    struct Folders {
        /// The program's own plug-ins, loaded whatever their version.
        QString internal;
        /// The user's plug-ins, loaded at interface version 1 only.
        QString outside;
        /// The folder whose absence is warned about.
        QString outsideParent;
        /// lib/qnd2/QNDPlugIns and lib/qnd2/QNDPlugIns/AppPlugIns of the install tree.
        static Folders standard();
    };

    /// Keeps the services (not owned; they outlive the host). Loads nothing yet.
    explicit AppPlugInManager(AppPlugInHostServices& services,
                              Folders folders = Folders::standard());
    ~AppPlugInManager() override;
    AppPlugInManager(const AppPlugInManager&) = delete;
    AppPlugInManager& operator=(const AppPlugInManager&) = delete;

    // ---- The program's side (main thread, but getCurrentConditionsString) ----

    /// Loads every plug-in, once.
    void loadAllBundles();
    /// One tick of the 1-second timer: counts every registration down and sends
    /// update() to those that are due.
    void updateTimerFired();
    /// The Tools menu item `name` was chosen.
    void runPlugIn(const QString& name);
    /// Sends quit() to every plug-in, in load order.
    void quitPlugIns();
    /// The names of the loaded plug-ins, in load order.
    QStringList plugInNames() const;
    /// The first loaded plug-in of that name, or null.
    QNDAppPlugInProtocol* findPlugIn(const QString& name) const;

    // ---- AppPlugInManagerAPI ----

    void logString(const QString& text) override;
    void requestUpdates(QNDAppPlugInProtocol* plugIn, float rate_s) override;
    int getNumberOfChannels() override;
    ChannelType getChannelType(int channel) override;
    float getChannelValue(int channel) override;
    bool getChannelStatus(int channel) override;
    int getChannelSensorErrorCount(int channel) override;
    QString getChannelLocalisedName(int channel) override;
    int getFirstChannelOfType(ChannelType type) override;
    float convertToUserUnits(float value, ChannelType type) override;
    float convertFromUserUnits(float value, ChannelType type) override;
    QString getUnitsLocalisedString(ChannelType type) override;
    QString getChannelConvertedValueAsLocalisedString(int channel, bool withUnits) override;
    float getChannelDelta(int channel) override;
    QString getBarometricTrendAsLocalisedString() override;
    QString getCurrentDateAsLocalisedString() override;
    QString getCurrentTimeAsLocalisedString() override;
    /// Any thread (the station driver thread asks at every refresh).
    std::optional<QString> getCurrentConditionsString() override;
    void setCurrentConditionsString(const std::optional<QString>& text) override;
    std::optional<QString> customWebOutputPath() override;
    bool FTPUsingCustomWebSettings(const QString& path) override;
    void quitQND() override;
    AppStatsReply processQuery(const AppStatsQuery& query) override;

private:
    struct Loaded {
        QObject* root = nullptr;
        QNDAppPlugInProtocol* plugIn = nullptr;
        QString name;
    };
    struct Registration {
        QNDAppPlugInProtocol* plugIn = nullptr;
        float downCount = 0.0f;
        float resetCount = 0.0f;
    };

    /// Loads every plug-in file of one folder; `outside` asks for version 1.
    void loadFolder(const QString& folder, bool outside);
    QNDConditionsPlugIn* conditionsPlugIn() const;
    std::vector<Loaded> loadedCopy() const;

    AppPlugInHostServices& services_;
    Folders folders_;
    MainThreadHandOff mainThread_;

    // Appended while loading (main thread), read from any thread: guarded by mutex_.
    mutable QMutex mutex_;
    std::vector<Loaded> loaded_;
    std::vector<std::unique_ptr<QPluginLoader>> loaders_;
    bool loadedAll_ = false;

    // Main thread only.
    std::vector<Registration> registrations_;
};
