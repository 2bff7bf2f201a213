/*
 * Keeps the log's text in a plain text view that the user can't edit. append() adds at the end and
 * removeFront() trims the oldest characters, with length() giving the count to trim by. Scrolling
 * and repainting are separate calls, so a caller can add several entries before it scrolls.
 */
#include "core/windows/LogWindow.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVBoxLayout>
#include <algorithm>

namespace {
constexpr double kLogFontSize_pt = 10.0;
}  // namespace

LogWindow::LogWindow(QWidget* parent) : QWidget(parent), view_(new QPlainTextEdit(this)) {
    setWindowTitle(tr("Log"));
    view_->setReadOnly(true);
    // With undo on, the document would keep a record of appended and removed text, which would
    // grow with the log.
    view_->setUndoRedoEnabled(false);
    view_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view_->setFont(logFont());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    resize(640, 400);
}

LogWindow::~LogWindow() = default;

QFont LogWindow::logFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(kLogFontSize_pt);
    return font;
}

void LogWindow::bringForward() {
    show();
    raise();
    activateWindow();
}

QString LogWindow::text() const {
    return view_->toPlainText();
}

void LogWindow::append(const QString& text) {
    if (text.isEmpty()) return;
    const QFont font = logFont();
    view_->setFont(font);
    QTextCharFormat format;
    format.setFont(font);
    // A separate cursor edits the document directly, which the view's read-only setting doesn't
    // prevent.
    QTextCursor cursor(view_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, format);
}

qsizetype LogWindow::length() const {
    // The document counts one more character than its text: the final block's end.
    return std::max(0, view_->document()->characterCount() - 1);
}

void LogWindow::removeFront(qsizetype n) {
    // Asking for more than there is clears the text: n = 50 with 30 characters removes 30. Zero, a
    // negative n or an empty log removes nothing.
    const qsizetype count = std::min(n, length());
    if (count <= 0) return;
    QTextCursor cursor(view_->document());
    cursor.setPosition(0);
    cursor.setPosition(static_cast<int>(count), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}

void LogWindow::scrollToEnd() {
    QScrollBar* bar = view_->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void LogWindow::redrawNow() {
    // Paints before returning, while markDirty() only queues a paint for the event loop.
    view_->viewport()->repaint();
}

void LogWindow::markDirty() {
    view_->viewport()->update();
}
