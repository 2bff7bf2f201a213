#pragma once
// The controller's side of the data store and the statistics: what the data
// managers and the statistics objects ask of the program around them (the log, the
// alerts about damaged data files and the stops they lead to, the statistics made
// afresh, the pause of the alert cycle, the live values and unit texts, the mail
// service), answered from the controller and its objects.
//
// Alerts need the user, so they are shown on the main thread. The store also reads
// stored minutes on worker threads; a damaged file met there cannot wait for the
// user (the main thread may itself be waiting for that store), so its alert is
// handed to the main thread and the read is refused at once.
//
// Thread-safety: any thread, as the store and the statistics call it.

#include <functional>

#include "core/runtime/ControllerAlerts.h"
#include "core/runtime/MainThreadHandOff.h"
#include "store/DataManagerHost.h"
#include "store/StatsHost.h"

class QNDController;

class ControllerStoreHost final : public DataManagerHost, public StatsHost {
public:
    /// How the host reaches the user and ends the program.
    struct Stops {
        /// Shows an alert and answers the button chosen (main thread).
        AlertPresenter alert;
        /// Stops the relauncher, so that a program ended for damaged data is not
        /// started again into the same damage.
        std::function<void()> stopRelauncher;
    };

    ControllerStoreHost(QNDController& controller, Stops stops);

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
    void stopAllThreads() override;
    void startAllThreads() override;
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
    float stationRain24Hour_mm() override;
    bool sendEmail(const QString& subject, const QString& content, const QString& address) override;

private:
    /// A critical alert with the one button "Quit", then the end of the program
    /// with the relauncher stopped.
    void quitForDamagedData(const QString& title, const QString& message);
    void endForDamagedData(const QString& title);

    QNDController& controller_;
    Stops stops_;
    MainThreadHandOff mainThread_;
};
