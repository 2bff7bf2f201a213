#pragma once
// A document shipped with the program (the release notes, the licence) in a
// read-only rich-text view; links open in the user's browser.
//
// Thread-safety: a widget; main thread only.

#include <QWidget>

#include "core/controller/ControllerWindows.h"

class QTextBrowser;

class DocumentWindow final : public QWidget, public DocumentWindowView {
    Q_OBJECT
public:
    explicit DocumentWindow(const QString& title, QWidget* parent = nullptr);
    ~DocumentWindow() override;

    QTextBrowser* textView() const { return text_; }
    /// The document last shown.
    QString documentPath() const { return path_; }

    // DocumentWindowView
    bool showDocument(const QString& path) override;

private:
    QTextBrowser* text_ = nullptr;
    QString path_;
};
