#pragma once
// The controller's side of the data store and the statistics: what the data
// managers and the statistics objects ask of the program around them (the log, the
// alerts about damaged data files and the stops they lead to, the statistics made
// afresh, the pause of the alert cycle, the live values and unit texts, the mail
// service), answered from the objects the controller owns: the locations' data,
// the current-conditions texts, the live update and the worker chain.
//
// Alerts need the user, so they are shown on the main thread. The store also reads
// stored minutes on worker threads; a damaged file met there cannot wait for the
// user (the main thread may itself be waiting for that store), so its alert is
// handed to the main thread and the read is refused at once. An alert that asks
// nothing (criticalAlert) is always queued, also from the main thread: the store
// raises it holding its lock, and nobody waits for it.
//
// Thread-safety: any thread, as the store and the statistics call it.

#include <atomic>
#include <functional>

#include "core/runtime/ControllerAlerts.h"
#include "core/runtime/MainThreadHandOff.h"
#include "store/DataManagerHost.h"
#include "store/StatsHost.h"

class CurrentConditionsTexts;
class LocationStores;
class MailService;
class RealTimeUpdates;
class StationPlugInManager;
class WorkerChain;

class ControllerStoreHost final : public DataManagerHost, public StatsHost {
public:
    /// What it answers from; every reference outlives the host.
    struct Collaborators {
        CurrentConditionsTexts& texts;
        RealTimeUpdates& realTime;
        WorkerChain& chain;
        /// Null: no mail can be sent.
        MailService* mail = nullptr;
        /// One entry of the program's log.
        std::function<void(const QString&)> logEntry;
        /// The station driver host once start-up has made it; null before.
        std::function<StationPlugInManager*()> stationHost;
        /// True while a station answered at the last connection.
        std::function<bool()> haveStation;
        /// The unit texts of a quantity in the user's units, and without a sign.
        std::function<QString(DataTypeCode)> unitsText;
        std::function<QString(DataTypeCode)> unitsTextAbs;
        /// The station's pressure change over three hours, in stored units.
        std::function<float()> pressureDelta3Unconverted;
        /// Whether location 0-2 is in use.
        std::function<bool(int)> isLocationInUse;
        /// The location's hourly statistics made afresh (main thread).
        std::function<void(int)> reinitStats;
        /// have_done_update_dialog: false only for the first caller of the run.
        std::function<bool()> haveDoneUpdateDialog;
        /// The data folder was made at this start before the data managers looked
        /// for it (by the home's lock).
        bool dataFolderMadeAtStart = false;
    };

    /// How the host reaches the user and ends the program.
    struct Stops {
        /// Shows an alert and answers the button chosen (main thread).
        AlertPresenter alert;
        /// Stops the relauncher, so that a program ended for damaged data is not
        /// started again into the same damage.
        std::function<void()> stopRelauncher;
    };

    ControllerStoreHost(Collaborators collaborators, Stops stops);

    /// The locations' data it answers for. They are made with this host, so they
    /// are handed over once made (before any of them is asked for).
    void setStores(LocationStores* stores) { stores_ = stores; }

    // ---- shared by both ----
    void logEntry(const QString& text) override;
    void consoleTrace(const QString& text) override;
    QString getUnitsString(DataTypeCode code) override;

    // ---- DataManagerHost ----
    void fatalStop(const QString& title, const QString& message) override;
    void reinitStats(int location) override;
    void criticalAlert(const QString& title, const QString& message) override;
    bool damagedFileAlert(const QString& title, const QString& message,
                          bool offerInitialize) override;
    void corruptDataStop(const QString& title, const QString& message) override;
    bool confirmDataUpdate(const QString& title, const QString& message) override;
    void stopAllThreads() override;
    void startAllThreads() override;
    bool takeDataFolderMadeAtStart() override;
    QString currentConditionsText(int location) override;
    float realTimeAverageWindDirection() override;
    float pressureDelta3Unconverted() override;
    bool liveWind(float* speed_kmh, float* direction) override;

    // ---- StatsHost ----
    QNDDataManager* dataManager(int location) override;
    std::shared_ptr<StatsManagerThread> statsManagerThread(int location) override;
    QString getUnitsStringAbs(DataTypeCode code) override;
    bool isLocationInUse(int location) override;
    bool channelExists(int channelType) override;
    std::optional<float> stationRain24Hour_mm() override;
    bool sendEmail(const QString& subject, const QString& content, const QString& address) override;

private:
    /// A critical alert with the one button "Quit", then the end of the program
    /// with the relauncher stopped.
    void quitForDamagedData(const QString& title, const QString& message);
    void endForDamagedData(const QString& title);

    Collaborators with_;
    LocationStores* stores_ = nullptr;
    Stops stops_;
    MainThreadHandOff mainThread_;
    std::atomic<bool> dataFolderMadeUntold_;
};
