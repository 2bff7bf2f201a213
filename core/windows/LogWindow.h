#pragma once
// The log window: the entries of the log in a read-only text view. It is the log's
// sink (LogManager appends to it; nothing else writes to it), and the controller
// brings it forward from the menu.
//
// Thread-safety: a widget; main thread only.

#include <QFont>
#include <QWidget>

#include "core/controller/ControllerWindows.h"

class QPlainTextEdit;

class LogWindow : public QWidget, public LogWindowView {
    Q_OBJECT
public:
    explicit LogWindow(QWidget* parent = nullptr);
    ~LogWindow() override;

    QPlainTextEdit* textView() const { return view_; }
    QString text() const;
    /// The font entries are written in: the user's standard font at 10 pt.
    static QFont logFont();

    // LogWindowView
    void bringForward() override;

    // LogSink
    void append(const QString& text) override;
    qsizetype length() const override;
    void removeFront(qsizetype n) override;
    void scrollToEnd() override;
    void redrawNow() override;
    void markDirty() override;

private:
    QPlainTextEdit* view_;
};
