/*
 * Wraps the gauge panel's view in a main window that remembers its place. The constructor restores
 * the stored frame; later moves, resizes and the close write it back as text through saveFrame.
 * Menu entries go straight to the functions handed in, read from actions_ at the moment of the
 * click.
 */
#include "client/app/GaugesWindow.h"

#include <QCloseEvent>
#include <QLayout>
#include <QMenuBar>
#include <QStringList>

#include "client/ClientSettings.h"
#include "client/app/ClientPanelWidget.h"
#include "client/panel/ClientGaugePanel.h"
#include "gauges/panel/PanelLayout.h"
#include "platform/Defaults.h"

namespace qnd::client {

namespace {

// Calling an empty std::function throws, so an action left unset is skipped here.
void call(const std::function<void()>& action) {
    if (action) action();
}

}  // namespace

GaugesWindow::GaugesWindow(ClientGaugePanel& panel, Defaults& settings, ClientActions actions,
                           QWidget* parent)
    : QMainWindow(parent), panel_(panel), settings_(settings), actions_(std::move(actions)) {
    setWindowTitle(tr("Current Conditions"));
    view_ = new ClientPanelWidget(panel_, this);
    setCentralWidget(view_);
    // Taken from the panel, so a panel already showing the solar gauges is not widened a second
    // time.
    wide_ = panel_.showSolar();

    QMenu* menu = menuBar()->addMenu(tr("QNDClient"));
    menu->addAction(tr("Preferences..."), this, [this] { call(actions_.showPrefs); });
    menu->addAction(tr("Gauges Window"), this, [this] { call(actions_.showCC); });
    menu->addAction(tr("Reset Min/Max"), this, [this] { call(actions_.resetMinMax); });

    adjustSize();
    // Applied after adjustSize so that a valid stored frame wins; otherwise the adjusted size
    // stands.
    if (const std::optional<QRect> frame =
            parseFrame(settings_.get(setting::QNDCGaugesWindowPos))) {
        move(frame->topLeft());
        resize(frame->size());
    }
    // Until this point saveFrame returns at once, so geometry changes during construction cannot
    // overwrite the stored frame.
    restoring_ = false;
}

GaugesWindow::~GaugesWindow() = default;

void GaugesWindow::widenBy(int points) {
    const QRect frame = geometry();
    // The view has a fixed size, so it must change first or it would hold the window at its old
    // width.
    view_->setFixedSize(view_->width() + points, view_->height());
    // The window's own limits follow the panel's before it is given its new size.
    layout()->activate();
    // The left edge stays where it is; the window grows or shrinks to the right.
    setGeometry(frame.x(), frame.y(), frame.width() + points, frame.height());
    // Qt may hold back the resize event of a hidden window until it is shown, so the frame is
    // stored here at once.
    saveFrame();
}

void GaugesWindow::bringToFront() {
    show();
    raise();
    activateWindow();
}

void GaugesWindow::setWideWindow() {
    if (wide_) return;
    wide_ = true;
    widenBy(PanelLayout::kSolarWidth);
    panel_.setShowSolar(true);
}

void GaugesWindow::clearWideWindow() {
    if (!wide_) return;
    wide_ = false;
    widenBy(-PanelLayout::kSolarWidth);
    panel_.setShowSolar(false);
}

void GaugesWindow::saveFrame() {
    if (restoring_) return;
    settings_.set(setting::QNDCGaugesWindowPos, frameText(geometry()));
}

QString GaugesWindow::frameText(const QRect& f) {
    return QStringLiteral("%1 %2 %3 %4").arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height());
}

// "10 20 640 480" gives a 640 by 480 frame at (10, 20); "10 20 0 480" gives nothing, as do three
// numbers or a word among them. A negative x or y is accepted.
std::optional<QRect> GaugesWindow::parseFrame(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (parts.size() != 4) return std::nullopt;
    int n[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        n[i] = parts[i].toInt(&ok);
        if (!ok) return std::nullopt;
    }
    if (n[2] <= 0 || n[3] <= 0) return std::nullopt;
    return QRect(n[0], n[1], n[2], n[3]);
}

void GaugesWindow::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    saveFrame();
}

void GaugesWindow::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    saveFrame();
}

void GaugesWindow::closeEvent(QCloseEvent* event) {
    saveFrame();
    QMainWindow::closeEvent(event);
}

}  // namespace qnd::client
