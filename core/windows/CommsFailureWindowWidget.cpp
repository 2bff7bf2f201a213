/*
 * Builds a small dialog-style window in its constructor, then shows it centred on the primary
 * screen with two lines of text, and hides it again on request.
 */
#include "core/windows/CommsFailureWindowWidget.h"

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

CommsFailureWindowWidget::CommsFailureWindowWidget(QWidget* parent)
    : QWidget(parent, Qt::Dialog),
      progress_(new QProgressBar(this)),
      line1_(new QLabel(this)),
      line2_(new QLabel(this)) {
    setWindowTitle(QStringLiteral("QND"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(progress_);
    layout->addWidget(line1_);
    layout->addWidget(line2_);
    line1_->setWordWrap(true);
    line2_->setWordWrap(true);
    resize(420, 120);
}

CommsFailureWindowWidget::~CommsFailureWindowWidget() = default;

void CommsFailureWindowWidget::showCommsFailure(const QString& line1, const QString& line2) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // moveCenter() keeps the size and shifts the corner: a 420 by 120 frame on a free area of
        // 1920 by 1040 lands at about 750, 460.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    progress_->hide();
    line1_->setText(line1);
    line2_->setText(line2);
    show();
    raise();
    activateWindow();
    // repaint() draws at once instead of queueing a paint event, so the words appear even if the
    // caller keeps the main thread busy.
    line1_->repaint();
    line2_->repaint();
}

void CommsFailureWindowWidget::hideCommsFailure() {
    line2_->setText(QString());
    hide();
}
