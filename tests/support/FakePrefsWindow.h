#pragma once
// The preferences window as a pane sees it, for a test: the panes the test made (the
// load pass, the set-up and the save pass walk them in the window's order), controls
// of other panes handed in by object name, and the reloads and save passes asked for.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "ui/prefs/PrefsPane.h"

namespace qnd::test {

class FakePrefsWindow final : public qnd::prefs::PrefsWindowAccess {
public:
    QList<qnd::prefs::PrefsPane*> panes;         ///< the panes the passes walk
    QHash<QString, QPointer<QWidget>> controls;  ///< other panes' controls by name
    QWidget* frame = nullptr;
    int reloads = 0;
    int savePasses = 0;

    QWidget* control(const QString& objectName) const override {
        if (QWidget* given = controls.value(objectName).data()) return given;
        for (auto* pane : panes)
            if (auto* found = pane->findChild<QWidget*>(objectName)) return found;
        return nullptr;
    }
    void reloadWindow() override {
        ++reloads;
        loadPass();
    }
    void runSavePass() override {
        ++savePasses;
        for (int step = 1; step <= qnd::prefs::kSaveSteps; ++step)
            for (auto* pane : panes) pane->save(static_cast<qnd::prefs::SaveStep>(step));
    }
    QWidget* window() override { return frame; }

    void attachAll() {
        for (auto* pane : panes) pane->attach(this);
    }
    void loadPass() {
        for (int group = 1; group <= qnd::prefs::kLoadGroups; ++group)
            for (auto* pane : panes) pane->load(static_cast<qnd::prefs::LoadGroup>(group));
    }
    void setUpAll() {
        for (int step = 1; step <= 4; ++step)
            for (auto* pane : panes) pane->setUp(static_cast<qnd::prefs::SetUpStep>(step));
    }
};

}  // namespace qnd::test
