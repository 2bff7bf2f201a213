#pragma once
// The preferences panes' questions, messages and choosers as Qt dialogs, modal to
// the preferences window only, so the program's other windows keep working while
// one is open.
//
// Thread-safety: main thread only.

#include <QPointer>
#include <QWidget>

#include "ui/prefs/PrefsPane.h"

namespace qnd::prefs {

class QtPrefsDialogs final : public PrefsDialogs {
public:
    /// `window` may be set later (the window is made with the dialogs it uses).
    explicit QtPrefsDialogs(QWidget* window = nullptr) : window_(window) {}
    void setWindow(QWidget* window) { window_ = window; }

    bool ask(const QString& title, const QString& text, const QString& defaultButton,
             const QString& alternateButton, bool critical) override;
    void inform(const QString& title, const QString& text, bool critical) override;
    std::optional<QString> chooseFile(const QString& startFolder,
                                      const QStringList& suffixes) override;
    std::optional<QString> chooseFolder() override;

private:
    QPointer<QWidget> window_;
};

}  // namespace qnd::prefs
