#pragma once
// The part of the station driver host the console decoders call: the shared weather
// formulas, the program's own (store/WeatherAlgorithms), as the real host answers
// them. Everything else a driver might ask is answered with nothing.
//
// Thread-safety: none needed; one fuzz input at a time.

#include <QDateTime>
#include <QString>

#include "drivers/api/StationPlugInManagerAPI.h"
#include "store/WeatherAlgorithms.h"

namespace qnd::fuzz {

class FormulasHost final : public StationPlugInManagerAPI {
public:
    void logString(const QString&) override {}
    bool sendAdminEmail(const QString&, const QString&) override { return false; }
    void showHistoricalProgress(double) override {}
    void updateHistoricalProgress(double) override {}
    void closeHistoricalProgress() override {}
    QDateTime getLastKnownGoodDataDate() override { return {}; }
    float getLastKnownRawRainInMM() override { return 0.0f; }
    float calcWindChillInC(float temperature_C, float windspeed_kmh) override {
        return WeatherAlgorithms::calcWindChillInC(temperature_C, windspeed_kmh);
    }
    float calcDewpointInC(float humidity_percent, float temperature_in_C) override {
        return WeatherAlgorithms::calcDewpointInC(humidity_percent, temperature_in_C);
    }
    float GetAngularDiff(float current_deg, float wanted_deg) override {
        return WeatherAlgorithms::GetAngularDiff(current_deg, wanted_deg);
    }
    QNDDataManagerAPI* get_QNDdatamanager() override { return nullptr; }
    bool stopUpdateThread(bool) override { return true; }
    void startUpdateThread() override {}
    void performCriticalAlertWithQuit(const QString&, const QString&) override {}
};

}  // namespace qnd::fuzz
