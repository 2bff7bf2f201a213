#pragma once
// What the location browser sheet shows and decides, without its widgets: the
// places found, which row is the first, second and third source of the location
// (the priority slots), the table's rows and cells, and the choice OK makes.
//
// Columns: 0 the place, 1 the tool's name, 2, 3, 4 a tick for the first, second and
// third source. A row is the source at most once.
//
// Thread-safety: a QObject of the main thread.

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QVariant>
#include <array>
#include <optional>

#include "core/tools/LocationLookupInterfaces.h"

namespace qnd {
class Defaults;
}

/// The sources OK takes from the ticks.
struct LocationBrowserChoice {
    QString name;
    QString url1, decoderName1;
    QString url2, decoderName2;
    QString url3, decoderName3;
};

class LocationBrowserModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kColumns = 5;
    static constexpr int kNone = -1;

    explicit LocationBrowserModel(QObject* parent = nullptr);

    /// Keeps the places for the time the sheet is up.
    void setLocations(const QList<DecoderPlace>& locations);
    const QList<DecoderPlace>& locations() const { return locations_array_; }

    /// Presets the slots from a location's (0-2) stored sources: a row whose address
    /// and tool name equal a stored source ticks that source's column.
    void setupCheckboxes(int whichLocation, const qnd::Defaults& defaults);
    /// A click in a cell: in column 2, 3 or 4 the row becomes that source.
    void locationBrowserAction(int column, int row);
    /// The row of source 1-3 (slot 4 is only ever reset), or kNone.
    int slotRow(int source) const { return slots_.at(static_cast<std::size_t>(source - 1)); }

    /// The choice OK stores, or none when nothing is ticked.
    std::optional<LocationBrowserChoice> chosenSources() const;

    int numberOfRowsInTableView() const { return static_cast<int>(locations_array_.size()); }
    /// A cell's value: text for columns 0 and 1, a tick (bool) for 2-4; nothing for
    /// rows past the places or other columns.
    QVariant objectValue(int column, int row) const;

    // QAbstractTableModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    void reload();

    QList<DecoderPlace> locations_array_;
    std::array<int, 4> slots_{kNone, kNone, kNone, kNone};
};
