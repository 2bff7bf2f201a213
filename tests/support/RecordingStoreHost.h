#pragma once
// The data store's owner in tests: records everything the store tells it (log and
// console lines, fatal stops, alerts, statistics re-initialisations, the pauses of
// the alert cycle) and answers with the values and choices a test sets.

#include <QString>
#include <QStringList>
#include <map>
#include <utility>
#include <vector>

#include "store/DataManagerHost.h"

namespace qnd::test {

class RecordingStoreHost final : public DataManagerHost {
public:
    void logEntry(const QString& text) override { logs << text; }
    void consoleTrace(const QString& text) override { console << text; }
    void fatalStop(const QString& title, const QString& message) override {
        fatalTitles << title;
        fatalMessages << message;
    }
    void reinitStats(int location) override { reinits.push_back(location); }
    void criticalAlert(const QString& title, const QString& message) override {
        alertTitles << title;
        alertMessages << message;
    }
    bool damagedFileAlert(const QString& title, const QString& message,
                          bool offerInitialize) override {
        damagedTitles << title;
        damagedMessages << message;
        return offerInitialize && chooseInitialize;
    }
    bool confirmDataUpdate(const QString& title, const QString& message) override {
        if (updateDialogDone) return true;
        updateDialogDone = true;
        updateTitles << title;
        updateMessages << message;
        return !chooseQuitUpdate;
    }
    void stopAllThreads() override { ++threadStops; }
    void startAllThreads() override { ++threadStarts; }
    bool takeDataFolderMadeAtStart() override {
        return std::exchange(dataFolderMadeAtStart, false);
    }
    QString getUnitsString(DataTypeCode code) override {
        const auto it = unitTexts.find(code);
        return it == unitTexts.end() ? QString() : it->second;
    }
    QString currentConditionsText(int location) override {
        static_cast<void>(location);
        return conditions;
    }
    float realTimeAverageWindDirection() override { return averageDirection; }
    float pressureDelta3Unconverted() override { return pressureDelta3; }
    bool liveWind(float* speed_kmh, float* direction) override {
        if (!hasLiveWind) return false;
        *speed_kmh = liveSpeed;
        *direction = liveDirection;
        return true;
    }

    static bool has(const QStringList& list, const QString& fragment) {
        for (const QString& s : list) {
            if (s.contains(fragment)) return true;
        }
        return false;
    }

    QStringList logs, console, fatalTitles, fatalMessages, alertTitles, alertMessages,
        damagedTitles, damagedMessages, updateTitles, updateMessages;
    std::vector<int> reinits;
    /// What the user answers a damaged month file that may be initialised.
    bool chooseInitialize = false;
    /// Whether the data update was asked about in this run, and the user's answer.
    bool updateDialogDone = false;
    bool chooseQuitUpdate = false;
    int threadStops = 0;
    int threadStarts = 0;
    std::map<DataTypeCode, QString> unitTexts;
    QString conditions;
    float averageDirection = 0.0f;
    float pressureDelta3 = 0.0f;
    /// The data folder was made at this start before the store looked (told once).
    bool dataFolderMadeAtStart = false;
    bool hasLiveWind = false;
    float liveSpeed = 0.0f;
    float liveDirection = 0.0f;
};

}  // namespace qnd::test
