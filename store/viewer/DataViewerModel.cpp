/*
 * Keeps a snapshot of one day's minutes and answers the table view from it, converting each value
 * when a cell is asked for. The rows are replaced only by reloadRows(), which has to run between
 * beginResetModel() and endResetModel() because the number of rows may change. An edit travels
 * from setData() through readEntered() to edit(), which changes a copy of the minute, hands it to
 * the data manager and then reads the day again. The disabled flag blanks the cells, blocks edits
 * and ties refreshes to today.
 */
#include "store/viewer/DataViewerModel.h"

#include <QDateTime>
#include <QLocale>
#include <cmath>
#include <memory>

#include "platform/Clock.h"
#include "store/LocalCalendar.h"
#include "store/QNDDataManager.h"
#include "store/WeatherAlgorithms.h"
#include "store/viewer/DataViewerColumns.h"

namespace {

// A minute with an earlier time than this, for example 0, keeps its row but shows blank cells that
// cannot be edited.
constexpr double kEarliestShownTime = 1000.0;

// Rounds down before the cast, which by itself would round times before 1970 towards zero.
QString dateText(double seconds) {
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(seconds)))
        .toString(Qt::ISODate);
}

}  // namespace

// Sets only the date. There are no rows and dayStartIndex() is 0 until setDay() or a refresh loads
// the day.
DataViewerModel::DataViewerModel(QNDDataManager& dm, Hooks hooks, QObject* parent)
    : QAbstractTableModel(parent), dm_(dm), hooks_(std::move(hooks)) {
    shownDate_ = now();
}

double DataViewerModel::now() {
    return qnd::Clock::shared().now();
}

QDate DataViewerModel::localDate(double date) {
    const storecal::LocalFields f = storecal::localFields(date);
    return {f.year, f.month, f.day};
}

// Index 0 is the newest minute; older minutes have higher indexes.
double DataViewerModel::latestDate() const {
    return dm_.getDateFromIndex(0);
}

// A later date returns before the reset, so the view keeps its rows, selection and scroll
// position.
void DataViewerModel::setDay(double date) {
    if (date > now()) return;
    beginResetModel();
    loadDay(date);
    endResetModel();
}

// Must be called inside a model reset. The date is stored first because reloadRows() reads it from
// shownDate_.
void DataViewerModel::loadDay(double date) {
    shownDate_ = date;
    dayStartIndex_ = dm_.getStartOfDayIndexFromdate(date);
    reloadRows();
}

// Reads the day in shownDate_ and copies each minute's record, so the cells show the state at this
// call until the next reload. Rows keep the order in which the data manager lists the indexes.
void DataViewerModel::reloadRows() {
    auto daily = std::make_unique<DailyIndexes>();
    dm_.getDailyIndexes(*daily, shownDate_);
    rows_.clear();
    rows_.reserve(static_cast<std::size_t>(daily->number_of_indexes));
    for (int i = 0; i < daily->number_of_indexes; ++i) {
        Row row;
        row.index = daily->indexes.at(static_cast<std::size_t>(i));
        row.hourOfDay = daily->hour_of_day.at(static_cast<std::size_t>(i));
        row.record = dm_.getSampleRecordByIndex(row.index);
        rows_.push_back(std::move(row));
    }
}

// Today is followed, but midnight is not crossed: if the day was last loaded at 23:58 and this
// runs at 00:02, the dates differ and the earlier day stays on show. While disabled, it moves to
// today regardless.
void DataViewerModel::forceUpdate() {
    beginResetModel();
    // The whole date is compared: the same day of another year is another day.
    if (disabled_ || localDate(shownDate_) == localDate(now())) {
        // Also moves shownDate_ on to the present moment.
        loadDay(now());
    } else {
        reloadRows();
    }
    endResetModel();
    // Comes after the reset, so listeners to statusChanged() find the new rows in place. When
    // enabled, this also clears an earlier message, such as that of a refused edit.
    if (disabled_)
        setStatus(tr("Disabled pending historical data"), true);
    else
        setStatus(QString(), false);
}

// The flag is set before the refresh, which reads it to choose the day and the status text.
void DataViewerModel::disable() {
    disabled_ = true;
    forceUpdate();
}

// The day picked before disable() does not come back, since disable() has already moved shownDate_
// to today.
void DataViewerModel::enable() {
    disabled_ = false;
    forceUpdate();
}

// Emits only on a real change. A null and an empty QString compare equal, so clearing an already
// empty status is silent.
void DataViewerModel::setStatus(const QString& text, bool busy) {
    if (text == status_ && busy == busy_) return;
    status_ = text;
    busy_ = busy;
    Q_EMIT statusChanged();
}

int DataViewerModel::sampleIndexOfRow(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return -1;
    return rows_[static_cast<std::size_t>(row)].index;
}

// Answers 0 for a column out of range; viewerColumn() finds nothing under it, so callers need only
// the one test.
int DataViewerModel::identifierOfColumn(int column) {
    const std::vector<int>& ids = viewerColumnIdentifiers();
    if (column < 0 || column >= static_cast<int>(ids.size())) return 0;
    return ids[static_cast<std::size_t>(column)];
}

// Qt asks a table for the children of its cells too; a valid parent must answer 0.
int DataViewerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int DataViewerModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(viewerColumnIdentifiers().size());
}

// The titles are translated here, at each request. A title "Gust" with the unit text "km/h" gives
// "Gust (km/h)".
QVariant DataViewerModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const std::optional<ViewerColumn> column = viewerColumn(identifierOfColumn(section));
    if (!column) return {};
    const QString unit = viewerColumnUnit(*column, hooks_.unitsText);
    return unit.isEmpty() ? tr(column->title)
                          : QStringLiteral("%1 (%2)").arg(tr(column->title), unit);
}

// Views open an editor only where this sets ItemIsEditable. setData() tests the disabled state and
// the column again, because it can be called without asking for the flags.
Qt::ItemFlags DataViewerModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    const int row = index.row();
    if (row < 0 || row >= static_cast<int>(rows_.size())) return f;
    const std::optional<ViewerColumn> column = viewerColumn(identifierOfColumn(index.column()));
    if (column && column->editable && !disabled_ &&
        rows_[static_cast<std::size_t>(row)].record.core.time_of_sample >= kEarliestShownTime)
        f |= Qt::ItemIsEditable;
    return f;
}

// An empty QVariant leaves the cell blank while its row stays, so row numbers still match rows_
// when a minute is void or absent.
QVariant DataViewerModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
    const int row = index.row();
    if (row < 0 || row >= static_cast<int>(rows_.size()) || disabled_) return {};
    const Row& r = rows_[static_cast<std::size_t>(row)];
    const DMSample& s = r.record.core;
    if (r.index < 0 || s.validation == kNoSample || s.validation == kVoidSample ||
        s.time_of_sample < kEarliestShownTime)
        return {};
    const std::optional<ViewerColumn> column = viewerColumn(identifierOfColumn(index.column()));
    if (!column) return {};
    // For editing, a double becomes text with seven significant digits: 12.3456789 is offered as
    // 12.34568. Display keeps the full double and leaves rounding to the view's delegate.
    const QVariant value = cellValue(r, *column);
    // Typed over as text, so the editor takes any number the user's locale writes.
    if (role == Qt::EditRole && value.typeId() == QMetaType::Double)
        return QLocale().toString(value.toDouble(), 'g', 7);
    return value;
}

QVariant DataViewerModel::cellValue(const Row& row, const ViewerColumn& column) const {
    // Widened to double because data() and the window's delegate test for exactly that type; a
    // QVariant holding a float would miss both the edit text and the rounding.
    const auto shown = [&](float stored) {
        return QVariant(static_cast<double>(
            column.code != 0 ? static_cast<float>(dm_.convert(stored, column.code)) : stored));
    };
    switch (column.source) {
        case ViewerColumn::Source::Time:
            return QDateTime::fromSecsSinceEpoch(
                static_cast<qint64>(std::floor(row.record.core.time_of_sample)));
        // A quantity the minute does not hold shows nothing, never its default.
        case ViewerColumn::Source::Core:
            if (!row.record.has(column.field)) return {};
            return shown(row.record.get(column.field));
        case ViewerColumn::Source::Extra:
            if (!row.record.extras.has(column.extra)) return {};
            return shown(row.record.extras.get(column.extra));
        // A day without a rain gauge's or an anemometer's reading has no total to show,
        // not a dry or calm 0.
        case ViewerColumn::Source::RainSinceMidnight:
            // The row's hour of day goes in with its index, so the total differs from row to row.
            // It is worked out anew at each request and does not pass through shown().
            if (const auto rain = dm_.measuredRainOverPeriod(row.hourOfDay, row.index, true))
                return static_cast<double>(*rain);
            return {};
        case ViewerColumn::Source::WindRunSinceMidnight:
            if (const auto run = dm_.measuredWindRunOverPeriod(row.hourOfDay, row.index, false))
                return static_cast<double>(*run);
            return {};
    }
    return {};
}

// The user's locale is tried first, then the C locale. Where the comma is the decimal mark and the
// point groups thousands, "12,5" and "12.5" both give 12.5, but "1.234" gives 1234. `out` is
// written even on failure, so use it only when the answer is true. Text such as "nan" or "inf"
// parses but is turned down by the finite test.
bool DataViewerModel::readEntered(const QVariant& value, float& out) {
    bool ok = false;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed();
        double v = QLocale().toDouble(text, &ok);
        if (!ok) v = QLocale::c().toDouble(text, &ok);
        out = static_cast<float>(v);
    } else {
        out = value.toFloat(&ok);
    }
    return ok && std::isfinite(out);
}

bool DataViewerModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || disabled_) return false;
    const int row = index.row();
    // Covers both a row out of range and a row without a sample index. edit() indexes rows_
    // unchecked and depends on this test.
    if (sampleIndexOfRow(row) < 0) return false;
    const std::optional<ViewerColumn> column = viewerColumn(identifierOfColumn(index.column()));
    if (!column || !column->editable) return false;
    float entered = 0.0f;
    if (!readEntered(value, entered)) return false;
    return edit(row, *column, entered);
}

// Works on a copy of the record, so the row itself is unchanged until the reload. The answer is
// false both for a change too small to count and for a refusal by the data manager.
bool DataViewerModel::edit(int rowNumber, const ViewerColumn& column, float entered) {
    Row& row = rows_[static_cast<std::size_t>(rowNumber)];
    SampleRecord edited = row.record;
    // Brought to stored units first, because smallestChange is measured in them. With 20.0 °C
    // stored and Fahrenheit chosen, typing 68.1 gives about 20.06, closer than 0.1, and is
    // ignored; 69 gives about 20.56 and is taken.
    const float stored = column.code != 0 ? dm_.reverseConvert(entered, column.code) : entered;
    const bool core = column.source == ViewerColumn::Source::Core;
    const bool held = core ? edited.has(column.field) : edited.extras.has(column.extra);
    const float before = core ? edited.get(column.field) : edited.extras.get(column.extra);
    // A value typed where the minute held none is a change, whatever it is.
    if (held && column.smallestChange > 0.0f && std::fabs(stored - before) < column.smallestChange)
        return false;
    if (core)
        edited.set(column.field, stored);
    else
        edited.extras.set(column.extra, stored);

    // What is worked out from the quantities is worked out only from quantities the
    // minute holds.
    const float t = edited.get(SampleField::Temperature);
    // Read after the typed value was set, so an edited temperature or humidity takes part in the
    // results below. Both values count only where has() confirms them.
    const float rh = edited.get(SampleField::Humidity);
    const bool hasT = edited.has(SampleField::Temperature);
    if (hasT && edited.has(SampleField::WindSpeed)) {
        edited.set(SampleField::WindChill,
                   WeatherAlgorithms::calcWindChillInC(t, edited.get(SampleField::WindSpeed)));
    }
    // Humidity 0 has no finite dew point, so 0 is stored instead of calling the formula.
    if (hasT && edited.has(SampleField::Humidity)) {
        edited.set(SampleField::DewPoint,
                   rh == 0.0f ? 0.0f : WeatherAlgorithms::calcDewpointInC(rh, t));
    }
    // The viewer shows station readings only; what it saves is one.
    edited.core.validation = kGoodSample;

    // The hooks are optional, and calling an empty std::function throws.
    const auto trace = [this](const QString& line) {
        if (hooks_.trace) hooks_.trace(line);
    };
    trace(QStringLiteral("Editing sample %1, index=%2")
              .arg(dateText(edited.core.time_of_sample))
              .arg(row.index));
    trace(QStringLiteral("Sample actual time %1").arg(dateText(edited.core.time_of_sample)));

    setStatus(tr("Saving data"), true);
    const bool accepted = dm_.editSampleByIndex(row.index, edited);
    trace(accepted ? QStringLiteral("DM Accepted sample...")
                   : QStringLiteral("DM did not accept sample..."));
    // Runs whether or not the edit was accepted, and before the reset below begins, so a hook that
    // refreshes this model does not nest one reset in another. Such a refresh replaces rows_, so
    // `row` must not be used from here on.
    if (hooks_.redrawAll) hooks_.redrawAll();
    // After a refusal this brings back the value the data manager still holds.
    beginResetModel();
    reloadRows();
    endResetModel();
    // Set last, because a refresh from the redraw hook would clear the refusal message.
    if (accepted)
        setStatus(QString(), false);
    else
        setStatus(tr("The change was not saved: the month holds no reading of that minute."),
                  false);
    return accepted;
}
