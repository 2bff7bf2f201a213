/*
 * Holds the found places as table rows and remembers which row is ticked as first, second and
 * third source. A list comes in through setLocations, which leaves the ticks alone, so
 * setupCheckboxes has to follow it to clear the old ones and preset the new. Clicks move the ticks
 * through locationBrowserAction, and chosenSources turns them into the choice. Ticks are not
 * stored per cell: data asks objectValue, which compares the row with slots_, so a changed slot
 * needs just a reload to show.
 */
#include "core/tools/LocationBrowserModel.h"

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

LocationBrowserModel::LocationBrowserModel(QObject* parent) : QAbstractTableModel(parent) {}

void LocationBrowserModel::setLocations(const QList<DecoderPlace>& locations) {
    beginResetModel();
    locations_array_ = locations;
    endResetModel();
}

void LocationBrowserModel::reload() {
    // The whole table is announced, since one click can alter cells in two rows. An empty table
    // has no valid corner indexes to announce.
    if (rowCount() > 0) {
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
    }
}

void LocationBrowserModel::setupCheckboxes(int whichLocation, const qnd::Defaults& defaults) {
    slots_.fill(kNone);
    struct Source {
        QString url, decoderName;
    };
    std::array<Source, 3> stored;
    if (whichLocation >= 0 && whichLocation <= 2) {
        namespace setting = qnd::setting;
        // Locations count from 0 here but from 1 in the settings: location 0 reads the settings
        // numbered 1.
        const int n = whichLocation + 1;
        stored[0] = {defaults.get(setting::Location_URL(n)),
                     defaults.get(setting::LocationdecoderName(n))};
        stored[1] = {defaults.get(setting::Location_URL2(n)),
                     defaults.get(setting::LocationdecoderName2(n))};
        stored[2] = {defaults.get(setting::Location_URL3(n)),
                     defaults.get(setting::LocationdecoderName3(n))};
    } else {
        // No location: no stored source matches any row.
        return;
    }
    for (int row = 0; row < locations_array_.size(); ++row) {
        const DecoderPlace& place = locations_array_.at(row);
        for (std::size_t s = 0; s < stored.size(); ++s) {
            if (place.code == stored[s].url && place.decoderName == stored[s].decoderName) {
                slots_[s] = row;  // a later matching row replaces an earlier one
                // A row takes the first stored source it equals and no further one. If sources 1
                // and 2 are stored alike, a matching row ticks column 2 only, which keeps each row
                // in one slot.
                break;
            }
        }
    }
    reload();
}

void LocationBrowserModel::locationBrowserAction(int column, int row) {
    if (column < 2 || column > 4 || row < 0 || row >= locations_array_.size()) return;
    const std::size_t chosen = static_cast<std::size_t>(column - 2);
    slots_[chosen] = row;
    // Takes the row out of its former slot. With rows 4 and 7 as sources 1 and 2, a click on row 4
    // in column 3 leaves source 1 empty and makes row 4 source 2; row 7 loses its tick. Clicking a
    // ticked cell again changes nothing.
    for (std::size_t s = 0; s < 3; ++s) {
        if (s != chosen && slots_[s] == row) slots_[s] = kNone;
    }
    reload();
}

std::optional<LocationBrowserChoice> LocationBrowserModel::chosenSources() const {
    bool any = false;
    for (int row : slots_) any = any || row != kNone;
    if (!any) return std::nullopt;

    LocationBrowserChoice choice;
    bool named = false;
    auto take = [&](int source, QString& url, QString& decoderName) {
        const int row = slotRow(source);
        if (row == kNone || row >= locations_array_.size()) return;
        const DecoderPlace& place = locations_array_.at(row);
        url = place.code;
        decoderName = place.decoderName;
        // The name comes from the highest-ranking ticked source: with only sources 2 and 3 ticked,
        // it is the city of source 2. Unticked sources keep empty strings.
        if (!named) {
            choice.name = place.city;
            named = true;
        }
    };
    take(1, choice.url1, choice.decoderName1);
    take(2, choice.url2, choice.decoderName2);
    take(3, choice.url3, choice.decoderName3);
    return choice;
}

QVariant LocationBrowserModel::objectValue(int column, int row) const {
    if (row < 0 || row >= locations_array_.size()) return {};
    const DecoderPlace& place = locations_array_.at(row);
    switch (column) {
        case 0:
            return place.city;
        case 1:
            return place.decoderName;
        case 2:
        case 3:
        case 4:
            return slots_[static_cast<std::size_t>(column - 2)] == row;
        default:
            return {};
    }
}

int LocationBrowserModel::rowCount(const QModelIndex& parent) const {
    // Rows of a table have no children, so a valid parent must get 0.
    return parent.isValid() ? 0 : numberOfRowsInTableView();
}

int LocationBrowserModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

QVariant LocationBrowserModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const QVariant value = objectValue(index.column(), index.row());
    if (index.column() >= 2) {
        // Tick columns answer the check state alone; a display value would make a view write text
        // beside the box.
        if (role != Qt::CheckStateRole || !value.isValid()) return {};
        return value.toBool() ? Qt::Checked : Qt::Unchecked;
    }
    return role == Qt::DisplayRole ? value : QVariant();
}

QVariant LocationBrowserModel::headerData(int section, Qt::Orientation orientation,
                                          int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case 0:
            return tr("Location");
        case 1:
            return tr("Decoder");
        case 2:
            return tr("1st source");
        case 3:
            return tr("2nd source");
        case 4:
            return tr("3rd source");
        default:
            return {};
    }
}
