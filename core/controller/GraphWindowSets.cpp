/*
 * Captures and restores the layout of the graph windows as groups of text entries in the settings.
 * Each operation walks the row table, whose position numbers are the row numbers the window
 * interface takes and whose keys name the entries. The first-start check has to run before a
 * restore can do anything, since a restore from an empty group returns without touching a window.
 * Frames come from the windows themselves, while open states are read from the settings.
 */
#include "core/controller/GraphWindowSets.h"

#include <QMap>
#include <optional>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {

namespace key = qnd::setting;

const QString kYes = QStringLiteral("YES");
const QString kNo = QStringLiteral("NO");

/// The user sets' keys by tag; none for a tag outside 1-5.
std::optional<key::Key<QString>> userSet(int tag) {
    // Callers rely on this check to turn a wrong tag into no action; only the first-start loop
    // dereferences the result unchecked, as its tags run from 1 to 5.
    if (tag < 1 || tag > 5) return std::nullopt;
    return key::windowPositions(tag);
}

}  // namespace

const std::array<GraphWindowRow, kGraphWindowCount>& graphWindowRows() {
    // A row's place here is the number handed to the windows, and is not its code: code 4 sits at
    // row 5, behind codes 15 and 16. Moving a row therefore changes which window a row number
    // means, and renaming a frame key cuts the window off from the entries already stored under
    // the old name.
    static const std::array<GraphWindowRow, kGraphWindowCount> rows{{
        {1, key::TempGraphWinOpen, "tempWinPos", "Outside Temperature"},
        {2, key::DewGraphWinOpen, "dewWinPos", "Dew Point"},
        {3, key::WindchillGraphWinOpen, "windchillWinPos", "Wind Chill"},
        {15, key::HeatindexGraphWinOpen, "heatindexWinPos", "Heat Index"},
        {16, key::CloudbaseGraphWinOpen, "cloudbaseWinPos", "Cloud Base"},
        {4, key::PressureGraphWinOpen, "pressureWinPos", "Pressure"},
        {5, key::WindspeedGraphWinOpen, "windspeedWinPos", "Wind Speed"},
        {6, key::WinddirectionGraphWinOpen, "winddirectionWinPos", "Wind Direction"},
        {7, key::PrecipitationGraphWinOpen, "precipitationWinPos", "Rain Rate"},
        {8, key::PrecipitationCGraphWinOpen, "precipitationCWinPos", "Daily Rain"},
        {9, key::RHGraphWinOpen, "RHWinPos", "Humidity"},
        {11, key::IntTempGraphWinOpen, "intTempWinPos", "Indoor Temperature"},
        {10, key::IntRHGraphWinOpen, "intRHWinPos", "Indoor Humidity"},
        {17, key::SolarRadiationGraphWinOpen, "SolarRadiationWinPos", "Solar Radiation"},
        {18, key::UVGraphWinOpen, "UVWinPos", "UV Index"},
    }};
    return rows;
}

GraphWindowSets::GraphWindowSets(GraphWindowFrames& windows, qnd::Defaults& settings)
    : windows_(windows), settings_(settings) {}

// Whether the factory group has entries tells a first start from a later one. On a later start
// only that group may be rewritten; the user's five sets are left as they are.
void GraphWindowSets::checkIfNeedSaveDefaultWindowSet() {
    const QMap<QString, QString> stored = settings_.group(key::factoryWindowPositions1);
    const auto frames = [this](auto frameOf) {
        QMap<QString, QString> entries;
        for (int row = 0; row < kGraphWindowCount; ++row)
            entries.insert(QLatin1String(graphWindowRows()[size_t(row)].frameKey), frameOf(row));
        return entries;
    };
    const auto factory = [&] {
        return frames([this](int row) { return windows_.factoryFrame(row); });
    };
    if (!stored.isEmpty()) {
        // A set that piles every window on one spot, or hides a title bar under another
        // window, cannot be the layout anyone chose.
        const QStringList values = stored.values();
        // Built from the row table because the map's values come sorted by key, while the title
        // bar check expects one frame per window in row order.
        QStringList inRowOrder;
        for (const GraphWindowRow& r : graphWindowRows())
            inRowOrder.append(stored.value(QLatin1String(r.frameKey)));
        // The count of the first value equals the size only when all values are the same, as 15
        // out of 15. A lone entry would always match itself, hence the size test.
        if ((values.size() > 1 && values.count(values.front()) == values.size()) ||
            !windows_.leaveTitleBarsVisible(inRowOrder))
            settings_.setGroup(key::factoryWindowPositions1, factory());
        return;
    }
    // One record for all six: where the first start put the windows, which is where
    // the factory restore puts them back. A layout made before the window manager's
    // frame was known that hides a title bar gives way to one made with that frame.
    QStringList present;
    for (int row = 0; row < kGraphWindowCount; ++row) present.append(windows_.savedFrame(row));
    if (!windows_.leaveTitleBarsVisible(present)) {
        for (int row = 0; row < kGraphWindowCount; ++row)
            windows_.setFrame(row, windows_.factoryFrame(row));
    }
    // The frames are read again here rather than taken from `present`, so that a move to the
    // factory layout just above is what gets recorded.
    const QMap<QString, QString> record =
        frames([this](int row) { return windows_.savedFrame(row); });
    settings_.setGroup(key::factoryWindowPositions1, record);
    for (int tag = 1; tag <= 5; ++tag) settings_.setGroup(*userSet(tag), record);
}

void GraphWindowSets::saveWindowPositions(int tag) {
    const std::optional<key::Key<QString>> set = userSet(tag);
    if (!set) return;
    QMap<QString, QString> entries;
    for (int row = 0; row < kGraphWindowCount; ++row) {
        const GraphWindowRow& r = graphWindowRows()[size_t(row)];
        entries.insert(QLatin1String(r.frameKey), windows_.savedFrame(row));
        // What the settings record, not what is on screen.
        entries.insert(r.openKey.name(), settings_.get(r.openKey) ? kYes : kNo);
    }
    // Both entries of every window are gathered first and handed over as one group.
    settings_.setGroup(*set, entries);
}

void GraphWindowSets::restoreWindowPositions(int tag) {
    const std::optional<key::Key<QString>> set = userSet(tag);
    if (!set) return;
    const QMap<QString, QString> entries = settings_.group(*set);
    if (entries.isEmpty()) return;
    for (int row = 0; row < kGraphWindowCount; ++row) {
        const GraphWindowRow& r = graphWindowRows()[size_t(row)];
        // The frame is set before the window is opened or closed, so a window that opens does so
        // with its restored frame.
        windows_.setFrame(row, entries.value(QLatin1String(r.frameKey)));
        if (qnd::Defaults::textToBool(entries.value(r.openKey.name())))
            windows_.open(row);
        else
            windows_.close(row);
    }
}

void GraphWindowSets::restoreDefaultWindowPositions() {
    const QMap<QString, QString> frames = settings_.group(key::factoryWindowPositions1);
    if (frames.isEmpty()) return;
    // Every window gets its frame before the first one opens, including the solar radiation
    // window, which the opening list leaves out.
    for (int row = 0; row < kGraphWindowCount; ++row)
        windows_.setFrame(row,
                          frames.value(QLatin1String(graphWindowRows()[size_t(row)].frameKey)));
    // The factory order of opening; the solar radiation window keeps its state.
    for (const DataTypeCode code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10, 15, 16, 18}) {
        // The list holds codes but open() takes a row, so the row is searched for: code 10 is
        // found at row 12 and opens after code 11 from row 11.
        for (int row = 0; row < kGraphWindowCount; ++row)
            if (graphWindowRows()[size_t(row)].code == code) windows_.open(row);
    }
}
