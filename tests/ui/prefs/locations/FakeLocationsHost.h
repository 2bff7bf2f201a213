/*
 * Records what the locations pane asks of the application, so a test can check both the requests
 * and their order. Requests that do something end up in `calls`, while the decoder count is
 * answered without leaving a line. A lookup first records its text and index, then runs the hook,
 * and only then returns the prepared answer. The list grows until a test clears it, so a test with
 * several rounds has to empty it between them.
 */
#pragma once
// A locations pane host that records each call as a line ("eraseLocation 1") and
// answers the lookup with whatever the test put in `answer`.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "ui/prefs/locations/LocationsPaneHost.h"

namespace qnd::test {

class FakeLocationsHost final : public qnd::prefs::LocationsPaneHost {
public:
    QStringList calls;
    int decoders = 4;
    std::optional<qnd::prefs::LocationLookupRecord> answer;
    QStringList places;  ///< the texts looked up
    /// Run inside the lookup, while the browser would be up (the progress steps).
    std::function<void()> duringLookup;

    int getNumberOfDecoders() override { return decoders; }
    void startLocationLookupTimer() override { note("startLocationLookupTimer"); }
    void stopLocationLookupTimer() override { note("stopLocationLookupTimer"); }
    std::optional<qnd::prefs::LocationLookupRecord> get_location(const QString& place,
                                                                 int whichLocation) override {
        places.append(place);
        note("get_location", whichLocation);
        // The answer is read after the hook returns, so the hook can still replace it.
        if (duringLookup) duringLookup();
        return answer;
    }
    void eraseLocation(int location) override { note("eraseLocation", location); }
    void createLocation(int location) override { note("createLocation", location); }
    void initLocation(int location) override { note("initLocation", location); }
    void initStatsManager(int location) override { note("initStatsManager", location); }
    void changeJournalLocation() override { note("changeJournalLocation"); }
    void forceKeyRedraw() override { note("forceKeyRedraw"); }
    void force_redraw(bool all) override { note("force_redraw", all ? 1 : 0); }
    void updateStats() override { note("updateStats"); }
    void setImmediateDecoderUpdate() override { note("setImmediateDecoderUpdate"); }
    void update_weather() override { note("update_weather"); }
    void calcSunSetRiseTimes() override { note("calcSunSetRiseTimes"); }

    // Matches the whole name, with or without an argument: "force_redraw" finds "force_redraw 1",
    // but "force" finds nothing because no space follows it there.
    bool called(const char* what) const {
        for (const QString& c : calls)
            if (c == QLatin1String(what) || c.startsWith(QLatin1String(what) + QLatin1Char(' ')))
                return true;
        return false;
    }

private:
    void note(const char* what) { calls.append(QString::fromLatin1(what)); }
    void note(const char* what, int arg) {
        calls.append(QStringLiteral("%1 %2").arg(QString::fromLatin1(what)).arg(arg));
    }
};

}  // namespace qnd::test
