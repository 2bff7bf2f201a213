/*
 * Shows an explanatory text whose folder path is filled in once, at construction; bringing the
 * window forward does not rebuild it.
 */
#include "core/windows/DBManagementWindow.h"

#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

DBManagementWindow::DBManagementWindow(const QString& dataFolder, QWidget* parent)
    : QWidget(parent, Qt::Window), description_(new QLabel(this)) {
    setObjectName(QStringLiteral("DBManagement"));
    setWindowTitle(tr("Database Management"));
    description_->setObjectName(QStringLiteral("dataFolderText"));
    description_->setText(
        tr("QND keeps the samples of each location in its own folder in %1: Location1 is the "
           "station's own place, Location2 and Location3 the places read from the internet. "
           "Each holds one folder per year, with one file of samples per month.")
            .arg(QDir::toNativeSeparators(dataFolder)));
    description_->setWordWrap(true);
    // Lets the user select the path with the mouse and copy it.
    description_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(description_);
    // The height of a word-wrapped label depends on its width, so the minimum width is set before
    // adjustSize() works out the window's size.
    setMinimumWidth(440);
    adjustSize();
}

DBManagementWindow::~DBManagementWindow() = default;

void DBManagementWindow::bringForward() {
    show();
    raise();
    activateWindow();
}
