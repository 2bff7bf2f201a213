#include "core/windows/QuitWindow.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {

/// How long the window manager is given to put the window on screen.
constexpr int kMapWait_ms = 1000;

}  // namespace

QuitWindow::QuitWindow(QWidget* parent)
    : QWidget(parent, Qt::Dialog), progress_(new QProgressBar(this)), text_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("QND"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progress_);
    layout->addWidget(text_);
    progress_->setTextVisible(false);
    resize(360, 90);
}

QuitWindow::~QuitWindow() = default;

void QuitWindow::showQuitting() {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = geometry();
        frame.moveCenter(screen->availableGeometry().center());
        setGeometry(frame);
    }
    // An empty range makes the bar run by itself.
    progress_->setRange(0, 0);
    text_->setText(QStringLiteral("QND is quitting..."));
    show();
    raise();
    // The quit blocks the main thread from here on: the window must be on screen and
    // drawn now (and the menu the quit came from closed), or it stays blank until the
    // end. Input waits; the window manager's mapping and drawing go ahead.
    QElapsedTimer waited;
    waited.start();
    do {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    } while (!(windowHandle() && windowHandle()->isExposed()) && waited.elapsed() < kMapWait_ms);
    repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
