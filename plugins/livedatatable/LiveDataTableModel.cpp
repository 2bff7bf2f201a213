/*
 * Answers a table view's requests by asking the host afresh for each one, so no reading is stored
 * here. data() checks the row against the host's present channel count and hands text requests to
 * cell(), which takes the row as the channel number and picks the host call by column. Values and
 * changes share one rounding step, and kickTable() resets the model so that the view asks again.
 */
#include "plugins/livedatatable/LiveDataTableModel.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

#include "plugins/api/AppPlugInManagerAPI.h"

namespace {

// Floats carry noise past their seventh digit (1.8 reads 1.79999995): shown to the
// thousandth, which no station resolves finer.
QVariant number(float value) {
    // Widened to double before rounding: 1.79999995 becomes 1799.99995, rounds to 1800 and ends as
    // the double 1.8. Rounding in float would bring the noise back.
    return std::round(static_cast<double>(value) * 1000.0) / 1000.0;
}

}  // namespace

LiveDataTableModel::LiveDataTableModel(AppPlugInManagerAPI& host, QObject* parent)
    : QAbstractTableModel(parent), host_(host) {}

void LiveDataTableModel::kickTable() {
    // A full reset rather than a change signal for the cells, because the number of rows may
    // differ as well.
    beginResetModel();
    endResetModel();
}

int LiveDataTableModel::rowCount(const QModelIndex& parent) const {
    // Cells have no children, so a valid parent gets 0 rows. A negative count from the host is
    // also taken as 0.
    return parent.isValid() ? 0 : std::max(0, host_.getNumberOfChannels());
}

int LiveDataTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

bool LiveDataTableModel::showsChange(ChannelType type) {
    const auto code = static_cast<std::int32_t>(type);
    if (code <= 0) return true;
    // The program keeps no hour-ago value of the instantaneous wind speed (only of its
    // average): its host answers 0 for it, a change nobody measured.
    if (type == ChannelType::WindSpeed) return false;
    // The wind speed test has to come before this range, which accepts any code from 1 to 9.
    if (code <= 9) return true;
    switch (type) {
        case ChannelType::OutsideHumidity:
        case ChannelType::InsideHumidity:
        case ChannelType::InsideTemperature:
        case ChannelType::Gust15Minutes:
        case ChannelType::SolarRadiation:
        case ChannelType::UVIndex:
            return true;
        default:
            return false;
    }
}

QString LiveDataTableModel::unitOf(ChannelType type) const {
    // The value column shows a direction in degrees whatever the direction choice.
    switch (type) {
        case ChannelType::WindDirection:
        case ChannelType::AverageWindDirection:
        case ChannelType::GustDirection1Minute:
        case ChannelType::GustDirection5Minutes:
        case ChannelType::GustDirection10Minutes:
        case ChannelType::GustDirection15Minutes:
            return QStringLiteral("°");
        default:
            // The host's text may begin with a blank meant for standing behind a value; here it
            // goes inside brackets, so the blank is cut off.
            return host_.getUnitsLocalisedString(type).trimmed();
    }
}

QVariant LiveDataTableModel::cell(int channel, int column) const {
    switch (column) {
        case Name: {
            // Each row names the unit its value and change are shown in.
            const QString name = host_.getChannelLocalisedName(channel);
            const QString unit = unitOf(host_.getChannelType(channel));
            // A name "Rain" with the unit "mm" reads "Rain (mm)". Both texts go into one arg()
            // call, so a "%2" inside a channel's name is not taken for the unit's place.
            return unit.isEmpty() ? name : QStringLiteral("%1 (%2)").arg(name, unit);
        }
        case Value: {
            const ChannelType type = host_.getChannelType(channel);
            return number(host_.convertToUserUnits(host_.getChannelValue(channel), type));
        }
        case Change:
            // An invalid reading has no change worth showing, whatever the type.
            if (!host_.getChannelStatus(channel)) return {};
            if (!showsChange(host_.getChannelType(channel))) return {};
            // NaN is the host's sign that no reading of an hour ago is known. It is caught here
            // because number() would pass it through into the cell.
            if (const float change = host_.getChannelDelta(channel); !std::isnan(change))
                return number(change);
            return QCoreApplication::translate("LiveDataTable", "no change known");
        case Validity:
            return host_.getChannelStatus(channel)
                       ? QCoreApplication::translate("LiveDataTable", "Valid")
                       : QCoreApplication::translate("LiveDataTable", "Invalid");
        case Errors: {
            const int errors = host_.getChannelSensorErrorCount(channel);
            // A count of 0 leaves the cell blank.
            return errors == 0 ? QVariant() : QVariant(errors);
        }
        default:
            return {};
    }
}

QVariant LiveDataTableModel::data(const QModelIndex& index, int role) const {
    // The host's count is asked again, so an index made before the count shrank gets an empty
    // answer instead of a read of a channel that is gone.
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::DisplayRole) return cell(index.row(), index.column());
    if (role == Qt::TextAlignmentRole && index.column() != Name && index.column() != Validity) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
    }
    return {};
}

QVariant LiveDataTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
        case Name:
            return QCoreApplication::translate("LiveDataTable", "Channel");
        case Value:
            return QCoreApplication::translate("LiveDataTable", "Value");
        case Change:
            return QCoreApplication::translate("LiveDataTable", "Change (1 Hour)");
        case Validity:
            return QCoreApplication::translate("LiveDataTable", "Status");
        case Errors:
            return QCoreApplication::translate("LiveDataTable", "Errors");
        default:
            return {};
    }
}
