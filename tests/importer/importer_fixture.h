#pragma once
// The importer run whole in a test: a host that records message boxes and exits,
// answers the file dialogs from a queue and the choice of locations as told, a poll
// timer stepped by hand, and the test scripts copied into the scratch home.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "importer/ImporterHost.h"
#include "importer/PollTimer.h"
#include "importer/windows/ImporterApp.h"

namespace qnd::importer::test {

class RecordingHost final : public ImporterHost {
public:
    void showMessage(const QString& text) override { messages.append(text); }
    void exitProgram(int code) override { exits.append(code); }
    std::optional<QString> chooseFolder() override { return nextAnswer(); }
    std::optional<QString> chooseFile() override { return nextAnswer(); }
    std::optional<ImportTargets> chooseTargets(const ImportTargets& proposed,
                                               const LocationNames& names) override {
        proposals.push_back(proposed);
        shownNames = names;
        return answerTargets ? answerTargets(proposed) : proposed;
    }

    QStringList messages;
    QList<int> exits;
    /// The dialogs' answers, in order; an empty one is a cancel.
    std::deque<QString> answers;
    /// What the choice of locations was offered, and the names it showed.
    std::vector<ImportTargets> proposals;
    LocationNames shownNames;
    /// The answer to the choice of locations; unset, the proposal is taken.
    std::function<std::optional<ImportTargets>(const ImportTargets& proposed)> answerTargets;

private:
    std::optional<QString> nextAnswer();
};

/// A poll timer that ticks only when told.
class ManualPollTimer final : public PollTimer {
public:
    void setTick(std::function<void()> tick) override { tick_ = std::move(tick); }
    void setActive(bool on) override { active_ = on; }
    bool isActive() const override { return active_; }
    /// One tick, when the timer is on.
    void fire() {
        if (active_ && tick_) tick_();
    }

private:
    std::function<void()> tick_;
    bool active_ = false;
};

/// The script's arguments for a file that names no units, in a home whose QND2 keeps
/// its first (metric) unit choices.
QStringList metricUnitArguments();

class ImporterTest : public ::testing::Test {
protected:
    ImporterTest();
    ~ImporterTest() override;

    /// A test script (tests/importer/scripts/) copied into the scratch home; the app
    /// made on first use runs it.
    void useScript(const QString& name);
    ImporterApp& app();
    /// The import window after a path was chosen.
    ImportWindow& importWindow();
    /// Chooses `path` as a file, then presses Import.
    void importFile(const QString& path);
    /// Steps the timer until the run has ended; false if it never did.
    bool runToEnd();
    /// Waits for the script to have ended by itself, without polling it.
    bool waitForChildGone();
    QByteArray logFileBytes() const;
    /// Ends the importer as the program's end does: its objects destroyed.
    void destroyApp();
    /// The command line the log shows for a plain script and a path that names no
    /// units, in a home whose QND2 keeps its first unit choices.
    QByteArray commandLine(const QString& path) const;

    RecordingHost host;
    ManualPollTimer* timer = nullptr;  // owned by the import window
    QString work;                      // a scratch folder of the test's
    QString log_path;
    QString script;
    bool real_timer = false;
    int kill_grace_ms = 2000;
    OutputCaps caps;

private:
    std::unique_ptr<ImporterApp> app_;
};

}  // namespace qnd::importer::test
