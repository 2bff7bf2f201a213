#include "plugins/livedatatable/window/LiveDataTableWindow.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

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
    table_->horizontalHeader()->setSectionResizeMode(LiveDataTableModel::Name,
                                                     QHeaderView::Stretch);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    resize(520, 480);
}

void LiveDataTableWindow::show() {
    QWidget::show();
    raise();
    activateWindow();
}

void LiveDataTableWindow::kickTable() {
    model_->kickTable();
}
