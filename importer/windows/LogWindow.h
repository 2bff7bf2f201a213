#pragma once
// The log window: everything the import script wrote, as it came, with a button that
// copies it to the clipboard. Made hidden on first use; closing it destroys it, its
// owner keeping the text for the next one.
//
// Layout: the text area fills the width from the top left; the copy button is centred
// 20 pixels above the bottom, and the text area ends 20 pixels above the button.
//
// Thread-safety: main thread only.

#include <QString>
#include <QWidget>
#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace qnd::importer {

class LogWindow : public QWidget {
public:
    /// `on_close` gets the window's text when the user closes it.
    LogWindow(const QString& text, std::function<void(const QString&)> on_close);

    void appendText(const QString& text);
    QString text() const;

    QPlainTextEdit* logField() const { return log_field_; }
    QPushButton* copyButton() const { return copy_button_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void moveControls();

    std::function<void(const QString&)> on_close_;
    QPlainTextEdit* log_field_;
    QPushButton* copy_button_;
};

}  // namespace qnd::importer
