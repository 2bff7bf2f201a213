#pragma once
// The preferences window as a pane sees it, for a test: controls of other panes
// the test hands in by object name, and the reloads and save passes asked for.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "ui/prefs/PrefsPane.h"

namespace qnd::test {

class FakePrefsWindow final : public qnd::prefs::PrefsWindowAccess {
public:
    QHash<QString, QPointer<QWidget>> controls;  ///< other panes' controls by name
    QWidget* frame = nullptr;
    int reloads = 0;
    int savePasses = 0;

    QWidget* control(const QString& objectName) const override {
        return controls.value(objectName).data();
    }
    void reloadWindow() override { ++reloads; }
    void runSavePass() override { ++savePasses; }
    QWidget* window() override { return frame; }
};

}  // namespace qnd::test
