/*
 * Lays out the viewer window and connects its controls to the table model, which does the loading
 * and editing. A date picked by the user goes to the model through dateAction(); after a refresh
 * or a change of the disabled state, the model's day is written back to the picker by
 * syncPicker(), with signals blocked so that it does not come round again as a pick. The status
 * label and the busy bar copy the model's state. Gaining the focus triggers a refresh.
 */
#include "store/windows/DataViewerWindow.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

QDateTime dateTimeOf(double seconds) {
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(seconds)));
}

/// Readings shown to two places at most, as the user's locale writes them: the
/// stored floats converted to the user's units carry digits nobody measured.
class ReadingDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only doubles are rounded; other values, such as the times in the first column, keep Qt's own
    // formatting.
    QString displayText(const QVariant& value, const QLocale& locale) const override {
        if (value.typeId() != QMetaType::Double)
            return QStyledItemDelegate::displayText(value, locale);
        QString text = locale.toString(value.toDouble(), 'f', 2);
        const QString point = locale.decimalPoint();
        // Zeros are cut only when there is a decimal mark, and cutting stops there: 12.50 becomes
        // 12.5, and 10.00 becomes "10." and then 10, not 1.
        if (text.contains(point)) {
            while (text.endsWith(QLatin1Char('0'))) text.chop(1);
            if (text.endsWith(point)) text.chop(point.size());
        }
        return text;
    }
};

}  // namespace

DataViewerWindow::DataViewerWindow(QNDDataManager& dm, DataViewerModel::Hooks hooks,
                                   std::function<void(int from, int to)> exportDay, QWidget* parent)
    : QWidget(parent, Qt::Window), exportDay_(std::move(exportDay)) {
    setWindowTitle(tr("Data Viewer"));
    // Takes over the hooks, so they are empty from here on. The window is the parent and deletes
    // the model.
    model_ = new DataViewerModel(dm, std::move(hooks), this);

    table_ = new QTableView(this);
    table_->setModel(model_);
    // A view does not own its delegate; the table is made its parent so that it gets deleted.
    table_->setItemDelegate(new ReadingDelegate(table_));
    table_->verticalHeader()->hide();
    // Matches the unticked Grid box: toggled() fires only on a change, so the two must start out
    // the same.
    table_->setShowGrid(false);
    datePicker_ = new QDateTimeEdit(this);
    datePicker_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    datePicker_->setCalendarPopup(true);
    export_ = new QPushButton(tr("Export..."), this);
    alternating_ = new QCheckBox(tr("Alternating rows"), this);
    grid_ = new QCheckBox(tr("Grid"), this);
    spinner_ = new QProgressBar(this);
    // Equal minimum and maximum make the bar show activity without a percentage.
    spinner_->setRange(0, 0);
    spinner_->setMaximumWidth(80);
    spinner_->setTextVisible(false);
    spinner_->hide();
    status_ = new QLabel(this);

    auto* top = new QHBoxLayout;
    top->addWidget(datePicker_);
    top->addWidget(export_);
    top->addStretch(1);
    top->addWidget(alternating_);
    top->addWidget(grid_);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(spinner_);
    bottom->addWidget(status_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(table_, 1);
    layout->addLayout(bottom);

    // Connected before the first syncPicker(), which is why that function has to block the
    // picker's signals.
    connect(datePicker_, &QDateTimeEdit::dateTimeChanged, this, [this] { dateAction(); });
    connect(export_, &QPushButton::clicked, this, [this] {
        // Later minutes have lower indexes, so the end of the day is found by subtracting its 1440
        // minutes: a day starting at index 2000 is exported from 2000 to 560.
        if (exportDay_) exportDay_(model_->dayStartIndex(), model_->dayStartIndex() - 1440);
    });
    connect(alternating_, &QCheckBox::toggled, table_, &QTableView::setAlternatingRowColors);
    connect(grid_, &QCheckBox::toggled, table_, &QTableView::setShowGrid);
    connect(model_, &DataViewerModel::statusChanged, this, [this] { showStatus(); });
    // Each header names its unit, which makes it wider than a column's default width:
    // a column is widened to show its whole header (after a reset, which may bring
    // other units, too).
    const auto fitHeaders = [this] {
        // Columns only grow: a width of 100 with a header needing 130 becomes 130, while one the
        // user widened to 150 stays.
        QHeaderView* header = table_->horizontalHeader();
        for (int i = 0; i < header->count(); ++i)
            header->resizeSection(i, std::max(header->sectionSize(i), header->sectionSizeHint(i)));
    };
    connect(model_, &QAbstractItemModel::modelReset, this, fitHeaders);
    // The model already has its columns but has not been reset yet, so the first fit is done by
    // hand.
    fitHeaders();

    // Where the user last had it is put back by whoever keeps the window's frame.
    resize(900, 480);

    // The model starts with a date but no rows; this loads them. The picker follows afterwards,
    // once the day is settled.
    model_->setDay(model_->shownDate());
    syncPicker();
}

DataViewerWindow::~DataViewerWindow() = default;

// Without the blocker, setting the maximum or the date could emit dateTimeChanged and load the day
// again. The maximum goes first because the picker cuts a date to its range, and the new day may
// lie beyond the old limit.
void DataViewerWindow::syncPicker() {
    const QSignalBlocker quiet(datePicker_);
    // The shown moment can be later than the newest stored minute: with data up to 09:00 and 10:00
    // shown, the limit has to be 10:00.
    datePicker_->setMaximumDateTime(
        dateTimeOf(std::max(model_->latestDate(), model_->shownDate())));
    datePicker_->setDateTime(dateTimeOf(model_->shownDate()));
}

// The picker shows only the date but keeps a time of day, which is passed along. The model ignores
// a moment after now.
void DataViewerWindow::dateAction() {
    const double picked = static_cast<double>(datePicker_->dateTime().toSecsSinceEpoch());
    model_->setDay(picked);
}

// The model goes first, since its refresh may move the shown day that syncPicker() reads. The
// status is copied explicitly because the model signals only changes.
void DataViewerWindow::forceUpdate() {
    model_->forceUpdate();
    syncPicker();
    showStatus();
}

void DataViewerWindow::disable() {
    model_->disable();
    syncPicker();
    showStatus();
}

void DataViewerWindow::enable() {
    model_->enable();
    syncPicker();
    showStatus();
}

void DataViewerWindow::showStatus() {
    status_->setText(model_->statusText());
    spinner_->setVisible(model_->isBusy());
}

// The event arrives on both gaining and losing the focus; isActiveWindow() picks out the gain. The
// refresh also clears a leftover message about a refused edit unless the model is disabled.
void DataViewerWindow::changeEvent(QEvent* event) {
    // windowDidBecomeKey: what the station stored meanwhile is shown.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) forceUpdate();
    QWidget::changeEvent(event);
}
