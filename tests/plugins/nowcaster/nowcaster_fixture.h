#pragma once
// A Nowcaster over a fake host with a rain-rate, an outside-temperature and a
// cloud-base channel, its rules file in a scratch folder of its own, and a clock the
// test moves.

#include <gtest/gtest.h>

#include <memory>

#include "platform/Clock.h"
#include "plugins/nowcaster/Nowcaster.h"
#include "plugins/nowcaster/NowcasterState.h"
#include "support/FakeAppPlugInHost.h"

namespace qnd::test {

class NowcasterFixture : public ::testing::Test {
protected:
    static constexpr int kRain = 0;
    static constexpr int kTemperature = 1;
    static constexpr int kCloudBase = 2;

    void SetUp() override;

    /// Makes the plug-in (after the test has prepared the rules file).
    Nowcaster& start(Nowcaster::WindowMaker makeWindow = {});
    NowcasterState& state() { return *plugIn_->state(); }

    FakeAppPlugInHost host;
    ManualClock clock{1.7e9};
    QString folder;
    QString rulesPath;

private:
    std::unique_ptr<Nowcaster> plugIn_;
};

}  // namespace qnd::test
