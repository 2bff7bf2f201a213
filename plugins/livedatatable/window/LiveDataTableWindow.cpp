#include "plugins/livedatatable/window/LiveDataTableWindow.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

#include "plugins/livedatatable/LiveDataTableModel.h"

LiveDataTableWindow::LiveDataTableWindow(AppPlugInManagerAPI& host, QWidget* parent)
    : QWidget(parent, Qt::Window),
      model_(new LiveDataTableModel(host, this)),
      table_(new QTableView(this)) {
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
    // Widened when the channels need more room; never narrowed behind the user's back.
    fitWidthToColumns();
    QWidget::show();
    raise();
    activateWindow();
}

void LiveDataTableWindow::kickTable() {
    model_->kickTable();
}
