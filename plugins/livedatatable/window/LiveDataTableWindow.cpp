#include "plugins/livedatatable/window/LiveDataTableWindow.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "platform/windows/WindowFrameMemory.h"
#include "plugins/livedatatable/LiveDataTableModel.h"

// Its window layout's name under the plug-ins' reverse-domain prefix.
const QString LiveDataTableWindow::kFrameName =
    QStringLiteral("com.quillmoor.qnd.LiveDataTableWindow");

LiveDataTableWindow::LiveDataTableWindow(AppPlugInManagerAPI& host, qnd::Defaults& settings,
                                         QWidget* parent)
    : QWidget(parent, Qt::Window),
      settings_(settings),
      model_(new LiveDataTableModel(host, this)),
      table_(new QTableView(this)),
      fitToColumns_(WindowFrameMemory::savedFrame(settings, kFrameName).isEmpty()) {
    setObjectName(QStringLiteral("LiveDataTableWindow"));
    setWindowTitle(QCoreApplication::translate("LiveDataTable", "Live Data"));
    table_->setObjectName(QStringLiteral("channelsTable"));
    table_->setModel(model_);
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    // Every column as wide as its widest text: a driver's channel names ("Average wind
    // speed", "Extra temperature 1") are longer than a share of a fixed width.
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table_->horizontalHeader()->setStretchLastSection(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    resize(520, 480);
    WindowFrameMemory::keep(*this, kFrameName, settings_);
}

void LiveDataTableWindow::fitWidthToColumns() {
    // What each column asks for: its widest cell, or its heading.
    const QAbstractItemView& cells = *table_;
    const QHeaderView& header = *table_->horizontalHeader();
    int columns = 0;
    for (int column = 0; column < model_->columnCount(); ++column)
        columns += std::max(cells.sizeHintForColumn(column), header.sectionSizeHint(column));
    const int needed = columns + table_->verticalScrollBar()->sizeHint().width() +
                       2 * table_->frameWidth() + layout()->contentsMargins().left() +
                       layout()->contentsMargins().right();
    int widest = needed;
    if (const QScreen* on = screen()) widest = std::min(needed, on->availableGeometry().width());
    if (width() < widest) resize(widest, height());
}

void LiveDataTableWindow::show() {
    // Widened to show every column the first time; from then on the size is the
    // user's, never changed behind their back.
    if (fitToColumns_) fitWidthToColumns();
    fitToColumns_ = false;
    QWidget::show();
    raise();
    activateWindow();
}

void LiveDataTableWindow::closeEvent(QCloseEvent* event) {
    settings_.set(qnd::setting::LiveDataWinOpen, false);
    QWidget::closeEvent(event);
}

void LiveDataTableWindow::kickTable() {
    model_->kickTable();
}
