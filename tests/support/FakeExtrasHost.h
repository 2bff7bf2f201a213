#pragma once
// The program as the floating picture and the tray readings see it, made of plain
// fields a test sets: per location the conditions text, the readings, the changes
// over the hour, the validation of the newest minute; and the log lines received.

#include <QStringList>
#include <array>
#include <map>

#include "gauges/extras/ExtrasHost.h"

namespace qnd::test {

class FakeExtrasHost : public ExtrasHost {
public:
    struct Location {
        bool inUse = true;
        std::optional<QString> conditions;
        std::map<int, float> values;  ///< by quantity code
        std::map<int, float> deltas;  ///< by quantity code; missing is "Steady"
        float rainRate_mm_h = 0.0f;
        int validation = 4;
        QDateTime lastSample;
        int directionUnits = 0;
    };

    bool shutting = false;
    bool booted = true;
    QString temperatureUnits = QStringLiteral("°C");
    std::array<Location, 3> locations;
    QStringList logLines;

    bool shuttingDown() override { return shutting; }
    bool areWeBooted() override { return booted; }
    bool isLocationInUse(int location) override { return at(location).inUse; }
    void logString(const QString& line) override { logLines << line; }
    std::optional<QString> currentConditions(int location) override {
        return at(location).conditions;
    }
    std::optional<float> currentValueConverted(int location, int code) override {
        const auto& values = at(location).values;
        const auto found = values.find(code);
        return found == values.end() ? std::nullopt : std::optional<float>(found->second);
    }
    float hourDelta(int location, int code) override {
        const auto& deltas = at(location).deltas;
        const auto found = deltas.find(code);
        return found == deltas.end() ? 0.0f : found->second;
    }
    float currentRainRate_mm_h(int location) override { return at(location).rainRate_mm_h; }
    int currentEntryValidation(int location) override { return at(location).validation; }
    QDateTime dateOfLastSample(int location) override { return at(location).lastSample; }
    int directionUnits(int location) override { return at(location).directionUnits; }
    QString directionAsCompass(int, float degrees, int) override {
        return degrees < 22.5f ? QStringLiteral("N") : QStringLiteral("NNE");
    }
    QString getUnitsString(int code) override { return code == 1 ? temperatureUnits : QString(); }

private:
    Location& at(int location) { return locations.at(static_cast<size_t>(location)); }
};

}  // namespace qnd::test
