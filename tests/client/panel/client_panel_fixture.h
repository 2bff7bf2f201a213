#pragma once
// The client panel's test rig: its settings on a scratch file, a driven clock, and
// fixed packets.

#include <gtest/gtest.h>

#include <QImage>
#include <QString>
#include <memory>

#include "client/PacketReader.h"
#include "client/panel/ClientGaugePanel.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

namespace clientpaneltest {

/// The client's settings as a new install registers them, metric, on a scratch file.
std::unique_ptr<qnd::Defaults> clientDefaults(const QString& name, bool showSolar = false);

/// A packet's values with every flag set.
qnd::client::ClientWeather fullWeather();

/// A panel on a driven clock.
struct PanelRig {
    explicit PanelRig(const QString& name, double start_s = 1.7e9, bool showSolar = false);
    std::unique_ptr<qnd::Defaults> settings;
    qnd::ManualClock clock;
    qnd::client::ClientGaugePanel panel;
};

/// Compared with tests/client/panel/reference/<name>.png, as the gauges' pictures
/// are: a few pixels may differ a little (font rendering).
::testing::AssertionResult matchesReference(const QImage& image, const QString& name);

}  // namespace clientpaneltest
