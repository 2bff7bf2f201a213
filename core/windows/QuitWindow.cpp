#include "core/windows/QuitWindow.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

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
    text_->repaint();
}
