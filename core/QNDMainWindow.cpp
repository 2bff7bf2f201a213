/*
 * Builds the window once in the constructor and then only changes its status text or refits its
 * size. The widgets and actions are kept as plain pointers, while Qt's parent tree owns the
 * objects.
 */
#include "core/QNDMainWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QStatusBar>
#include <QVBoxLayout>

#include "gauges/panel/GaugePanelWidget.h"

QNDMainWindow::QNDMainWindow(currentConditionsView& panel, QWidget* parent)
    : QMainWindow(parent),
      gauges_(new GaugePanelWidget(panel)),
      resetMinMax_(new QCheckBox(tr("Reset gauges' min/max at midnight"))),
      status_(new QLabel) {
    setWindowTitle(QStringLiteral("QND"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(gauges_);
    layout->addWidget(resetMinMax_);
    setCentralWidget(central);
    // Stretch 1 gives the label the bar's spare width, so longer messages have room.
    statusBar()->addWidget(status_, 1);
    // The window is as big as the panel, and follows it when the solar gauges come
    // and go.
    QMainWindow::layout()->setSizeConstraint(QLayout::SetFixedSize);

    QMenu* file = menuBar()->addMenu(tr("&File"));
    updateNow_ = file->addAction(tr("Update Now"));
    file->addSeparator();
    quit_ = file->addAction(tr("Quit QND"));
    quit_->setShortcut(QKeySequence::Quit);

    QMenu* window = menuBar()->addMenu(tr("&Window"));
    showGauges_ = window->addAction(tr("Current Conditions"));
    showLog_ = window->addAction(tr("Log"));

    customGraphs_ = menuBar()->addMenu(tr("Custom Graphs"));
    tools_ = menuBar()->addMenu(tr("Tools"));
}

// Nothing is deleted by hand: adding the widgets to the layout and the status bar gave them
// parents, which delete them.
QNDMainWindow::~QNDMainWindow() = default;

void QNDMainWindow::setStatusText(const QString& text) {
    status_->setText(text);
}

QString QNDMainWindow::statusText() const {
    return status_->text();
}

// The order matters: updateGeometry() tells the layouts that the panel's size hint has changed,
// and adjustSize() then sizes the window from the new hint.
void QNDMainWindow::fitToPanel() {
    gauges_->updateGeometry();
    adjustSize();
}
