/*
 * Shows a growing plain text in a read-only field above a copy button and places both by hand
 * instead of through a Qt layout. The constructor builds the controls and sets the first size;
 * later size changes reach moveControls() through the resize event. The text lives in the field's
 * document alone, so appending, copying and the text handed over on closing all work on that one
 * copy.
 */
#include "importer/windows/LogWindow.h"

#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <algorithm>

#include "importer/windows/WindowFont.h"

namespace qnd::importer {

LogWindow::LogWindow(const QString& text, std::function<void(const QString&)> on_close)
    : on_close_(std::move(on_close)),
      log_field_(new QPlainTextEdit(this)),
      copy_button_(new QPushButton(QStringLiteral("Copy Log to Clipboard"), this)) {
    setObjectName(QStringLiteral("LogWindow"));
    setWindowTitle(QStringLiteral("Log"));
    setFont(windowFont());
    setMinimumSize(100, 100);

    log_field_->setObjectName(QStringLiteral("LogField"));
    log_field_->setReadOnly(true);
    log_field_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    log_field_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log_field_->setGeometry(0, 0, 300, 249);
    log_field_->setPlainText(text);

    copy_button_->setObjectName(QStringLiteral("LogCopyButton"));
    // The designed 151 x 20, grown to what its text needs in the font the desktop gives.
    const QSize wanted = copy_button_->sizeHint();
    copy_button_->setGeometry(75, 260, std::max(151, wanted.width()),
                              std::max(20, wanted.height()));
    connect(copy_button_, &QPushButton::clicked, this,
            [this] { QGuiApplication::clipboard()->setText(log_field_->toPlainText()); });

    resize(338, 332);
    // Qt holds back the resize event of a hidden widget until it is shown, so the controls are
    // placed here directly.
    moveControls();
}

void LogWindow::appendText(const QString& text) {
    QScrollBar* bar = log_field_->verticalScrollBar();
    // Has to be read before the insertion, which can raise the maximum and make a view at the end
    // look scrolled back.
    const bool at_end = bar->value() == bar->maximum();
    // A cursor of its own leaves the user's selection unreplaced, and insertText() adds no line
    // break, so output that arrives in pieces joins up.
    QTextCursor cursor(log_field_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    // Follow the output unless the user has scrolled back to read.
    if (at_end) bar->setValue(bar->maximum());
}

QString LogWindow::text() const {
    return log_field_->toPlainText();
}

void LogWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    moveControls();
}

void LogWindow::closeEvent(QCloseEvent* event) {
    event->accept();
    if (on_close_) on_close_(text());
}

void LogWindow::moveControls() {
    const int w = width();
    const int h = height();
    const int bw = copy_button_->width();
    const int bh = copy_button_->height();
    // At 338 x 332 with a 151 x 20 button this gives x = 93 and y = 292, and a text area 272 high.
    copy_button_->move(std::max((w - bw) / 2, 0), std::max(h - bh - 20, 0));
    log_field_->setGeometry(0, 0, w, std::max(h - bh - 40, 10));
}

}  // namespace qnd::importer
