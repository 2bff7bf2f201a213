#pragma once
// A StripComposer over a fake host with a temperature and a wind-speed channel, its
// banner folder and the custom web output folder in scratch folders of its own, its
// own settings file and a clock the test moves. The host's 10-second updates are a
// timer on that clock, as the real host's are.

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>

#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "plugins/stripcomposer/BannerModel.h"
#include "plugins/stripcomposer/StripComposer.h"
#include "support/FakeAppPlugInHost.h"

namespace qnd::test {

/// A window that does nothing: the logic tests run without widgets.
class NoStripComposerView final : public StripComposerView {
public:
    void show() override {}
    void close() override {}
};

class StripComposerFixture : public ::testing::Test {
protected:
    static constexpr int kTemperature = 0;
    static constexpr int kWindSpeed = 1;

    void SetUp() override;

    /// Makes the plug-in (after the test has prepared its files); headless unless
    /// `withWindow`.
    StripComposer& start(bool withWindow = false);
    /// Drops the plug-in, as at the end of a run (after quit()).
    void stop();
    StripComposer& plugIn() { return *plugIn_; }
    BannerModel& model() { return *plugIn_->model(); }
    /// The host's update every 10 s, on the test's clock.
    void startUpdates();

    QString settingsPath() const { return folder + QStringLiteral("StripComposerSettings.plist"); }
    /// Files in the output folder.
    QStringList outputFiles() const;
    /// Runs a program of the system and gives its standard output (fails the test when
    /// it exits with an error).
    static QString run(const QString& program, const QStringList& args);

    FakeAppPlugInHost host;
    ManualClock clock{1.7e9};
    std::unique_ptr<Defaults> settings;
    QString folder;  ///< ends in "/"
    QString output;  ///< ends in "/"

private:
    std::unique_ptr<StripComposer> plugIn_;
    std::shared_ptr<Timer> updates_;
};

}  // namespace qnd::test
